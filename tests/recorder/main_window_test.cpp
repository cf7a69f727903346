// The recorder's main window in this process: the controls it builds, the hold-to-record
// key, the slider's timer, the owner-drawn buttons' pixels, the key-state test command
// and the single-instance rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "board/trace.h"
#include "main_window.h"
#include "recorder_fixture.h"
#include "resource.h"
#include "shared_state.h"
#include "support/run_program.h"

namespace recorder_test {
namespace {

namespace fs = std::filesystem;

class MainWindow : public RecorderTest {
 protected:
  MainWindow() { scripted_ = true; }
  bool Recorded(int n) const { return fs::exists(dir_ / "fs" / ("Record" + std::to_string(n) + ".wav")); }
  int Listed() const { return static_cast<int>(SendMessageW(g_hFileList, LB_GETCOUNT, 0, 0)); }
  RECT ChildRect(int id) const {
    RECT r{};
    GetWindowRect(GetDlgItem(main_, id), &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    for (POINT& p : corners) ScreenToClient(main_, &p);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
};

std::string Pointer(HWND hwnd) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(hwnd));
  return buf;
}
std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

TEST_F(MainWindow, ControlsInTheirPlaces) {
  // Another window colour first: the recorder makes it white for the whole system.
  INT element = COLOR_WINDOW;
  COLORREF grey = RGB(0x40, 0x40, 0x40);
  ASSERT_TRUE(SetSysColors(1, &element, &grey));
  StartMainWindow();
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);

  ASSERT_NE(g_hCommandBar, nullptr);
  EXPECT_EQ(GetDlgItem(main_, IDC_COMMANDBAR), g_hCommandBar);
  int h = CommandBar_Height(g_hCommandBar);
  RECT client;
  GetClientRect(main_, &client);
  int row = GetSystemMetrics(SM_CYSCREEN) - 2 * (h + 1);
  const DWORD owner = WS_CHILD | BS_OWNERDRAW;
  struct Control {
    int id;
    const char* cls;
    const char* text;
    DWORD style;  // apart from WS_VISIBLE and, for the live buttons, WS_DISABLED (the transport's)
    int x, y, cx, cy;
  } controls[] = {
      {IDC_FILELIST, "listbox", "",
       WS_CHILD | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | LBS_DISABLENOSCROLL, 0, h, client.right,
       client.bottom - h - 25},
      {IDC_RECORD, "BUTTON", "OwnerDraw", owner, 0, row, 22, 22},
      {IDC_STOP, "BUTTON", "OwnerDraw", owner, 22, row, 22, 22},
      {IDC_PLAY, "BUTTON", "OwnerDrawx", owner, 43, row, 22, 22},
      {IDC_SKIP_START, "BUTTON", "OwnerDraw", owner, 173, row, 22, 22},
      {IDC_SKIP_END, "BUTTON", "OwnerDraw", owner, 195, row, 22, 22},
      {IDC_VOLUME, "BUTTON", "OwnerDraw", owner, 217, row, 22, 22},
      {IDC_RECORD_OFF, "BUTTON", "OwnerDraw", owner | WS_DISABLED, 0, row, 22, 22},
      {IDC_STOP_OFF, "BUTTON", "OwnerDraw", owner | WS_DISABLED, 22, row, 22, 22},
      {IDC_PLAY_OFF, "BUTTON", "OwnerDrawx", owner | WS_DISABLED, 43, row, 22, 22},
      {IDC_SKIP_START_OFF, "BUTTON", "OwnerDraw", owner | WS_DISABLED, 173, row, 22, 22},
      {IDC_SKIP_END_OFF, "BUTTON", "OwnerDraw", owner | WS_DISABLED, 195, row, 22, 22},
      {IDC_PAUSE, "BUTTON", "OwnerDraw", owner, 22, row, 22, 22},
      {IDC_POSITION, "msctls_trackbar32", "TrackBar", WS_CHILD | WS_CLIPSIBLINGS | TBS_AUTOTICKS | TBS_FIXEDLENGTH, 63,
       row, 110, 22},
  };
  // Created in the order of the table, after the command bar: the window core's trace
  // names each child's class and text as it is created, and its handle.
  std::vector<std::string> created;
  std::string parent = Pointer(main_);
  for (const auto& line : board::trace::Lines("win")) {
    if (line.rfind("CreateWindowExW(", 0) != 0) continue;
    size_t close = line.rfind(") = ");
    if (close == std::string::npos || line.compare(close - parent.size(), parent.size(), parent) != 0) continue;
    HWND child = reinterpret_cast<HWND>(std::stoull(line.substr(close + 4), nullptr, 16));
    size_t first = line.find(", ") + 2, second = line.find(", ", first) + 2, third = line.find(", ", second);
    if (child == g_hCommandBar) {
      created.push_back("command bar");
      continue;
    }
    int id = -1;
    for (const auto& c : controls)
      if (GetDlgItem(main_, c.id) == child) id = c.id;
    created.push_back(std::to_string(id) + " " + line.substr(first, third - first));
  }
  std::vector<std::string> expectedCreated = {"command bar"};
  for (const auto& c : controls)
    expectedCreated.push_back(std::to_string(c.id) + " " + Quoted(c.cls) + ", " + Quoted(c.text));
  EXPECT_EQ(created, expectedCreated);

  for (const auto& c : controls) {
    SCOPED_TRACE(c.id);
    HWND hwnd = GetDlgItem(main_, c.id);
    ASSERT_NE(hwnd, nullptr);
    DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    DWORD transport = (c.style & WS_DISABLED) ? WS_VISIBLE : WS_VISIBLE | WS_DISABLED;
    EXPECT_EQ(style & ~transport, c.style);
    RECT r = ChildRect(c.id);
    EXPECT_EQ(std::vector<LONG>({r.left, r.top, r.right - r.left, r.bottom - r.top}),
              std::vector<LONG>({c.x, c.y, c.cx, c.cy}));
  }
  HWND slider = GetDlgItem(main_, IDC_POSITION);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 0);
  EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 30);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPAGESIZE, 0, 0), 1);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 0);
  EXPECT_EQ(g_hFileList, GetDlgItem(main_, IDC_FILELIST));
}

TEST_F(MainWindow, ListsTheWavFilesAlreadyThere) {
  for (const char* name : {"Record0.wav", "song.WAV", "notes.txt"})
    ASSERT_TRUE(testing_support::WriteFile((dir_ / "fs" / name).string(), std::string(44, '\0')));
  StartMainWindow();
  EXPECT_EQ(Listed(), 2);
}

// The record key: a second's hold records (after the start sound), its release stops
// and saves; any earlier release cancels the hold.
TEST_F(MainWindow, RecordKeyHoldAndRelease) {
  struct Step {
    UINT msg;  // WM_KEYDOWN or WM_KEYUP, or 0 for a click on Record
    WPARAM key;
    board::Millis after;  // board time to let pass after it
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool recording;  // at the end
    int saved;       // files saved
    DWORD msAtStop = 0;  // a recording running at the end: its length when Stop ends it (from the
                         // end of the start sound's 0.1 s)
  } cases[] = {
      {"short press does nothing", {{WM_KEYDOWN, VK_EXECUTE, 500}, {WM_KEYUP, VK_EXECUTE, 1500}}, false, 0},
      {"a second's hold records", {{WM_KEYDOWN, VK_EXECUTE, 1300}}, true, 0, 200},
      {"release stops and saves", {{WM_KEYDOWN, VK_EXECUTE, 1300}, {WM_KEYUP, VK_EXECUTE, 300}}, false, 1},
      {"another key's release cancels the hold",
       {{WM_KEYDOWN, VK_EXECUTE, 500}, {WM_KEYUP, 'A', 1500}},
       false,
       0},
      {"another key's press does not", {{WM_KEYDOWN, 'A', 0}, {WM_KEYDOWN, VK_EXECUTE, 1300}}, true, 0, 200},
      {"a repeat restarts the second",
       {{WM_KEYDOWN, VK_EXECUTE, 600}, {WM_KEYDOWN, VK_EXECUTE, 600}},
       false,
       0},
      {"release while idle does nothing", {{WM_KEYUP, VK_EXECUTE, 300}}, false, 0},
      {"the release stops a recording the button started",
       {{0, 0, 500}, {WM_KEYUP, VK_EXECUTE, 300}},
       false,
       1},
      {"a hold while recording does nothing: the recording goes on whole",
       {{0, 0, 500}, {WM_KEYDOWN, VK_EXECUTE, 1300}, {WM_KEYUP, 'A', 300}},
       true,
       0,
       2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen("");
    for (const auto& entry : fs::directory_iterator(dir_ / "fs"))
      if (entry.path().extension() == ".wav") fs::remove(entry.path());
    StartMainWindow();
    ArmWatchdog(60000);
    for (const auto& s : c.steps) {
      if (s.msg == 0)
        PostMessageW(main_, WM_COMMAND, IDC_RECORD, 0);
      else
        PostMessageW(main_, s.msg, s.key, 0);
      Pump(s.after);
    }
    EXPECT_EQ(g_bRecording, c.recording);
    EXPECT_EQ(Listed(), c.saved);
    EXPECT_EQ(Recorded(0), c.saved > 0);
    if (g_bRecording) {
      SendMessageW(main_, WM_COMMAND, IDC_STOP, 0);
      EXPECT_EQ(g_msTotal, c.msAtStop);
      EXPECT_EQ(fs::file_size(dir_ / "fs" / "Record0.wav"), 44 + g_cbData) << "the saved length";
      EXPECT_GE(g_cbData, c.msAtStop * 11025 / 1000);
    }
    DestroyWindow(main_);
    main_ = nullptr;
  }
}

TEST_F(MainWindow, SliderTimerStepsOnlyWhileRunningAndHoldsAtThirty) {
  StartMainWindow();
  HWND slider = GetDlgItem(main_, IDC_POSITION);
  struct Case {
    bool running;
    int ticks;
    int pos, ticksAfter;
  } cases[] = {
      {false, 5, 0, 5},
      {true, 5, 5, 6},
      {true, 29, 29, 30},
      {true, 30, 30, 31},
      {true, 31, 30, 32},
  };
  for (const auto& c : cases) {
    SendMessageW(slider, TBM_SETPOS, TRUE, 0);
    g_bSliderRunning = c.running;
    g_nSliderTicks = c.ticks;
    EXPECT_EQ(SendMessageW(main_, WM_TIMER, IDT_SLIDER_STEP, 0), 0);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), c.pos) << c.ticks;
    EXPECT_EQ(g_nSliderTicks, c.ticksAfter) << c.ticks;
  }
  g_bSliderRunning = false;
}

// An owner-drawn button painted into a memory canvas, read back by pixels.
class ButtonPainting : public MainWindow {
 protected:
  void SetUp() override {
    MainWindow::SetUp();
    StartMainWindow();
    screen_ = GetDC(nullptr);
    canvas_ = CreateCompatibleDC(screen_);
    // A 32-bit canvas keeps every colour exact.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 22;
    bi.bmiHeader.biHeight = -22;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(screen_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old_ = SelectObject(canvas_, bitmap_);
  }
  void TearDown() override {
    SelectObject(canvas_, old_);
    DeleteObject(bitmap_);
    DeleteDC(canvas_);
    ReleaseDC(nullptr, screen_);
    MainWindow::TearDown();
  }
  // Clears the canvas to a colour no picture has, then draws control `id`.
  void Draw(int id, UINT state) {
    RECT all = {0, 0, 22, 22};
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    FillRect(canvas_, &all, magenta);
    DeleteObject(magenta);
    DRAWITEMSTRUCT dis{};
    dis.CtlType = ODT_BUTTON;
    dis.CtlID = id;
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = state;
    dis.hwndItem = GetDlgItem(main_, id);
    dis.hDC = canvas_;
    dis.rcItem = all;
    EXPECT_EQ(SendMessageW(main_, WM_DRAWITEM, id, reinterpret_cast<LPARAM>(&dis)), 0);
  }
  COLORREF At(int x, int y) { return GetPixel(canvas_, x, y); }

  HDC screen_ = nullptr, canvas_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

COLORREF Rgb(uint32_t rgb) { return RGB(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF); }

TEST_F(ButtonPainting, EachButtonShowsItsPictureCentred) {
  // A pixel of each picture that tells it from the others, in canvas coordinates: the
  // 18 x 18 pictures sit at (2, 2), the 19 x 20 Stop picture at (1, 1).
  struct Case {
    int id;
    int x, y;
    uint32_t rgb;
  } cases[] = {
      {IDC_RECORD, 11, 11, 0xFF0000},       {IDC_STOP, 10, 11, 0x000080},
      {IDC_PLAY, 8, 10, 0x800000},          {IDC_PAUSE, 8, 10, 0x000000},
      {IDC_SKIP_START, 4, 10, 0x0000FF},    {IDC_SKIP_END, 17, 10, 0x000080},
      {IDC_VOLUME, 4, 10, 0x000000},        {IDC_RECORD_OFF, 11, 11, 0xC0C0C0},
      {IDC_STOP_OFF, 11, 11, 0xC0C0C0},     {IDC_PLAY_OFF, 8, 10, 0xC0C0C0},
      {IDC_SKIP_START_OFF, 4, 10, 0xC0C0C0}, {IDC_SKIP_END_OFF, 17, 10, 0xC0C0C0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    Draw(c.id, 0);
    EXPECT_EQ(At(c.x, c.y), Rgb(c.rgb));
    int corner = c.id == IDC_STOP ? 1 : 2;
    EXPECT_EQ(At(corner, corner), Rgb(0xFFFFFF)) << "the picture's white corner";
  }
}

TEST_F(ButtonPainting, PressedSunkenAndShiftedFocusedMarked) {
  Draw(IDC_RECORD, 0);
  COLORREF raisedCorner = At(0, 0);
  EXPECT_EQ(At(2, 2), Rgb(0xFFFFFF));

  Draw(IDC_RECORD, ODS_SELECTED);
  EXPECT_NE(At(0, 0), raisedCorner) << "a sunken edge";
  EXPECT_EQ(At(2, 2), GetSysColor(COLOR_BTNFACE)) << "the picture moved one pixel right and down";
  EXPECT_EQ(At(2, 11), GetSysColor(COLOR_BTNFACE)) << "right";
  EXPECT_EQ(At(11, 2), GetSysColor(COLOR_BTNFACE)) << "and down";
  EXPECT_EQ(At(3, 3), Rgb(0xFFFFFF));
  EXPECT_EQ(At(12, 12), Rgb(0xFF0000));

  // The focus mark lies 3 pixels inside the edge: on the picture's white rim, not inside.
  Draw(IDC_RECORD, 0);
  std::vector<COLORREF> plain;
  for (int x = 0; x < 22; ++x) plain.push_back(At(x, 3));
  COLORREF inside = At(11, 11);
  Draw(IDC_RECORD, ODS_FOCUS);
  int marked = 0;
  for (int x = 0; x < 22; ++x) marked += At(x, 3) != plain[x];
  EXPECT_GT(marked, 0);
  for (int x : {0, 1, 2, 19, 20, 21}) EXPECT_EQ(At(x, 3), plain[x]) << "outside the mark, x " << x;
  EXPECT_EQ(At(11, 11), inside);

  // Another control id is not drawn at all.
  Draw(IDC_POSITION, 0);
  EXPECT_EQ(At(11, 11), RGB(255, 0, 255));
}

TEST_F(ButtonPainting, MissingPictureLeavesFaceAndEdge) {
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.hDC = canvas_;
  dis.rcItem = {0, 0, 22, 22};
  DrawOwnerButton(&dis, 999);  // no such bitmap
  EXPECT_EQ(At(11, 11), GetSysColor(COLOR_BTNFACE));
}

// "R&ename" shows three "Test" boxes about the Enter and Up keys' states.
TEST_F(MainWindow, KeyStatesInThreeBoxes) {
  struct Case {
    const char* keys;  // script lines before the answers
    const char* enter;
    const char* up;
  } cases[] = {
      {"", "enter key 22", "VK_UP key 22"},
      {"key VK_RETURN\n", "enter key", "VK_UP key 22"},
      {"key VK_RETURN\nkey VK_RETURN\nkey VK_UP\n", "enter key 22", "VK_UP key"},
      {"key VK_RETURN down\n", "enter key 22", "VK_UP key 22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The keys go to the main window first; the boxes come up after them.
    Reopen(std::string("wait 10\n") + c.keys + "wait 100\nok\nwait 10\nok\nwait 10\nok\n");
    StartMainWindow();
    ArmWatchdog(10000);
    Pump(50);
    testing::internal::CaptureStderr();
    SendMessageW(main_, WM_COMMAND, IDM_RENAME, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, std::string("[MessageBox] Test:  realdy enter key\n[MessageBox] Test: ") + c.enter +
                       "\n[MessageBox] Test: " + c.up + "\n");
    DestroyWindow(main_);
    main_ = nullptr;
  }
}

TEST_F(MainWindow, CommandsWithoutActionAndTheEnd) {
  StartMainWindow();
  for (WPARAM id : {WPARAM{IDM_CLOSE}, WPARAM{12345}}) {
    EXPECT_EQ(SendMessageW(main_, WM_COMMAND, id, 0), 0);
    EXPECT_TRUE(IsWindow(main_));
  }
  // A second start in the same board finds this window and makes none.
  EXPECT_EQ(InitMainWindow(GetModuleHandleW(nullptr), SW_SHOW), -1);
  // Closing: the command bar goes, and the loop's end is posted.
  HWND bar = g_hCommandBar;
  SetTimer(main_, IDT_KEY_HOLD, 1000, nullptr);
  DestroyWindow(main_);
  EXPECT_FALSE(IsWindow(bar));
  MSG m;
  bool quit = false;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) quit = quit || m.message == WM_QUIT;
  EXPECT_TRUE(quit);
  main_ = nullptr;
}

}  // namespace
}  // namespace recorder_test
