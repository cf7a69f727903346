// The windowed harness: argument vector, geometry options, power option, start-up
// failures, the close request and the message hook.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <pm.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "board/trace.h"
#include "harness/harness_probe.h"
#include "kernel/strings.h"
#include "wince_unittests.h"

extern int g_width, g_height, g_posX, g_posY, g_customGeometry;

using harness_probe::Fact;
using harness_probe::RunHarness;

namespace {

// What the test entry does besides reporting what it was given.
struct Probe {
  bool runLoop = false;  // install a recording hook and pump messages until WM_QUIT
  int result = 0;        // what TestMain returns
} g_probe;

std::vector<std::string> g_hooked;  // messages the hook saw, by number

int RecordingHook(HWND, UINT uMsg, WPARAM wParam, LPARAM) {
  char text[48];
  std::snprintf(text, sizeof text, "0x%04X/%lu", uMsg, static_cast<unsigned long>(wParam));
  g_hooked.push_back(text);
  return 1;  // ignored by the harness
}

std::string Hooked() {
  std::string all;
  for (const auto& m : g_hooked) all += m + " ";
  return all;
}

std::string PowerState() {
  CEDEVICE_POWER_STATE state = PwrDeviceUnspecified;
  GetDevicePower((PVOID)u"PKM1:", POWER_NAME, &state);
  return "D" + std::to_string(static_cast<int>(state));
}

std::string Join4(long a, long b, long c, long d) {
  return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + "," + std::to_string(d);
}

}  // namespace

int TestMain(int argc, char** argv, HWND hWnd, MsgHook* pHook) {
  Fact("argc", std::to_string(argc));
  for (int i = 0; i < 16; ++i) Fact(("argv" + std::to_string(i)).c_str(), argv[i]);
  Fact("after_last", argv[argc]);
  RECT rc{};
  GetWindowRect(hWnd, &rc);
  Fact("window", Join4(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top));
  char style[32];
  std::snprintf(style, sizeof style, "0x%08X/0x%X", static_cast<unsigned>(GetWindowLongW(hWnd, GWL_STYLE)),
                static_cast<unsigned>(GetWindowLongW(hWnd, GWL_EXSTYLE)));
  Fact("style", style);
  Fact("globals", Join4(g_posX, g_posY, g_width, g_height) + "/" + std::to_string(g_customGeometry));
  Fact("power", PowerState());
  POINT cursor{};
  GetCursorPos(&cursor);
  Fact("cursor", std::to_string(cursor.x) + "," + std::to_string(cursor.y));
  if (g_probe.runLoop) {
    *pHook = RecordingHook;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    Fact("after_quit", IsWindow(hWnd) ? "window alive" : "window gone");
    // The hook sees the message first, and the default procedure still handles it.
    SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"renamed"));
    WCHAR title[32] = {};
    GetWindowTextW(hWnd, title, 32);
    Fact("title", kernel::Utf16ToUtf8(title));
    Fact("hooked_in_test", Hooked());
  }
  return g_probe.result;
}

namespace {

class WindowedHarness : public ::testing::Test {
 protected:
  void SetUp() override {
    g_probe = Probe{};
    g_hooked.clear();
  }
};

struct TokenCase {
  const char* name;
  std::string commandLine;
  int argc;
  std::vector<std::string> args;  // entries 1..argc-1; the rest must be empty
};

std::string Words(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += (i > 1 ? " w" : "w") + std::to_string(i);
  return s;
}

TEST_F(WindowedHarness, TokeniserCutsTheCommandLineAsTheDeviceDoes) {
  std::vector<std::string> fifteen;
  for (int i = 1; i <= 15; ++i) fifteen.push_back("w" + std::to_string(i));
  std::vector<std::string> fourteenThenX(fifteen.begin(), fifteen.begin() + 14);
  fourteenThenX.push_back("x");
  const TokenCase cases[] = {
      {"empty", "", 1, {}},
      {"twenty words keep fifteen", Words(20), 16, fifteen},
      {"quoted text with blanks", "one \"two three\" four", 4, {"one", "two three", "four"}},
      {"empty quotes still count", "\"\" x", 3, {"", "x"}},
      {"word glued to a quoted part", "abc\"d e\"f", 4, {"abc", "d e", "f"}},
      {"unclosed quote runs to the end", "abc \"d e", 3, {"abc", "d e"}},
      {"leading and repeated blanks and tabs", "  \t a \t\t  b  ", 3, {"a", "b"}},
      {"backslash is an ordinary byte", "a\\\"b c\"", 3, {"a\\", "b c"}},
      {"fifteenth argument ends at a mark", Words(14) + " x\"y z\"", 16, fourteenThenX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto run = RunHarness(c.commandLine);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.facts["argc"], std::to_string(c.argc));
    EXPECT_EQ(run.facts["argv0"], "app.exe");
    for (int i = 1; i < 16; ++i) {
      std::string expected = i < static_cast<int>(c.args.size()) + 1 ? c.args[i - 1] : "";
      EXPECT_EQ(run.facts["argv" + std::to_string(i)], expected) << "entry " << i;
    }
    EXPECT_EQ(run.facts["after_last"], "");
  }
}

TEST_F(WindowedHarness, CommandLineLongerThanTheBufferIsCutAndTerminated) {
  auto run = RunHarness(std::string(300, 'x'));
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["argc"], "2");
  EXPECT_EQ(run.facts["argv1"], std::string(255, 'x'));
}

struct GeometryCase {
  const char* commandLine;
  const char* window;   // x,y,width,height
  const char* style;    // style/exstyle
  const char* globals;  // posx,posy,width,height/custom
};

TEST_F(WindowedHarness, GeometryOptionsPlaceTheTestWindow) {
  const GeometryCase cases[] = {
      {"", "0,0,800,480", "0x10000000/0x8", "0,0,800,480/0"},
      {"-width 300", "10,10,300,150", "0x10080000/0x8", "10,10,300,150/1"},
      {"-posx", "0,10,200,150", "0x10080000/0x8", "0,10,200,150/1"},
      {"-posx -posy 5", "0,5,200,150", "0x10080000/0x8", "0,5,200,150/1"},
      {"-WIDTH 300", "0,0,800,480", "0x10000000/0x8", "0,0,800,480/0"},
      {"-height abc", "10,10,200,0", "0x10080000/0x8", "10,10,200,0/1"},
      {"-posx -20 -posy -30 -width 100 -height 50", "-20,-30,100,50", "0x10080000/0x8", "-20,-30,100,50/1"},
      {"-width 300 -width 320", "10,10,320,150", "0x10080000/0x8", "10,10,320,150/1"},
      {"a b c d e f g h i j k l m n -posx", "0,10,200,150", "0x10080000/0x8", "0,10,200,150/1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    auto run = RunHarness(c.commandLine);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.facts["window"], c.window);
    EXPECT_EQ(run.facts["style"], c.style);
    EXPECT_EQ(run.facts["globals"], c.globals);
  }
}

TEST_F(WindowedHarness, CursorParksInTheCornerAndComesBack) {
  auto run = RunHarness("", "", [] {
    POINT p{};
    GetCursorPos(&p);
    Fact("cursor_after", std::to_string(p.x) + "," + std::to_string(p.y));
  });
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["cursor"], "799,479");  // the corner, as far as the screen lets it go
  EXPECT_EQ(run.facts["cursor_after"], "400,240");  // back where it rested: the screen's centre
}

void CountPowerCalls() {
  int set = 0, released = 0;
  for (const auto& line : board::trace::Lines("pm")) {
    set += line.find("SetPowerRequirement") != std::string::npos;
    released += line.find("ReleasePowerRequirement") != std::string::npos;
  }
  Fact("set", std::to_string(set));
  Fact("released", std::to_string(released));
}

TEST_F(WindowedHarness, PowerOptionHoldsTheDeviceForTheRun) {
  struct Case {
    const char* commandLine;
    const char* during;
    const char* set;
  } const cases[] = {
      {"", "D4", "0"},
      {"-disablepm", "D0", "1"},
      {"-width 300 -disablepm -disablepm", "D0", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    auto run = RunHarness(c.commandLine, "", CountPowerCalls);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.facts["power"], c.during);
    EXPECT_EQ(run.facts["set"], c.set);
    EXPECT_EQ(run.facts["released"], c.set);
    EXPECT_EQ(run.result.err.find("ERROR:"), std::string::npos);
  }
}

TEST_F(WindowedHarness, RefusedPowerRequestIsReportedAndTheRunGoesOn) {
  auto run = RunHarness("-disablepm", "fault call SetPowerRequirement error 5", CountPowerCalls);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["argc"], "2");
  EXPECT_EQ(run.facts["released"], "0");
  // The file as the compiler was given it: absolute or relative to the build folder.
  const std::string source = HARNESS_SOURCE;
  const std::string file = source.substr(source.find("/gpu/harness/") + 1);
  EXPECT_THAT(run.result.err, testing::StartsWith("ERROR: "));
  EXPECT_THAT(run.result.err, testing::EndsWith(file + " line 394: (error code: 5): Access is denied.\r\n"));
  EXPECT_EQ(std::count(run.result.err.begin(), run.result.err.end(), '\n'), 1);
}

TEST_F(WindowedHarness, RefusedPowerRequestWithoutSystemTextPrintsNothing) {
  auto run = RunHarness("-disablepm", "fault call SetPowerRequirement error 12345");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["argc"], "2");
  EXPECT_EQ(run.result.err, "");
}

void ReportLeftovers() {
  Fact("shell_window", FindWindowW(u"KZMShellClass", nullptr) ? "left" : "gone");
  POINT p{};
  GetCursorPos(&p);
  Fact("cursor_after", std::to_string(p.x) + "," + std::to_string(p.y));
  CountPowerCalls();
}

TEST_F(WindowedHarness, StartUpFailuresShowTheirMessageBox) {
  struct Case {
    const char* fault;
    const char* box;
    bool testRuns;
    const char* window;  // what is left behind
  } const cases[] = {
      {"fault call GetMonitorInfoW", "[MessageBox] Error: Failed to get monitor info\n", false, "gone"},
      {"fault call RegisterClassW", "[MessageBox] Error: Failed to register the window class\n", true, "gone"},
      {"fault call GetDC", "[MessageBox] Error: Failed to create the device context\n", false, "left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    auto run = RunHarness("-disablepm", std::string(c.fault) + "\nok\n", ReportLeftovers);
    ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.result.err, c.box);
    EXPECT_EQ(run.facts.count("argc") != 0, c.testRuns);
    EXPECT_EQ(run.facts["shell_window"], c.window);
  }
}

TEST_F(WindowedHarness, NullDeviceContextLeavesEverythingAsItWas) {
  auto run = RunHarness("-disablepm", "fault call GetDC\nok\n", ReportLeftovers);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["cursor_after"], "799,479");  // not put back
  EXPECT_EQ(run.facts["set"], "1");
  EXPECT_EQ(run.facts["released"], "0");
}

// Window DCs taken and not given back, from the trace.
std::string DcsLeft() {
  std::set<std::string> open;
  for (const auto& line : board::trace::Lines("gdi")) {
    char window[32], dc[32];
    if (std::sscanf(line.c_str(), "GetDC(%31[^)]) = %31s", window, dc) == 2) {
      open.insert(dc);
    } else if (line.find("not a DC") == std::string::npos &&
               std::sscanf(line.c_str(), "ReleaseDC(%31[^,], %31[^)])", window, dc) == 2) {
      open.erase(dc);
    }
  }
  return std::to_string(open.size());
}

TEST_F(WindowedHarness, CloseRequestEndsTheLoopAndTheHarnessDestroysTheWindow) {
  g_probe.runLoop = true;
  auto run = RunHarness("", "wait 50\nkey VK_DOWN\nwait 50\nclose\n", [] {
    Fact("hooked_all", Hooked());
    Fact("shell_window", FindWindowW(u"KZMShellClass", nullptr) ? "left" : "gone");
    Fact("dcs_left", DcsLeft());
  });
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["after_quit"], "window alive");
  EXPECT_EQ(run.facts["title"], "renamed");
  const std::string inTest = run.facts["hooked_in_test"];
  EXPECT_NE(inTest.find("0x0100/40 "), std::string::npos) << inTest;  // WM_KEYDOWN VK_DOWN
  EXPECT_NE(inTest.find("0x000C/0 "), std::string::npos) << inTest;   // WM_SETTEXT
  EXPECT_EQ(inTest.find("0x0010/"), std::string::npos) << inTest;     // never WM_CLOSE
  EXPECT_EQ(inTest.find("0x0001/"), std::string::npos) << inTest;     // creation came before the hook
  // Messages sent while the harness destroys the window still pass the hook.
  EXPECT_NE(run.facts["hooked_all"].find("0x0002/0 "), std::string::npos) << run.facts["hooked_all"];
  EXPECT_EQ(run.facts["shell_window"], "gone");
  EXPECT_EQ(run.facts["dcs_left"], "0") << "the test window's DC is given back";
}

TEST_F(WindowedHarness, ExitCodeIsZeroWhateverTheTestReturns) {
  for (int result : {0, -1, 7}) {
    g_probe.result = result;
    auto run = RunHarness("");
    EXPECT_EQ(run.result.exitCode, 0) << "test returned " << result;
  }
}

}  // namespace
