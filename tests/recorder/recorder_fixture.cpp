#include "recorder_fixture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <commctrl.h>

#include "board/input.h"
#include "board/trace.h"
#include "devices/speaker.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "transport.h"
#include "user/api.h"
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
  devices::speaker::Render();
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
  mark_ = 0;
  board::trace::SetWatcher(WatchBoxes);
  board::trace::Watch("win");
  // Armed for every test: a loop that runs on past this much board time has hung.
  board::After(10 * 60 * 1000, [] {
    ADD_FAILURE() << "watchdog: still running after ten minutes of board time";
    throw testing_support::BoardStalled{};
  });

  Register(u"RecTestMain", MainProc);
  main_ = CreateWindowExW(0, u"RecTestMain", u"Record", WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main_, nullptr);
  // The controls as the main window makes them: the list, the buttons in their places
  // (twins over their live buttons, Pause over Stop) and the position slider.
  ResetTransportState();
  g_hFileList = CreateWindowExW(0, u"listbox", u"",
                                WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN |
                                    LBS_DISABLENOSCROLL,
                                0, 26, 480, 221, main_, reinterpret_cast<HMENU>(IDC_FILELIST), nullptr, nullptr);
  ASSERT_NE(g_hFileList, nullptr);
  SendMessageW(g_hFileList, LB_SETCOLUMNWIDTH, 75, 0);
  struct Button {
    int id, x;
    DWORD style;
  };
  const Button buttons[] = {
      {IDC_RECORD, 0, 0},           {IDC_STOP, 22, 0},           {IDC_PLAY, 43, 0},
      {IDC_SKIP_START, 173, 0},     {IDC_SKIP_END, 195, 0},      {IDC_VOLUME, 217, 0},
      {IDC_RECORD_OFF, 0, WS_DISABLED}, {IDC_STOP_OFF, 22, WS_DISABLED}, {IDC_PLAY_OFF, 43, WS_DISABLED},
      {IDC_SKIP_START_OFF, 173, WS_DISABLED}, {IDC_SKIP_END_OFF, 195, WS_DISABLED}, {IDC_PAUSE, 22, 0},
  };
  for (const Button& b : buttons)
    ASSERT_NE(CreateWindowExW(0, u"BUTTON", u"OwnerDraw", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW | b.style, b.x, 220, 22,
                              22, main_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(b.id)), nullptr, nullptr),
              nullptr);
  HWND slider = CreateWindowExW(0, u"msctls_trackbar32", u"TrackBar",
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBS_AUTOTICKS | TBS_FIXEDLENGTH, 63, 220, 110,
                                22, main_, reinterpret_cast<HMENU>(IDC_POSITION), nullptr, nullptr);
  ASSERT_NE(slider, nullptr);
  SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 30));
  SendMessageW(slider, TBM_SETTICFREQ, 1, 0);
  SendMessageW(slider, TBM_SETPAGESIZE, 0, 1);
  SendMessageW(slider, TBM_SETPOS, TRUE, 0);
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
