// A fresh board for each test: its own folder, a virtual clock, trace recording, and a
// stall that fails the test instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/clock.h"
#include "board/session.h"

namespace testing_support {

// Thrown when the program would wait for ever, so a hang fails fast.
struct BoardStalled {};

// Thrown by a watchdog, so that the loop it fires in ends.
struct WatchdogFired {};

// Fails the test and ends the loop it runs in (by throwing WatchdogFired) when board time
// reaches `ms` from now, unless the event it gives is cancelled first. `what` names the loop.
board::EventId ArmWatchdog(board::Millis ms, const std::string& what = "the loop");

// A colour as the board's screen shows it: packed into the screen's format and back.
uint32_t OnScreen(uint32_t rgb);

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the board again, with a script (its `set` and leading `fault` lines apply now,
  // and its end starts the grace period) or, when it is empty, with no input at all.
  void OpenBoard(const std::string& script = "");
  // A watchdog on the loop the test is about to run.
  void ArmWatchdog(board::Millis ms) { testing_support::ArmWatchdog(ms); }

  std::filesystem::path dir_;
};

// A unique empty folder in the temporary area, removed when the test process ends.
std::filesystem::path FreshDir(const std::string& name);

}  // namespace testing_support
