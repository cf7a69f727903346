// The windowless harness: the test runs without a window of its own, then a
// full-screen window flashes so the system repaints the screen the test drew on.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "board/screen.h"
#include "board/trace.h"
#include "harness/harness_probe.h"
#include "wince_unittests.h"

using harness_probe::Fact;
using harness_probe::RunHarness;

int TestMain(int argc, char** argv) {
  Fact("argc", std::to_string(argc));
  Fact("argv1", argv[1]);
  Fact("windows_during_test", GetActiveWindow() || FindWindowW(u"KZMShellClass", nullptr) ? "some" : "none");
  // Draw straight onto the screen, as the blit test does.
  HDC hdc = GetDC(nullptr);
  RECT all = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  FillRect(hdc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(nullptr, hdc);
  return -1;
}

namespace {

void ReportFlash() {
  std::string calls;
  bool inBox = false;  // a message box's own windows are the system's, not the harness's
  for (const auto& line : board::trace::Lines("win")) {
    if (line.rfind("MessageBoxW(", 0) == 0) inBox = line.find(") answered ") == std::string::npos;
    if (inBox) continue;
    for (const char* name : {"CreateWindowExW", "ShowWindow", "UpdateWindow", "DestroyWindow"}) {
      if (line.rfind(name, 0) == 0) calls += std::string(name) + " ";
    }
  }
  Fact("flash", calls);
  Fact("dummy", FindWindowW(u"DummyWindow", nullptr) ? "left" : "gone");
  char pixel[16];
  std::snprintf(pixel, sizeof pixel, "%06X", board::TheScreen().GetPixel(400, 240));
  Fact("pixel", pixel);
}

TEST(WindowlessHarness, TestRunsThenTheDummyWindowFlashes) {
  auto run = RunHarness("-width 300 -posx 5 x", "", ReportFlash);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  EXPECT_EQ(run.facts["argc"], "6");
  EXPECT_EQ(run.facts["argv1"], "-width");
  EXPECT_EQ(run.facts["windows_during_test"], "none");
  EXPECT_EQ(run.facts["flash"], "CreateWindowExW ShowWindow UpdateWindow DestroyWindow ");
  EXPECT_EQ(run.facts["dummy"], "gone");
  char desktop[16];
  std::snprintf(desktop, sizeof desktop, "%06X", board::Screen::Unpack(board::PixelFormat::RGB565,
                                                     board::Screen::Pack(board::PixelFormat::RGB565,
                                                                         board::kDesktopColour)));
  EXPECT_EQ(run.facts["pixel"], desktop);  // repainted after the test drew black
  EXPECT_EQ(run.result.err, "");
}

TEST(WindowlessHarness, MonitorFailureSkipsTheTest) {
  auto run = RunHarness("", "fault call GetMonitorInfoW\nok\n", ReportFlash);
  EXPECT_EQ(run.result.exitCode, 0);
  EXPECT_EQ(run.result.err, "[MessageBox] Error: Failed to get monitor info\n");
  EXPECT_EQ(run.facts.count("argc"), 0u);
  EXPECT_EQ(run.facts["flash"], "");
}

}  // namespace
