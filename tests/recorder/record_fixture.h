// The recorder in this process: its main window on a fresh board, the program's globals
// back at their start values, and a message loop run for a stretch of board time.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

#include "board/clock.h"
#include "support/board_fixture.h"

namespace record_test {

class RecordTest : public testing_support::BoardTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the board again with a script (empty: no input).
  void Reopen(const std::string& script);
  // Creates and shows the main window as WinMain does; fails the test when it cannot.
  void StartMainWindow();
  // Runs the program's message loop (with its accelerators) for `ms` of board time.
  void Pump(board::Millis ms);
  // Fails the test and ends the loop it runs in when board time reaches `ms` from now.
  void ArmWatchdog(board::Millis ms);

  HWND main_ = nullptr;
};

struct WatchdogFired {};

}  // namespace record_test
