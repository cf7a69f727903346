// The recorder in this process on a fresh board: its shared state at its start values, its
// own main window (made at each start of the board, or by the test when a script is to
// drive it), message boxes answered at once and listed, and the program's message loop
// run for a stretch of board time.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

#include "board/clock.h"
#include "support/board_fixture.h"
#include "support/expect_lines.h"
#include "support/sound.h"

namespace recorder_test {

// The next malloc of at least `bytes` made by the program fails (0 disarms).
void FailNextMalloc(size_t bytes);

class RecorderTest : public testing_support::BoardTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh board with a script (settings, faults), the state reset, and unless the test
  // is scripted, the main window made.
  void Reopen(const std::string& script);
  // Creates and shows the main window as WinMain does; fails the test when it cannot.
  void StartMainWindow();

  // Runs the program's message loop (with its accelerators) for `ms` of board time.
  void Pump(board::Millis ms);
  HWND Item(int id) const { return GetDlgItem(main_, id); }
  // The message boxes shown since the last call, as "caption: text".
  std::vector<std::string> TakeBoxes();
  // The trace lines of a channel from the last call of Mark() on, that begin with `prefix`.
  std::vector<std::string> TraceSince(const char* channel, const std::string& prefix = "") const;
  void Mark();

  // The file list's entries, and selecting one (or none with -1).
  std::vector<std::string> ListEntries() const;
  void Select(int index);
  int SliderPos() const;

  // Files of the board's root folder.
  std::filesystem::path FilePath(const std::string& name) const { return dir_ / "fs" / name; }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> ReadFile(const std::string& name) const;

  HWND main_ = nullptr;
  size_t mark_ = 0;
  // A scripted test makes the main window itself, once its files and script are in
  // place, and its script answers the message boxes.
  bool scripted_ = false;
};

// WAV files as the recorder writes them, and their fields.
using testing_support::ExtensibleWaveFile;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::WaveFile;

}  // namespace recorder_test
