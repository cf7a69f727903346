#include "recorder_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include <commctrl.h>

#include "board/input.h"
#include "board/trace.h"
#include "devices/speaker.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "transport.h"
#include "user/window_manager.h"
#include "wave_devices.h"

// The device objects that the main window defines in the program.
CWavePlayer g_player;
CWaveRecorder g_recorder;
CVolumeControl g_volume;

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

// Stand-ins for the list box and the trackbar: the messages the recorder sends them.
struct ListState {
  std::vector<std::u16string> entries;
  int selection = LB_ERR;
  int top = 0;
};
std::map<HWND, ListState>& Lists() {
  static std::map<HWND, ListState> lists;
  return lists;
}

LRESULT CALLBACK ListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListState& s = Lists()[hwnd];
  int n = static_cast<int>(s.entries.size());
  int i = static_cast<int>(wParam);
  switch (msg) {
    case LB_ADDSTRING:
      s.entries.push_back(reinterpret_cast<LPCWSTR>(lParam));
      return n;
    case LB_DELETESTRING:
      if (i < 0 || i >= n) return LB_ERR;
      s.entries.erase(s.entries.begin() + i);
      if (s.selection == i) s.selection = LB_ERR;
      else if (s.selection > i) --s.selection;
      return n - 1;
    case LB_GETCOUNT: return n;
    case LB_GETCURSEL: return s.selection;
    case LB_SETCURSEL:
      s.selection = (i >= 0 && i < n) ? i : LB_ERR;
      return s.selection;
    case LB_GETTEXTLEN: return (i >= 0 && i < n) ? static_cast<LRESULT>(s.entries[i].size()) : LB_ERR;
    case LB_GETTEXT: {
      if (i < 0 || i >= n) return LB_ERR;
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      std::memcpy(out, s.entries[i].c_str(), (s.entries[i].size() + 1) * sizeof(WCHAR));
      return static_cast<LRESULT>(s.entries[i].size());
    }
    case LB_SETTOPINDEX:
      if (i < 0 || i >= n) return LB_ERR;
      s.top = i;
      return 0;
    case LB_GETTOPINDEX: return s.top;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::map<HWND, int>& Sliders() {
  static std::map<HWND, int> sliders;
  return sliders;
}

LRESULT CALLBACK SliderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == TBM_SETPOS) {
    Sliders()[hwnd] = std::min<int>(std::max<int>(static_cast<int>(lParam), 0), 30);
    return 0;
  }
  if (msg == TBM_GETPOS) return Sliders()[hwnd];
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The main window's part in the transport: its timers.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == IDT_RECORD_TICK) {
    UpdateRecordedTime(hwnd);
    return 0;
  }
  if (msg == WM_TIMER && wParam == IDT_SLIDER_STEP) {
    if (g_bSliderRunning) {
      SendMessageW(GetDlgItem(hwnd, IDC_POSITION), TBM_SETPOS, TRUE, g_nSliderTicks);
      ++g_nSliderTicks;
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Register(LPCWSTR name, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  ASSERT_NE(RegisterClassW(&wc), 0);
}

// Everything the program starts with.
void ResetProgramState() {
  std::free(g_pAudio);
  g_pAudio = nullptr;
  g_cbCapture = g_cbData = g_nDataRate = g_msRecorded = g_msTotal = g_msPosition = 0;
  g_nDataBits = 0;
  g_bSliderRunning = false;
  g_nSliderTicks = 0;
  g_iRateSel = 1;
  g_nSampleRate = 11025;
  g_iBitsSel = 0;
  g_nBitsPerSample = 8;
  g_iChannelSel = 0;
  g_hInst = nullptr;
  g_hFileList = nullptr;
  std::memset(g_szFileName, 0, sizeof g_szFileName);
  std::memset(&g_WaveHeader, 0, sizeof g_WaveHeader);
  // The objects as static initialisation leaves them; the last board's handles are gone.
  std::memset(&g_recorder.m_caps, 0, sizeof g_recorder.m_caps);
  std::memset(&g_recorder.m_hdr, 0, sizeof g_recorder.m_hdr);
  std::memset(&g_recorder.m_wfx, 0, sizeof g_recorder.m_wfx);
  g_recorder.m_hWaveIn = nullptr;
  g_recorder.m_cbBuffer = 0;
  std::memset(&g_player.m_caps, 0, sizeof g_player.m_caps);
  std::memset(&g_player.m_hdr, 0, sizeof g_player.m_hdr);
  std::memset(&g_player.m_wfx, 0, sizeof g_player.m_wfx);
  g_player.m_hWaveOut = nullptr;
  g_player.m_bOpen = false;
  g_volume.m_dwLevel = 0;
  g_failMallocFrom = 0;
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
  board::speaker::Render();
  board::trace::SetWatcher(nullptr);
  ResetProgramState();
  BoardTest::TearDown();
}

void RecorderTest::Reopen(const std::string& script) {
  g_player.Close();
  g_recorder.Stop();
  OpenBoard(script);
  ResetProgramState();
  Boxes().clear();
  Lists().clear();
  Sliders().clear();
  mark_ = 0;
  board::trace::SetWatcher(WatchBoxes);
  board::trace::Watch("win");
  // Armed for every test: a loop that runs on past this much board time has hung.
  board::After(10 * 60 * 1000, [] {
    ADD_FAILURE() << "watchdog: still running after ten minutes of board time";
    throw testing_support::BoardStalled{};
  });

  Register(u"RecTestMain", MainProc);
  Register(u"RecTestButton", DefWindowProcW);
  Register(u"RecTestList", ListProc);
  Register(u"RecTestSlider", SliderProc);
  main_ = CreateWindowExW(0, u"RecTestMain", u"Record", WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main_, nullptr);
  ResetTransportState();
  g_hFileList = CreateWindowExW(0, u"RecTestList", u"", WS_CHILD | WS_VISIBLE, 0, 26, 480, 200, main_,
                                reinterpret_cast<HMENU>(IDC_FILELIST), nullptr, nullptr);
  const int live[] = {IDC_RECORD, IDC_STOP, IDC_PLAY, IDC_SKIP_START, IDC_SKIP_END, IDC_VOLUME};
  const int grey[] = {IDC_RECORD_OFF, IDC_STOP_OFF, IDC_PLAY_OFF, IDC_SKIP_START_OFF, IDC_SKIP_END_OFF};
  for (int id : live)
    CreateWindowExW(0, u"RecTestButton", u"OwnerDraw", WS_CHILD | WS_VISIBLE, 0, 220, 22, 22, main_,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  for (int id : grey)
    CreateWindowExW(0, u"RecTestButton", u"OwnerDraw", WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, 220, 22, 22, main_,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  CreateWindowExW(0, u"RecTestButton", u"OwnerDraw", WS_CHILD | WS_VISIBLE, 22, 220, 22, 22, main_,
                  reinterpret_cast<HMENU>(IDC_PAUSE), nullptr, nullptr);
  CreateWindowExW(0, u"RecTestSlider", u"TrackBar", WS_CHILD | WS_VISIBLE, 63, 220, 110, 22, main_,
                  reinterpret_cast<HMENU>(IDC_POSITION), nullptr, nullptr);
  InitTransportButtons(main_);
  FillFileList();
}

void RecorderTest::Pump(board::Millis ms) {
  board::Millis end = board::Now() + ms;
  for (;;) {
    MSG m{};
    bool got = false;
    board::WaitUntil([&] { return got = user::Retrieve(&m, user::MessageFilter{}, true); }, end,
                     board::WaitKind::Input);
    if (!got) break;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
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
  std::ofstream out(FilePath(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> RecorderTest::ReadFile(const std::string& name) const {
  std::ifstream in(FilePath(name), std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> WaveFile(uint32_t rate, uint16_t bits, uint32_t dataBytes, uint8_t fill) {
  std::vector<uint8_t> b;
  auto put = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
  };
  uint16_t align = bits / 8;
  tag("RIFF"), put(dataBytes + 36, 4), tag("WAVE"), tag("fmt "), put(16, 4), put(1, 2), put(1, 2), put(rate, 4),
      put(rate * align, 4), put(align, 2), put(bits, 2), tag("data"), put(dataBytes, 4);
  b.resize(b.size() + dataBytes, fill);
  return b;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

void ExpectLines(const std::vector<std::string>& expected, const std::vector<std::string>& actual, const char* file,
                 int line) {
  if (expected == actual) return;
  std::ostringstream s;
  s << "expected:\n";
  for (const auto& e : expected) s << "    " << e << "\n";
  s << "actual:\n";
  for (const auto& a : actual) s << "    " << a << "\n";
  ADD_FAILURE_AT(file, line) << s.str();
}

}  // namespace recorder_test
