#include "record_fixture.h"

#include "main_window.h"
#include "resource.h"
#include "shared_state.h"
#include "wave_devices.h"

namespace record_test {

void RecordTest::SetUp() {
  BoardTest::SetUp();
  ResetRecorderState();
}

void RecordTest::TearDown() {
  // The devices stop while the board is still there, as the exit list would stop them.
  g_recorder.Stop();
  g_player.Close();
  if (main_ && IsWindow(main_)) DestroyWindow(main_);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  ResetRecorderState();
  BoardTest::TearDown();
}

void RecordTest::Reopen(const std::string& script) {
  OpenBoard(script);
  ResetRecorderState();
}

void RecordTest::StartMainWindow() {
  ASSERT_EQ(InitMainWindow(GetModuleHandleW(nullptr), SW_SHOW), 1);
  main_ = FindWindowW(u"RECORD", nullptr);
  ASSERT_NE(main_, nullptr);
}

void RecordTest::ArmWatchdog(board::Millis ms) {
  board::After(ms, [ms] {
    ADD_FAILURE() << "watchdog: the loop still ran after " << ms << " ms of board time";
    throw WatchdogFired{};
  });
}

void RecordTest::Pump(board::Millis ms) {
  // A private message marks the end of the stretch, so the window's own WM_QUIT is not
  // taken for it.
  const UINT kDone = WM_APP + 0x3FF;
  bool done = false;
  HWND target = main_;
  board::After(ms, [target] { PostMessageW(target, kDone, 0, 0); });
  HACCEL accel = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  MSG m;
  while (!done && GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == kDone) {
      done = true;
      continue;
    }
    if (!TranslateAcceleratorW(m.hwnd, accel, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
}

}  // namespace record_test
