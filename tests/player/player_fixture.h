// The player's dialog on a board of its own: files in its file system, faults, and a
// dialog that runs a list of steps in its own modal loop, each after a stretch of board
// time, with the player's handlers in reach.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AudioPlayerDlg.h"
#include "board/clock.h"
#include "support/board_fixture.h"

namespace player_test {

class PlayerTest : public testing_support::BoardTest {
 protected:
  void WriteBoardFile(const std::string& name, const std::vector<uint8_t>& bytes);
  // A file of `size` bytes counting up from 1 (no 0xFF 0xE0 sync in the first 254).
  void WriteCountingFile(const std::string& name, size_t size);
  void AddFault(const std::string& spec);
  // Answers the next message box with OK once it is up, as a user would.
  static void AnswerNextBox();
  // The texts of the message boxes shown so far.
  std::vector<std::string> BoxTexts() const;
};

class StepDlg : public CAudioPlayerDlg {
 public:
  using CAudioPlayerDlg::OnCommbox;
  using CAudioPlayerDlg::OnOpen;
  using CAudioPlayerDlg::OnPause;
  using CAudioPlayerDlg::OnPlay;
  using CAudioPlayerDlg::OnStop;

  struct Step {
    board::Millis after;  // board time since the step before
    std::function<void()> run;
  };
  // Runs the dialog until its last step has run; a watchdog on the board clock fails the
  // test if that takes more than `limit`.
  INT_PTR Run(std::vector<Step> steps, board::Millis limit = 600000);

  // "open", the program's own handler, with the user choosing a file of the board in its
  // file dialog (a path like "\\a.mp3").
  void Open(const std::string& path);
  // What each data request left: bytes handed over so far, percent, trackbar position.
  struct Progress {
    DWORD bytesSent;
    int percent;
    int slider;
  };
  std::vector<Progress> progress;
  // A control as the user sees it: an edit's text (ASCII), a trackbar's position.
  std::string Field(int id) const;
  int Trackbar(int id) const;
  // Posts a data request to the dialog, as the driver does.
  void NeedData() { PostMessage(WM_AUDIO_NEED_DATA); }

 protected:
  BOOL OnInitDialog() override;
  afx_msg LRESULT OnTimerMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnNeedDataRecorded(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  void ScheduleNext();
  std::vector<Step> steps_;
  size_t next_ = 0;
};

}  // namespace player_test
