// Window timers on the virtual clock.
#include <gtest/gtest.h>

#include "message_log.h"

namespace user_test {
namespace {

class Timers : public UserTest {
 protected:
  // Each logged WM_TIMER becomes a line "timer id at ms", where the id is the message's wParam.
  std::vector<std::string> TimerLines() const {
    std::vector<std::string> out;
    for (const auto& s : g_seen)
      if (s.msg == WM_TIMER) out.push_back("timer " + std::to_string(s.wParam) + " at " + std::to_string(s.at));
    return out;
  }
};

TEST_F(Timers, TwoTimersFireInOrderOnTheVirtualClock) {
  HWND a = Make("a");
  ASSERT_EQ(SetTimer(a, 1, 30, nullptr), 1u);
  ASSERT_EQ(SetTimer(a, 2, 50, nullptr), 2u);
  // The quit comes at 160 on the virtual clock, after the last due time, 150.
  board::At(160, [] { PostQuitMessage(0); });
  ArmWatchdog(1000);
  RunLoop();
  // Timer 1 is due at multiples of 30 and timer 2 at multiples of 50. At 150 both are due, and
  // timer 2's message comes first.
  const std::vector<std::string> expected = {
      "timer 1 at 30",  "timer 2 at 50",  "timer 1 at 60",  "timer 1 at 90",
      "timer 2 at 100", "timer 1 at 120", "timer 2 at 150", "timer 1 at 150",
  };
  EXPECT_LINES(expected, TimerLines());
}

TEST_F(Timers, ALateReaderGetsOneTimerMessage) {
  HWND a = Make("a");
  UpdateWindow(a);
  SetTimer(a, 4, 10, nullptr);
  // 55 ms covers five 10 ms periods, yet only one WM_TIMER is waiting.
  board::Pass(55);
  MSG m;
  int timers = 0;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) timers += m.message == WM_TIMER;
  EXPECT_EQ(timers, 1);
}

TEST_F(Timers, KilledAndDestroyedTimersStop) {
  HWND a = Make("a");
  HWND b = Make("b");
  UpdateWindow(a);
  UpdateWindow(b);
  SetTimer(a, 1, 10, nullptr);
  SetTimer(b, 1, 10, nullptr);
  board::Pass(10);
  EXPECT_TRUE(KillTimer(a, 1));  // the pending WM_TIMER goes with it
  EXPECT_FALSE(KillTimer(a, 1));
  // Destroying b stops its timer too, and afterwards b's handle is invalid for SetTimer.
  DestroyWindow(b);
  board::Pass(30);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(SetTimer(b, 1, 10, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
}  // namespace user_test
