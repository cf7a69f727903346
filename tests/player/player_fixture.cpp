#include "player/player_fixture.h"

#include <fstream>

#include "board/faults.h"
#include "board/trace.h"
#include "user/api.h"

namespace player_test {
namespace {

constexpr UINT_PTR kStepTimer = 0x5E9;

struct WatchdogFired {};

// The application the dialog runs under: message boxes are captioned with its name.
CWinApp testApp(_T("sonvale"));

}  // namespace

void PlayerTest::WriteBoardFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(dir_ / "fs");
  std::ofstream out(dir_ / "fs" / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PlayerTest::WriteCountingFile(const std::string& name, size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 254 + 1);
  WriteBoardFile(name, bytes);
}

void PlayerTest::AddFault(const std::string& spec) {
  std::string error;
  ASSERT_TRUE(board::faults::Add(spec, &error)) << error;
}

void PlayerTest::AnswerNextBox() {
  board::After(1, [] {
    if (!user::AnswerBox(IDOK)) ADD_FAILURE() << "no message box to answer";
  });
}

std::vector<std::string> PlayerTest::BoxTexts() const {
  std::vector<std::string> texts;
  for (const std::string& line : board::trace::Lines("win")) {
    const std::string head = "MessageBoxW(";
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
  next_ = 0;
  board::EventId watchdog = board::After(limit, [limit] {
    ADD_FAILURE() << "watchdog: the dialog still ran after " << limit << " ms of board time";
    throw WatchdogFired{};
  });
  INT_PTR result = -1;
  try {
    result = DoModal();
  } catch (const WatchdogFired&) {
  }
  board::Cancel(watchdog);
  return result;
}

void StepDlg::Open(const std::string& path) {
  CString full(std::u16string(path.begin(), path.end()).c_str());
  std::string name = path.substr(path.find_last_of('\\') + 1);
  size_t dot = name.rfind('.');
  std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  // As "open" does before its file dialog.
  m_dwBytesSent = 0;
  if (m_nState == PLAYER_PLAYING || m_nState == PLAYER_PAUSED) SendRequest(IOCTL_AUDIO_STOP, NULL, 0);
  ReleaseBuffer();
  if (m_bFileOpen) m_file.Close();
  OpenChosenFile(full, CString(std::u16string(name.begin(), name.end()).c_str()),
                 CString(std::u16string(ext.begin(), ext.end()).c_str()));
}

BOOL StepDlg::OnInitDialog() {
  BOOL result = CAudioPlayerDlg::OnInitDialog();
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
  LRESULT result = OnDriverNeedData(wParam, lParam);
  progress.push_back({m_dwBytesSent, m_nPercent, m_sliderPos.GetPos()});
  return result;
}

}  // namespace player_test

