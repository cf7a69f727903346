// lumaport on a fresh board: each button's requests to TVD0: in order, the debug lines it
// prints, the handle it keeps or closes, with every request failing in turn.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

using testing_support::FreshDir;
using Lines = std::vector<std::string>;

// What a run shows: the debug lines, and the requests TVD0: carried out or refused.
struct PanelRun {
  int exitCode = -1;
  Lines debug;     // the program's own lines on standard error
  Lines requests;  // "NAME ok" / "NAME refused"
  int opens = 0;   // successful opens of TVD0:
  std::string frameBuffer;  // what the source parameters carried
  std::string err;
};

// Clicks the buttons in order, then closes the dialog with its OK box.
PanelRun RunPanel(const std::vector<int>& clicks, const std::string& faults = "") {
  auto dir = FreshDir("lumaport");
  std::string script = "wait 100\n";
  for (int id : clicks) script += "click " + std::to_string(id) + "\nwait 100\n";
  script += "ok\n";
  testing_support::WriteFile((dir / "panel.script").string(), script);
  std::map<std::string, std::string> env{{"BOARD_DIR", (dir / "board").string()},
                                         {"BOARD_SCRIPT", (dir / "panel.script").string()},
                                         {"BOARD_TRACE", "+tvd,+dev"}};
  if (!faults.empty()) env["BOARD_FAULTS"] = faults;
  auto result = testing_support::RunProgram(testing_support::ProgramPath("lumaport"), {}, env);
  PanelRun run;
  run.exitCode = result.exitCode;
  run.err = result.err;
  std::istringstream in(result.err);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("trace:tvd: IOCTL_", 0) == 0) {
      std::string name = line.substr(11, line.find(' ', 11) - 11);
      run.requests.push_back(name + (line.find("-> done") != std::string::npos ? " ok" : " refused"));
      auto fb = line.find("(frame buffer ");
      if (fb != std::string::npos) run.frameBuffer = line.substr(fb + 14, 10);
    } else if (line.rfind("trace:dev: Open TVD0:", 0) == 0) {
      if (line.find("INVALID_HANDLE_VALUE") == std::string::npos) ++run.opens;
    } else if (line.rfind("trace:", 0) != 0) {
      run.debug.push_back(line);
    }
  }
  return run;
}

constexpr int kTurnOn = 1000, kTurnOff = 1001, kHdmi = 1002;

const Lines kHdmiRequests = {
    "IOCTL_TVD_REQUEST_RESOURCE ok",        "IOCTL_TVD_CONFIGURE_OUTPUT ok", "IOCTL_TVD_HDMI_CONTROL_B ok",
    "IOCTL_TVD_START_DISPLAY ok",           "IOCTL_TVD_REQUEST_SOURCE_RESOURCE ok",
    "IOCTL_TVD_SET_SOURCE_PARAMS ok",       "IOCTL_TVD_START_SOURCE ok"};

TEST(Lumaport, WithoutTheDeviceEveryClickSaysSoAndSendsNothing) {
  PanelRun run = RunPanel({kTurnOn, kTurnOff, kHdmi, kTurnOn}, "open TVD0:");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.debug, Lines(4, "[VDE:ERR] TVD0 Open Device Failed"));
  EXPECT_TRUE(run.requests.empty());
}

TEST(Lumaport, TurnOnKeepsTheHandleThatTurnOffUsesAndCloses) {
  PanelRun run = RunPanel({kTurnOn, kTurnOff, kTurnOn});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(run.debug.empty());
  EXPECT_EQ(run.requests, (Lines{"IOCTL_TVD_REQUEST_RESOURCE ok", "IOCTL_TVD_CONFIGURE_OUTPUT ok",
                                 "IOCTL_TVD_START_DISPLAY ok", "IOCTL_TVD_STOP_DISPLAY ok",
                                 "IOCTL_TVD_RELEASE_RESOURCE ok", "IOCTL_TVD_STOP_SOURCE refused",
                                 "IOCTL_TVD_RELEASE_SOURCE_RESOURCE refused", "IOCTL_TVD_REQUEST_RESOURCE ok",
                                 "IOCTL_TVD_CONFIGURE_OUTPUT ok", "IOCTL_TVD_START_DISPLAY ok"}));
  EXPECT_EQ(run.opens, 2);  // Turn off closed the handle; the second Turn on opened it again
}

TEST(Lumaport, TurnOnStopsAtItsFirstFailureAndClosesTheHandle) {
  // The second click meets the resource that the first asked for and did not release,
  // unless the first never got it.
  const std::string kRefused = "[VDE:ERR] Request Resource Failed";
  struct Case {
    const char* fault;
    Lines lines;
    size_t sent;
  } const cases[] = {
      {"ioctl TVD0: 0xB0000194", {kRefused}, 1},
      {"ioctl TVD0: 0xB0000324", {"[VDE:ERR] Configure TVout Interface Failed", kRefused}, 2},
      {"ioctl TVD0: 0xB0000328", {"[VDE:ERR] Start display on TV Failed", kRefused}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    PanelRun run = RunPanel({kTurnOn, kTurnOn}, c.fault);
    EXPECT_EQ(run.debug, c.lines);
    // The failed request never reaches the device; the next click opens the device anew.
    EXPECT_EQ(run.opens, 2);
    // The second Turn on meets the resource the first one asked for and did not release.
    if (std::string(c.fault).find("0194") == std::string::npos) {
      ASSERT_GE(run.requests.size(), c.sent);
      EXPECT_EQ(run.requests[c.sent - 1], "IOCTL_TVD_REQUEST_RESOURCE refused");
    }
  }
}

TEST(Lumaport, TurnOffTriesEveryStepAndClosesTheHandle) {
  PanelRun run = RunPanel({kTurnOn, kTurnOff, kTurnOn}, "ioctl TVD0: 0xB000032C");
  // The display runs on, so the resource cannot go either; the next Turn on finds it held.
  EXPECT_EQ(run.debug, (Lines{"[VDE:ERR] Stop display on TV Failed", "[VDE:ERR] Release Resource Failed",
                              "[VDE:ERR] Request Resource Failed"}));
  EXPECT_EQ(run.requests[3], "IOCTL_TVD_RELEASE_RESOURCE refused");  // the display still runs
  EXPECT_EQ(run.requests[4], "IOCTL_TVD_STOP_SOURCE refused");
  EXPECT_EQ(run.requests[5], "IOCTL_TVD_RELEASE_SOURCE_RESOURCE refused");
  EXPECT_EQ(run.opens, 2);  // after the close of Turn off
}

TEST(Lumaport, HdmiInitialisationSendsEverythingAndKeepsTheHandle) {
  PanelRun run = RunPanel({kHdmi});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.debug, Lines{"DispPhyAddr = 0x4f000000\r"});
  EXPECT_EQ(run.requests, kHdmiRequests);
  EXPECT_EQ(run.frameBuffer, "0x4F000000");

  // Twice: the same handle, the whole sequence again, the encoder refusing what it holds.
  run = RunPanel({kHdmi, kHdmi});
  EXPECT_EQ(run.opens, 1);
  EXPECT_EQ(run.requests.size(), 2 * kHdmiRequests.size());
}

// Every failure of the HDMI sequence prints its line, in its place, and the rest goes on.
TEST(Lumaport, HdmiInitialisationWalksPastEachFailure) {
  // A step the encoder is not ready for (its resource or configuration failed before)
  // fails too, and prints its own line.
  const std::string kResource = "[VDE:ERR] Request Resource Failed",
                    kConfigure = "[VDE:ERR] Configure TVout Interface Failed",
                    kControl = "[VDE:ERR] HDMI Control Failed", kDisplay = "[VDE:ERR] Start display on TV Failed",
                    kSource = "[VDE:ERR] Request Source Resource Failed",
                    kParams = "[VDE:ERR] Set Source Parameters Failed", kStart = "[VDE:ERR] Start Source Failed",
                    kAddress = "DispPhyAddr = 0x4f000000\r";
  struct Case {
    const char* code;
    Lines lines;
  } const cases[] = {
      {"0xB0000194", {kResource, kConfigure, kControl, kDisplay, kAddress}},
      {"0xB0000324", {kConfigure, kDisplay, kAddress}},
      {"0xB0000C8C", {kControl, kAddress}},
      {"0xB0000328", {kDisplay, kAddress}},
      {"0xB00001A4", {kSource, kAddress, kParams, kStart}},
      {"0xB0000644", {kAddress, kParams, kStart}},
      {"0xB0000648", {kAddress, kStart}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    PanelRun run = RunPanel({kHdmi}, std::string("ioctl TVD0: ") + c.code);
    EXPECT_EQ(run.debug, c.lines);
    // A faulted request never reaches the device; every other one does.
    EXPECT_EQ(run.requests.size(), kHdmiRequests.size() - 1);
    EXPECT_EQ(run.opens, 1);
  }
}

TEST(Lumaport, AFailedEscapeSendsAddressZero) {
  PanelRun run = RunPanel({kHdmi}, "call ExtEscape");
  EXPECT_EQ(run.debug, Lines{"DispPhyAddr = 0x0\r"});
  EXPECT_EQ(run.frameBuffer, "0x00000000");
}

// At the console, on the real clock: a click on the caption's OK box ends the panel at
// once, with no other line typed after it.
TEST(Lumaport, ItsCaptionOkBoxEndsItAtTheConsole) {
  auto dir = FreshDir("lumaport-console");
  std::string err = (dir / "panel.err").string();
  testing_support::Background panel = testing_support::StartProgram(
      testing_support::ProgramPath("lumaport"), {}, {{"BOARD_DIR", (dir / "board").string()}, {"BOARD_TRACE", "win"}},
      (dir / "panel.out").string(), err, true);
  ASSERT_TRUE(testing_support::Type(panel, "wait 200\nclick 466 11\n"));
  EXPECT_TRUE(testing_support::WaitForText(err, "OK box of ")) << testing_support::ReadFile(err);
  EXPECT_TRUE(testing_support::WaitForText(err, " ends with 1")) << testing_support::ReadFile(err);
  EXPECT_EQ(testing_support::Reap(panel), 0) << testing_support::ReadFile(err);
}

}  // namespace
