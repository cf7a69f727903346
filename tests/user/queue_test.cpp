// The message queue: order, peeking, keys, timer procedures and an empty queue.
#include <gtest/gtest.h>

#include "board/input.h"
#include "startup/parts.h"
#include "support/run_program.h"
#include "message_log.h"

namespace user_test {
namespace {

class Queue : public UserTest {
 protected:
  // Takes everything there is now, dispatching each message, as "window MESSAGE".
  std::vector<std::string> Drain() {
    std::vector<std::string> got;
    MSG m;
    while (got.size() < 50 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      got.push_back(NameOf(m.hwnd) + " " + MessageText(m.message));
      if (m.message != WM_QUIT) DispatchMessageW(&m);
    }
    return got;
  }
};

TEST_F(Queue, MessagesComeOutInWin32Order) {
  HWND a = Make("a");
  SetTimer(a, 1, 10, nullptr);
  board::Pass(25);  // the timer comes due twice: one WM_TIMER
  PostMessageW(a, WM_USER + 1, 0, 0);
  PostQuitMessage(3);
  board::input::Key(VK_RETURN, board::input::KeyEdge::Down);
  PostMessageW(nullptr, WM_USER + 2, 0, 0);
  const std::vector<std::string> expected = {
      "a WM_USER+1", "thread WM_USER+2", "a WM_KEYDOWN", "thread WM_QUIT", "a WM_PAINT", "a WM_TIMER",
  };
  EXPECT_LINES(expected, Drain());
}

TEST_F(Queue, PeekWithoutRemovingLeavesTheMessage) {
  HWND a = Make("a");
  UpdateWindow(a);
  PostMessageW(a, WM_USER, 7, 0);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 7u);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  // A range filter passes over what is outside it.
  PostMessageW(a, WM_USER, 1, 0);
  PostMessageW(a, WM_COMMAND, 2, 0);
  ASSERT_TRUE(PeekMessageW(&m, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(m.wParam, 2u);
}

// A click on a caption's close box posts the window's close command as it is routed: that
// comes out before the input behind the click, as a posted message does.
TEST_F(Queue, WhatRoutingPostsComesBeforeTheInputBehindIt) {
  HWND w = CreateWindowExW(0, u"Rec", u"T", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 50, 200, 150, nullptr,
                           nullptr, nullptr, nullptr);
  names_[w] = "w";
  g_closeKeeps = true;
  ASSERT_EQ(board::input::ClickAt(296, 60), "");  // the close box, at the caption's right end
  board::input::Key(VK_RETURN, board::input::KeyEdge::Down);
  std::vector<std::string> got;
  for (const auto& line : Drain())
    if (line.find("WM_SYSCOMMAND") != std::string::npos || line.find("WM_KEYDOWN") != std::string::npos)
      got.push_back(line);
  const std::vector<std::string> expected = {"w WM_SYSCOMMAND", "w WM_KEYDOWN"};
  EXPECT_LINES(expected, got);
}

TEST_F(Queue, KeysFromTheScriptReachTheActiveWindow) {
  Reopen("wait 10\nkey VK_RETURN\nkey A down\nwait 10\nquit\n");
  Make("other", WS_VISIBLE, 0, {0, 0, 10, 10});
  HWND a = Make("a");
  ArmWatchdog(1000);
  EXPECT_EQ(RunLoop(), 0);
  const std::vector<std::string> expected = {
      "a WM_KEYDOWN", "a WM_CHAR", "a WM_KEYUP", "a WM_KEYDOWN", "a WM_CHAR",
  };
  EXPECT_LINES(expected, Lines({WM_KEYDOWN, WM_KEYUP, WM_CHAR}));
  EXPECT_LT(GetKeyState('A'), 0) << "high bit while the key is down";
  EXPECT_GE(GetKeyState(VK_RETURN), 0);
  (void)a;
}

// A program that posts itself a message for each it takes never finds its queue empty;
// the line after one that acted on it still runs (here the close that ends it).
TEST_F(Queue, ALineRunsThoughTheProgramNeverFindsItsQueueEmpty) {
  Reopen("wait 10\nkey A\nclose\n");
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (msg == WM_USER) return PostMessageW(hwnd, WM_USER, 0, 0);
    if (msg == WM_DESTROY) PostQuitMessage(5);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  };
  wc.lpszClassName = u"Busy";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND busy = CreateWindowExW(0, u"Busy", u"", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(busy, WM_USER, 0, 0);
  ArmWatchdog(5000);
  EXPECT_EQ(RunLoop(), 5);
}

TEST_F(Queue, TimerProceduresAreCalledOnlyForTheirTimers) {
  static int calls;
  calls = 0;
  TIMERPROC proc = [](HWND, UINT, UINT_PTR, DWORD) { ++calls; };
  UINT_PTR id = SetTimer(nullptr, 0, 20, proc);
  ASSERT_NE(id, 0u);
  board::Pass(20);
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  DispatchMessageW(&m);
  EXPECT_EQ(calls, 1);
  // A forged WM_TIMER with some address in it calls nothing.
  HWND a = Make("a");
  MSG forged{a, WM_TIMER, 99, reinterpret_cast<LPARAM>(&calls), 0, {}};
  DispatchMessageW(&forged);
  EXPECT_EQ(calls, 1);
}

TEST_F(Queue, BadArgumentsFailCleanly) {
  MSG m;
  HWND bogus = reinterpret_cast<HWND>(0x4321);
  EXPECT_EQ(GetMessageW(nullptr, nullptr, 0, 0), -1);
  EXPECT_EQ(GetMessageW(&m, bogus, 0, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(PeekMessageW(nullptr, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PostMessageW(bogus, WM_USER, 0, 0));
  EXPECT_EQ(DispatchMessageW(nullptr), 0);
  EXPECT_FALSE(TranslateMessage(nullptr));
}

// With nothing queued and nothing to come, a program waiting in GetMessageW cannot go
// on; the board ends the run once the script's time is over (exit code 3).
TEST(QueueRun, AnEmptyQueueWithNothingToComeEndsTheRun) {
  auto dir = testing_support::FreshDir("empty-queue");
  auto r = testing_support::RunInChild([&] {
    board::SessionOptions o;
    o.dir = dir.string();
    o.scriptText = "";
    o.virtualClock = true;
    o.console = false;
    std::string error;
    if (!startup::OpenBoard(o, &error)) return 10;
    MSG m;
    GetMessageW(&m, nullptr, 0, 0);
    return 11;
  });
  EXPECT_EQ(r.exitCode, 3) << r.err;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace user_test
