/*
 * Gives PlayerTest board files, faults and answers to message boxes, and runs StepDlg, the
 * player's own dialog driven by timed steps inside its modal loop. Run stores the steps and arms a
 * watchdog, and OnInitDialog schedules the first step. Each step-timer message runs one step and
 * schedules the next; after the last, the dialog ends with IDOK. Data requests go through the
 * player's handler and each leaves a Progress record of what the user sees.
 */
#include "player/player_fixture.h"

#include "board/faults.h"
#include "board/trace.h"
#include "support/run_program.h"
#include "user/api.h"
#include "user/dialogs.h"

namespace player_test {
namespace {

// Timer messages with any other id are not steps and are left alone.
constexpr UINT_PTR kStepTimer = 0x5E9;

// The application the dialog runs under: message boxes are captioned with its name.
CWinApp testApp(_T("sonvale"));

}  // namespace

// The fixture's "fs" folder is the board's file system, so the player opens these files as
// "\\name".
void PlayerTest::WriteBoardFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(dir_ / "fs");
  testing_support::WriteFile(dir_ / "fs" / name, std::string(bytes.begin(), bytes.end()));
}

void PlayerTest::WriteCountingFile(const std::string& name, size_t size) {
  std::vector<uint8_t> bytes(size);
  // The bytes run 1 to 254 and start over, so no byte is ever 0 or 0xFF. Byte 253 is 254, and byte
  // 254 is 1 again.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 254 + 1);
  WriteBoardFile(name, bytes);
}

void PlayerTest::AddFault(const std::string& spec) {
  std::string error;
  // A spec the board rejects fails the test with the board's error text. ASSERT returns only from
  // this helper.
  ASSERT_TRUE(board::faults::Add(spec, &error)) << error;
}

namespace {

// The box comes up only once the player's code shows it, so the answer is retried one step of
// board time later each time, up to `tries` times, and then the test fails.
void AnswerBoxWhenUp(int tries) {
  board::After(1, [tries] {
    if (user::AnswerBox(IDOK)) return;
    if (tries > 1) AnswerBoxWhenUp(tries - 1);
    else ADD_FAILURE() << "no message box to answer";
  });
}

}  // namespace

void PlayerTest::AnswerNextBox() { AnswerBoxWhenUp(5000); }

std::vector<std::string> PlayerTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const std::string& line : board::trace::Lines("win")) {
    const std::string head = "MessageBoxW(";
    // Only the showing line of each box counts; a line also holding "answered" would count it
    // twice. The text is taken from between the first two double quotes.
    if (line.rfind(head, 0) != 0 || line.find("answered") != std::string::npos) continue;
    size_t open = line.find('"');
    size_t close = line.find('"', open + 1);
    if (open != std::string::npos && close != std::string::npos) texts.push_back(line.substr(open + 1, close - open - 1));
  }
  return texts;
}

BEGIN_MESSAGE_MAP(StepDlg, CAudioPlayerDlg)
  ON_MESSAGE(WM_TIMER, &StepDlg::OnTimerMessage)
  ON_MESSAGE(WM_AUDIO_NEED_DATA, &StepDlg::OnNeedDataRecorded)
END_MESSAGE_MAP()

INT_PTR StepDlg::Run(std::vector<Step> steps, board::Millis limit) {
  steps_ = std::move(steps);
  // Resetting next_ lets one dialog run a second list.
  next_ = 0;
  board::EventId watchdog = testing_support::ArmWatchdog(limit, "the dialog");
  INT_PTR result = -1;
  try {
    // A fired watchdog throws out of the modal loop. Catching it here lets the watchdog be
    // cancelled, and Run returns -1.
    result = DoModal();
  } catch (const testing_support::WatchdogFired&) {
  }
  board::Cancel(watchdog);
  return result;
}

namespace {

// Answers the file dialog with `path` once it is up, as the user choosing that file.
void ChooseWhenUp(const std::string& path, int tries = 5000) {
  board::After(1, [path, tries] {
    if (user::AnswerFileDialog(path.c_str())) return;
    if (tries > 1) ChooseWhenUp(path, tries - 1);
    else ADD_FAILURE() << "no file dialog came up for " << path;
  });
}

}  // namespace

void StepDlg::Open(const std::string& path) {
  // The answer is queued before OnOpen, because the file dialog comes up inside that call.
  ChooseWhenUp(path);
  OnOpen();
}

std::string StepDlg::Field(int id) const {
  WCHAR text[256] = {};
  ::GetDlgItemTextW(m_hWnd, id, text, 256);
  std::string out;
  // Each character is narrowed to a char, so only ASCII comes through intact.
  for (const WCHAR* c = text; *c; ++c) out.push_back(static_cast<char>(*c));
  return out;
}

int StepDlg::Trackbar(int id) const { return static_cast<int>(::SendDlgItemMessageW(m_hWnd, id, TBM_GETPOS, 0, 0)); }

BOOL StepDlg::OnInitDialog() {
  BOOL result = CAudioPlayerDlg::OnInitDialog();
  // Steps start only after the player's own initialisation. An empty list ends the dialog at once.
  ScheduleNext();
  return result;
}

void StepDlg::ScheduleNext() {
  if (next_ >= steps_.size()) {
    EndDialog(IDOK);
    return;
  }
  ::SetTimer(m_hWnd, kStepTimer, static_cast<UINT>(steps_[next_].after), NULL);
}

LRESULT StepDlg::OnTimerMessage(WPARAM wParam, LPARAM) {
  if (wParam != kStepTimer) return 0;
  ::KillTimer(m_hWnd, kStepTimer);
  steps_[next_++].run();
  ScheduleNext();
  return 0;
}

LRESULT StepDlg::OnNeedDataRecorded(WPARAM wParam, LPARAM lParam) {
  // The player's handler runs first, so the record shows the state after the request. std::stoi
  // throws if the percent field holds no number.
  LRESULT result = OnDriverNeedData(wParam, lParam);
  // As the user sees it: the percent field and the position trackbar.
  progress.push_back({m_dwBytesSent, std::stoi(Field(IDC_PLAYER_PERCENT)), Trackbar(IDC_PLAYER_POSITION)});
  return result;
}

}  // namespace player_test

