#include "recorder_fixture.h"

#include <cstdlib>
#include <cstring>

#include <commctrl.h>

#include "board/input.h"
#include "board/trace.h"
#include "devices/speaker.h"
#include "main_window.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "support/run_program.h"
#include "transport.h"
#include "wave_devices.h"

// The program's mallocs pass here (the test is linked with --wrap=malloc), so that a
// test can make one fail.
extern "C" void* __real_malloc(size_t size);
namespace {
size_t g_failMallocFrom = 0;
}
extern "C" void* __wrap_malloc(size_t size) {
  if (g_failMallocFrom && size >= g_failMallocFrom) {
    g_failMallocFrom = 0;
    return nullptr;
  }
  return __real_malloc(size);
}

namespace recorder_test {

void FailNextMalloc(size_t bytes) { g_failMallocFrom = bytes; }

namespace {

std::vector<std::string>& Boxes() {
  static std::vector<std::string> boxes;
  return boxes;
}

// "MessageBoxW(0x0, "text", "caption", 0x0)" -> "caption: text", the type added when it is
// not plain MB_OK.
void WatchBoxes(const char* channel, const char* text) {
  std::string line = text;
  if (std::strcmp(channel, "win") != 0 || line.rfind("MessageBoxW(", 0) != 0) return;
  size_t a = line.find('"');
  size_t b = line.find("\", \"", a + 1);
  size_t c = line.find("\", 0x", b + 4);
  if (a == std::string::npos || b == std::string::npos || c == std::string::npos) return;
  std::string box = line.substr(b + 4, c - b - 4) + ": " + line.substr(a + 1, b - a - 1);
  std::string type = line.substr(c + 3, line.size() - c - 4);
  if (type != "0x0") box += " [" + type + "]";
  Boxes().push_back(box);
  // The user answers as soon as the box is up.
  board::At(board::Now(), [] { board::input::AnswerPrompt({board::input::Answer::Kind::Button, IDOK, {}}); });
}

}  // namespace

void RecorderTest::SetUp() {
  BoardTest::SetUp();
  Reopen("");
}

void RecorderTest::TearDown() {
  // No device may go on using a test's buffer after the test, and what sounded is in
  // the test's speaker output before its folder goes.
  g_player.Close();
  g_recorder.Stop();
  devices::speaker::Render();
  if (main_ && IsWindow(main_)) DestroyWindow(main_);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
  }
  board::trace::SetWatcher(nullptr);
  ResetRecorderState();
  g_failMallocFrom = 0;
  BoardTest::TearDown();
}

void RecorderTest::Reopen(const std::string& script) {
  g_player.Close();
  g_recorder.Stop();
  if (main_ && IsWindow(main_)) DestroyWindow(main_);
  main_ = nullptr;
  OpenBoard(script);
  ResetRecorderState();
  g_failMallocFrom = 0;
  Boxes().clear();
  mark_ = 0;
  if (scripted_) return;
  board::trace::SetWatcher(WatchBoxes);
  board::trace::Watch("win");
  // Armed for every test: a loop that runs on past this much board time has hung.
  board::After(10 * 60 * 1000, [] {
    ADD_FAILURE() << "watchdog: still running after ten minutes of board time";
    throw testing_support::BoardStalled{};
  });
  StartMainWindow();
}

void RecorderTest::StartMainWindow() {
  ASSERT_EQ(InitMainWindow(GetModuleHandleW(nullptr), SW_SHOW), 1);
  main_ = FindWindowW(u"RECORD", nullptr);
  ASSERT_NE(main_, nullptr);
}

void RecorderTest::Pump(board::Millis ms) {
  // A private message marks the end of the stretch, so the window's own WM_QUIT is not
  // taken for it.
  const UINT kDone = WM_APP + 0x3FF;
  bool done = false;
  HWND target = main_;
  board::After(ms, [target] { PostMessageW(target, kDone, 0, 0); });
  HACCEL accel = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_ACCELERATORS));
  auto dispatch = [accel](MSG& m) {
    if (!TranslateAcceleratorW(m.hwnd, accel, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  };
  MSG m;
  while (!done && GetMessageW(&m, nullptr, 0, 0) > 0) {
    if (m.message == kDone) {
      done = true;
      continue;
    }
    dispatch(m);
  }
  // What is due at the end itself (a timer of the same moment) still belongs to the stretch.
  while (done && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT) dispatch(m);
}

std::vector<std::string> RecorderTest::TakeBoxes() {
  std::vector<std::string> boxes;
  boxes.swap(Boxes());
  return boxes;
}

void RecorderTest::Mark() { mark_ = board::trace::Records().size(); }

std::vector<std::string> RecorderTest::TraceSince(const char* channel, const std::string& prefix) const {
  std::vector<std::string> out;
  const auto& records = board::trace::Records();
  for (size_t i = mark_; i < records.size(); ++i)
    if (records[i].channel == channel && records[i].text.rfind(prefix, 0) == 0) out.push_back(records[i].text);
  return out;
}

std::vector<std::string> RecorderTest::ListEntries() const {
  std::vector<std::string> out;
  LRESULT n = SendMessageW(g_hFileList, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < n; ++i) {
    WCHAR text[MAX_PATH + 1] = {};
    SendMessageW(g_hFileList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
    std::string s;
    for (WCHAR* p = text; *p; ++p) s += static_cast<char>(*p);
    out.push_back(s);
  }
  return out;
}

void RecorderTest::Select(int index) { SendMessageW(g_hFileList, LB_SETCURSEL, index, 0); }

int RecorderTest::SliderPos() const { return static_cast<int>(SendMessageW(Item(IDC_POSITION), TBM_GETPOS, 0, 0)); }

void RecorderTest::WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::filesystem::create_directories(dir_ / "fs");
  testing_support::WriteFile(FilePath(name), std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> RecorderTest::ReadFile(const std::string& name) const {
  std::string bytes = testing_support::ReadFile(FilePath(name));
  return {bytes.begin(), bytes.end()};
}

}  // namespace recorder_test
