// The framework's start-up and end, watched from a probe application run as a program:
// the object built first, InitInstance, ExitInstance, the exit code, the destruction from
// the exit list, and the one-copy rule of programs built for the Windows Mobile shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Background;
using testing_support::FreshDir;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::Reap;
using testing_support::RunProgram;
using testing_support::StartProgram;
using testing_support::WaitForText;
using testing_support::WriteFile;

std::string Steps(const std::string& name, const std::string& exit) {
  return "constructed, AfxGetApp is the object\n"
         "InitInstance, name " + name + "\n"
         "executable " + name + "\n"
         "command line \n"
         "instance is the module\n"
         "shell controls ready\n"
         "registry key Local AppWizard-Generated Applications\n"
         "profile " + name + "\n" + exit + "destroyed\n";
}

// Every file under the board's folder, read whole.
std::string EverythingWritten(const fs::path& dir) {
  std::string all;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) all += ReadFile(e.path().string());
  return all;
}

TEST(FrameworkStartUp, InitInstanceBetweenStaticConstructionAndTheExitList) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* script;
    const char* faults;
    std::string out;
  } const cases[] = {
      // InitInstance returns FALSE: no loop; ExitInstance gives the exit code.
      {"mfc_app_probe", {}, "", "", Steps("mfc_app_probe", "ExitInstance\n")},
      {"mfc_shell_probe", {}, "", "", Steps("mfc_shell_probe", "ExitInstance\n")},
      // A main window and the loop, until the window is closed.
      {"mfc_app_probe", {"run"}, "wait 100\nclose\n", "",
       [] {
         std::string s = Steps("mfc_app_probe", "ready\nExitInstance\n");
         return s.replace(s.find("command line \n"), 14, "command line run\n");
       }()},
      {"mfc_app_probe", {}, "", "call SHInitExtraControls",
       [] {
         std::string s = Steps("mfc_app_probe", "ExitInstance\n");
         return s.replace(s.find("ready\n"), 6, "failed\n");
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + (c.args.empty() ? "" : " " + c.args[0]) + " " + c.faults);
    fs::path dir = FreshDir("app");
    std::map<std::string, std::string> env = {{"BOARD_DIR", dir.string()}};
    if (*c.script) {
      std::ofstream(dir / "s.script") << c.script;
      env["BOARD_SCRIPT"] = (dir / "s.script").string();
    }
    if (*c.faults) env["BOARD_FAULTS"] = c.faults;
    auto r = RunProgram(ProgramPath(c.program), c.args, env, 60);
    EXPECT_EQ(r.exitCode, 7) << r.err;
    EXPECT_EQ(r.out, c.out) << r.err;
    EXPECT_EQ(EverythingWritten(dir).find("AppWizard"), std::string::npos) << "the registry key is only named";
  }
}

// The first copy runs on the real clock, so that it is still there when the second comes.
Background StartFirst(const std::string& program, const fs::path& dir) {
  WriteFile((dir / "first.script").string(), "set script.grace 30000\n");
  return StartProgram(ProgramPath(program), {"run"},
                      {{"BOARD_DIR", dir.string()},
                       {"BOARD_SCRIPT", (dir / "first.script").string()},
                       {"BOARD_CLOCK", "real"}},
                      (dir / "first.out").string());
}

TEST(FrameworkStartUp, AShellProgramsSecondStartBringsTheFirstForwardAndEnds) {
  fs::path dir = FreshDir("one-copy");
  Background first = StartFirst("mfc_shell_probe", dir);
  ASSERT_TRUE(WaitForText(first.out, "ready\n")) << ReadFile(first.out);
  auto second = RunProgram(ProgramPath("mfc_shell_probe"), {}, {{"BOARD_DIR", dir.string()}}, 30);
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "constructed, AfxGetApp is the object\ndestroyed\n") << "no InitInstance in the second";
  EXPECT_TRUE(WaitForText(first.out, "main window brought forward\n"));
  EXPECT_EQ(Reap(first), 7);
}

TEST(FrameworkStartUp, OtherProgramsRunAsManyCopiesAsStarted) {
  fs::path dir = FreshDir("two-copies");
  Background first = StartFirst("mfc_app_probe", dir);
  ASSERT_TRUE(WaitForText(first.out, "ready\n")) << ReadFile(first.out);
  auto second = RunProgram(ProgramPath("mfc_app_probe"), {}, {{"BOARD_DIR", dir.string()}}, 30);
  EXPECT_EQ(second.exitCode, 7) << second.err;
  EXPECT_EQ(second.out, Steps("mfc_app_probe", "ExitInstance\n"));
  EXPECT_EQ(ReadFile(first.out).find("brought forward"), std::string::npos);
  Reap(first, true);
}

}  // namespace
