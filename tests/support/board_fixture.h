// A fresh board for each test: its own folder, a virtual clock, trace recording, and a
// stall that fails the test instead of ending the process.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/session.h"

namespace testing_support {

// Thrown when the program would wait for ever, so a hang fails fast.
struct BoardStalled {};

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Starts the board again, with a script (its `set` and leading `fault` lines apply now,
  // and its end starts the grace period) or, when it is empty, with no input at all.
  void OpenBoard(const std::string& script = "");

  std::filesystem::path dir_;
};

// A unique empty folder in the temporary area, removed when the test process ends.
std::filesystem::path FreshDir(const std::string& name);

}  // namespace testing_support
