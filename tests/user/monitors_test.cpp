// The monitor, system metrics, the cursor and wsprintfW.
#include <gtest/gtest.h>

#include "message_log.h"

namespace user_test {
namespace {

class Monitors : public UserTest {};

TEST_F(Monitors, MonitorInformationChecksItsSize) {
  HMONITOR m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  ASSERT_NE(m, nullptr);
  struct Case {
    DWORD size;
    bool ok;
  };
  // Only 40, the MONITORINFO size, and the full MONITORINFOEXW size are accepted. Zero, the
  // neighbours 39 and 41, and 200 all fail.
  const Case cases[] = {{40, true}, {sizeof(MONITORINFOEXW), true}, {0, false}, {39, false}, {41, false}, {200, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    MONITORINFOEXW info{};
    info.cbSize = c.size;
    // The error is cleared first, so the check sees only what this call set.
    SetLastError(0);
    EXPECT_EQ(GetMonitorInfoW(m, reinterpret_cast<LPMONITORINFO>(&info)) != FALSE, c.ok);
    if (c.ok) {
      // The default board screen is 800 x 480, and its work area spans the full width.
      EXPECT_EQ(info.rcMonitor.right, 800);
      EXPECT_EQ(info.rcMonitor.bottom, 480);
      EXPECT_EQ(info.rcWork.right, 800);
      EXPECT_EQ(info.dwFlags, static_cast<DWORD>(MONITORINFOF_PRIMARY));
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
  }
  // A null record fails, and so does a handle that MonitorFromPoint never returned.
  EXPECT_FALSE(GetMonitorInfoW(m, nullptr));
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  EXPECT_FALSE(GetMonitorInfoW(reinterpret_cast<HMONITOR>(0x77), &info));
}

TEST_F(Monitors, MonitorCallsCanBeMadeToFail) {
  // Each fault line makes one call fail: the first MonitorFromPoint returns null, and the first
  // GetMonitorInfoW fails with error 31. The calls after those work again.
  Reopen("fault call MonitorFromPoint\nfault call GetMonitorInfoW error 31\n");
  EXPECT_EQ(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), nullptr);
  HMONITOR m = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  ASSERT_NE(m, nullptr);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  EXPECT_FALSE(GetMonitorInfoW(m, &info));
  EXPECT_EQ(GetLastError(), 31u);
  EXPECT_TRUE(GetMonitorInfoW(m, &info));
}

TEST_F(Monitors, PointsOffTheScreen) {
  // (-5,-5) is off the screen: MONITOR_DEFAULTTONULL gives none and MONITOR_DEFAULTTOPRIMARY gives
  // the primary. (799,479) is the last pixel of the 800 x 480 screen.
  EXPECT_EQ(MonitorFromPoint(POINT{-5, -5}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_NE(MonitorFromPoint(POINT{-5, -5}, MONITOR_DEFAULTTOPRIMARY), nullptr);
  EXPECT_NE(MonitorFromPoint(POINT{799, 479}, MONITOR_DEFAULTTONULL), nullptr);
}

TEST_F(Monitors, MetricsFollowTheBoardScreen) {
  // The script line changes the system metrics and the monitor rectangle together.
  Reopen("set screen 640x400\n");
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 400);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(info.rcMonitor.right, 640);
  EXPECT_EQ(info.rcMonitor.bottom, 400);
}

TEST_F(Monitors, TheCursorStaysOnTheScreen) {
  struct Case {
    int x, y;
    LONG wantX, wantY;
  };
  // Positions are clamped into 0..799 and 0..479. (800,480) becomes (799,479), x of -3 becomes 0,
  // and a point on the screen is kept as it is.
  const Case cases[] = {{800, 480, 799, 479}, {-3, 10, 0, 10}, {5, 6, 5, 6}};
  for (const auto& c : cases) {
    EXPECT_TRUE(SetCursorPos(c.x, c.y));
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, c.wantX);
    EXPECT_EQ(p.y, c.wantY);
  }
  EXPECT_FALSE(GetCursorPos(nullptr));
}

TEST_F(Monitors, WsprintfStopsAt1024Characters) {
  std::u16string longText(2000, u'x');
  std::vector<WCHAR> out(1100, u'#');
  // Output is capped at 1024 units including the terminator. The 1023 x's fit, the "!" is dropped,
  // the result is 1023, and out[1024] keeps its '#' fill.
  EXPECT_EQ(wsprintfW(out.data(), u"%s!", longText.c_str()), 1023);
  EXPECT_EQ(out[1022], u'x');
  EXPECT_EQ(out[1023], 0);
  EXPECT_EQ(out[1024], u'#') << "nothing written past the limit";
  // The count leaves out the terminator: "42-ok" is 5.
  EXPECT_EQ(wsprintfW(out.data(), u"%d-%s", 42, u"ok"), 5);
  EXPECT_EQ(std::u16string(out.data()), u"42-ok");
  EXPECT_EQ(wsprintfW(nullptr, u"x"), 0);
}

}  // namespace
}  // namespace user_test
