// The trackbar: its messages, what keys, clicks and drags tell the parent, the vertical
// form, its painting and its script actions.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "board/screen.h"
#include "message_log.h"
#include "user/controls.h"
#include "user/api.h"

namespace user_test {
namespace {

// What the parent heard: "H LINEDOWN 0 @6": direction, code, the high word, and the
// position TBM_GETPOS gave while the parent handled it (as the programs read it).
std::vector<std::string> g_scrolls;

// Names the trackbar notification codes 0 to 8 in commctrl order, TB_LINEUP to TB_ENDTRACK; any
// other code is printed as its number.
std::string CodeName(int code) {
  static const char* const kNames[] = {"LINEUP",     "LINEDOWN", "PAGEUP", "PAGEDOWN", "THUMBPOSITION",
                                       "THUMBTRACK", "TOP",      "BOTTOM", "ENDTRACK"};
  return code >= 0 && code <= 8 ? kNames[code] : std::to_string(code);
}

// This parent procedure logs each scroll notification. It asks the trackbar in lParam for
// TBM_GETPOS while handling it, so each line shows whether the position had already changed when
// the parent heard.
LRESULT CALLBACK TrackbarParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
    HWND tb = reinterpret_cast<HWND>(lParam);
    LRESULT pos = SendMessageW(tb, TBM_GETPOS, 0, 0);
    g_scrolls.push_back(std::string(msg == WM_HSCROLL ? "H " : "V ") + CodeName(LOWORD(wParam)) + " " +
                        std::to_string(HIWORD(wParam)) + " @" + std::to_string(pos));
    // The notification is handled here and never reaches DefWindowProcW.
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A colour as the screen holds it (the default screen is RGB565).
class Trackbar : public UserTest {
 protected:
  // Every test gets an empty g_scrolls and a visible 400 x 300 "TbParent" window at the origin to
  // parent its trackbars.
  void SetUp() override {
    UserTest::SetUp();
    g_scrolls.clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = TrackbarParentProc;
    wc.lpszClassName = u"TbParent";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    ASSERT_NE(RegisterClassW(&wc), 0);
    parent_ = CreateWindowExW(0, u"TbParent", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent_, nullptr);
  }

  // Creates a child trackbar with control ID 300. The rectangle gives its place and size, by
  // default 110 x 22 at (10,10).
  HWND MakeTrackbar(DWORD style, RECT r = {10, 10, 120, 32}) {
    return CreateWindowExW(0, TRACKBAR_CLASS, u"TrackBar", WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, parent_, reinterpret_cast<HMENU>(300), nullptr, nullptr);
  }
  // The range is set first, so the position that follows is clamped to the new range; TRUE asks
  // for a redraw.
  static void SetUpRange(HWND tb, int min, int max, int page, int pos) {
    SendMessageW(tb, TBM_SETRANGE, TRUE, MAKELONG(min, max));
    SendMessageW(tb, TBM_SETPAGESIZE, 0, page);
    SendMessageW(tb, TBM_SETPOS, TRUE, pos);
  }
  static LRESULT Pos(HWND tb) { return SendMessageW(tb, TBM_GETPOS, 0, 0); }
  // Sends key down and then key up: a key that moves sends its code on the down and TB_ENDTRACK on
  // the release.
  static void Key(HWND tb, WPARAM vk) {
    SendMessageW(tb, WM_KEYDOWN, vk, 0);
    SendMessageW(tb, WM_KEYUP, vk, 0);
  }
  // x and y are in the trackbar's client coordinates.
  static void Mouse(HWND tb, UINT msg, int x, int y) { SendMessageW(tb, msg, 0, MAKELPARAM(x, y)); }

  HWND parent_ = nullptr;
};

TEST_F(Trackbar, MessagesKeepRangePositionAndSizes) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS | TBS_FIXEDLENGTH);
  ASSERT_NE(tb, nullptr);
  // The steps run in order, and each one depends on the state the earlier ones left. The default
  // page is a fifth of the range: 0..100 gives 20 and 0..30 gives 6. Setting the page size to -1
  // returns the old 4 and restores the default. Position 12 is pulled to 10 when the maximum drops
  // and to 6 when the range narrows. A minimum of 50 leaves the maximum at 6, and upside-down
  // ranges are stored as given.
  struct Step {
    const char* what;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
  } const steps[] = {
      {"default minimum", TBM_GETRANGEMIN, 0, 0, 0},
      {"default maximum", TBM_GETRANGEMAX, 0, 0, 100},
      {"default position", TBM_GETPOS, 0, 0, 0},
      {"default page: a fifth of the range", TBM_GETPAGESIZE, 0, 0, 20},
      {"default line", TBM_GETLINESIZE, 0, 0, 1},
      {"set range 0..30", TBM_SETRANGE, TRUE, MAKELONG(0, 30), 0},
      {"maximum", TBM_GETRANGEMAX, 0, 0, 30},
      {"page follows the range until set", TBM_GETPAGESIZE, 0, 0, 6},
      {"page size set", TBM_SETPAGESIZE, 0, 4, 6},
      {"page size -1 gives the old one", TBM_SETPAGESIZE, 0, -1, 4},
      {"-1: the default again, a fifth of the range", TBM_GETPAGESIZE, 0, 0, 6},
      {"position past the maximum", TBM_SETPOS, TRUE, 45, 0},
      {"held at the maximum", TBM_GETPOS, 0, 0, 30},
      {"position below the minimum", TBM_SETPOS, TRUE, -3, 0},
      {"held at the minimum", TBM_GETPOS, 0, 0, 0},
      {"set position", TBM_SETPOS, FALSE, 12, 0},
      {"position kept", TBM_GETPOS, 0, 0, 12},
      {"maximum lowered under it", TBM_SETRANGEMAX, TRUE, 10, 0},
      {"position follows the maximum", TBM_GETPOS, 0, 0, 10},
      {"minimum raised over it", TBM_SETRANGEMIN, TRUE, 4, 0},
      {"new minimum", TBM_GETRANGEMIN, 0, 0, 4},
      {"page size gives the old one", TBM_SETPAGESIZE, 0, 1, 1},
      {"page size", TBM_GETPAGESIZE, 0, 0, 1},
      {"line size gives the old one", TBM_SETLINESIZE, 0, 3, 1},
      {"line size", TBM_GETLINESIZE, 0, 0, 3},
      {"range narrowed under the position", TBM_SETRANGE, FALSE, MAKELONG(0, 6), 0},
      {"position follows the range", TBM_GETPOS, 0, 0, 6},
      {"thumb length", TBM_SETTHUMBLENGTH, 8, 0, 0},
      {"thumb length kept", TBM_GETTHUMBLENGTH, 0, 0, 8},
      {"minimum over the maximum", TBM_SETRANGEMIN, TRUE, 50, 0},
      {"the maximum kept under it", TBM_GETRANGEMAX, 0, 0, 6},
      {"position at the maximum", TBM_GETPOS, 0, 0, 6},
      {"a range upside down", TBM_SETRANGE, TRUE, MAKELONG(10, 0), 0},
      {"its minimum as given", TBM_GETRANGEMIN, 0, 0, 10},
      {"its maximum as given", TBM_GETRANGEMAX, 0, 0, 0},
      {"a maximum below the minimum", TBM_SETRANGEMAX, TRUE, -1, 0},
      {"kept as given", TBM_GETRANGEMAX, 0, 0, -1},
  };
  // Each message's return value is checked against the table, with the step's text shown on
  // failure.
  for (const auto& s : steps) EXPECT_EQ(SendMessageW(tb, s.msg, s.wParam, s.lParam), s.result) << s.what;
  EXPECT_TRUE(g_scrolls.empty()) << "messages from the program notify nothing";
}

TEST_F(Trackbar, KeysStepAndEndWithEndTrackOnRelease) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS);
  // The range is 0..10 with a page of 3 and a position of 5, so one page from 5 lands on 8.
  SetUpRange(tb, 0, 10, 3, 5);
  // Each key starts from the previous position. VK_DOWN and VK_UP step like right and left.
  // VK_NEXT goes 5 to 8, then 8 to 10, since 11 is clamped. VK_RIGHT at 10 and VK_LEFT at 0 still
  // notify though the position stays. VK_HOME and VK_END give TB_TOP and TB_BOTTOM.
  struct Case {
    WPARAM vk;
    const char* heard;
    LRESULT pos;
  } const cases[] = {
      {VK_RIGHT, "H LINEDOWN 0 @6", 6}, {VK_DOWN, "H LINEDOWN 0 @7", 7}, {VK_LEFT, "H LINEUP 0 @6", 6},
      {VK_UP, "H LINEUP 0 @5", 5},      {VK_NEXT, "H PAGEDOWN 0 @8", 8}, {VK_NEXT, "H PAGEDOWN 0 @10", 10},
      {VK_RIGHT, "H LINEDOWN 0 @10", 10}, {VK_PRIOR, "H PAGEUP 0 @7", 7}, {VK_HOME, "H TOP 0 @0", 0},
      {VK_LEFT, "H LINEUP 0 @0", 0},    {VK_END, "H BOTTOM 0 @10", 10},
  };
  for (const auto& c : cases) {
    g_scrolls.clear();
    Key(tb, c.vk);
    // Both lines already show the new position, so the trackbar moves before it tells the parent.
    EXPECT_LINES((std::vector<std::string>{c.heard, "H ENDTRACK 0 @" + std::to_string(c.pos)}), g_scrolls);
    EXPECT_EQ(Pos(tb), c.pos);
  }
  g_scrolls.clear();
  Key(tb, 'A');
  EXPECT_LINES(std::vector<std::string>{}, g_scrolls);  // other keys say nothing
  EXPECT_EQ(SendMessageW(tb, WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS) << "a dialog leaves it the arrows";
}

TEST_F(Trackbar, ClickBesideTheThumbMovesAPageTowardIt) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS);  // 110 x 22
  SetUpRange(tb, 0, 10, 3, 5);
  Mouse(tb, WM_LBUTTONDOWN, 105, 8);  // right of the thumb
  // The trackbar holds the capture from the press until the release.
  EXPECT_EQ(GetCapture(), tb);
  Mouse(tb, WM_LBUTTONUP, 105, 8);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), tb) << "a click takes the focus";
  Mouse(tb, WM_LBUTTONDOWN, 2, 8);  // left of it
  Mouse(tb, WM_LBUTTONUP, 2, 8);
  // From 5, the click on the right goes a page down to 8, and the click on the left then goes a
  // page up to 5; each button release adds TB_ENDTRACK.
  EXPECT_LINES((std::vector<std::string>{"H PAGEDOWN 0 @8", "H ENDTRACK 0 @8", "H PAGEUP 0 @5", "H ENDTRACK 0 @5"}),
               g_scrolls);
}

TEST_F(Trackbar, DragTracksThePositionThenGivesItOnRelease) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS);  // 110 x 22, the thumb at the left end for 0
  SetUpRange(tb, 0, 10, 3, 0);
  // x 7 lies on the thumb, which sits at the left end for position 0.
  Mouse(tb, WM_LBUTTONDOWN, 7, 8);
  EXPECT_TRUE(g_scrolls.empty()) << "pressing the thumb moves nothing";
  EXPECT_EQ(GetCapture(), tb);
  Mouse(tb, WM_MOUSEMOVE, 55, 8);   // the middle of the channel
  Mouse(tb, WM_MOUSEMOVE, 56, 8);   // too little for another position
  Mouse(tb, WM_MOUSEMOVE, 61, 8);   // between 5 (55) and 6 (64), nearer 6
  Mouse(tb, WM_MOUSEMOVE, 400, 30);  // far past the end, outside the control
  Mouse(tb, WM_LBUTTONUP, 400, 30);
  // For THUMBTRACK and THUMBPOSITION the high word carries the position. The move to 56 sends
  // nothing, since the position stayed 5. The point at 400 clamps to 10 even though it is outside
  // the control, and the release sends THUMBPOSITION and then ENDTRACK.
  EXPECT_LINES((std::vector<std::string>{"H THUMBTRACK 5 @5", "H THUMBTRACK 6 @6", "H THUMBTRACK 10 @10",
                                         "H THUMBPOSITION 10 @10", "H ENDTRACK 0 @10"}),
               g_scrolls);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Trackbar, VerticalHasItsMinimumAtTheTopAndScrollsVertically) {
  HWND tb = MakeTrackbar(TBS_VERT | TBS_LEFT | TBS_AUTOTICKS, {20, 20, 56, 124});  // 36 x 104
  // The range is 0..5 with a page of 1: VK_DOWN goes to 1, and the click below the thumb goes a
  // page down to 2.
  SetUpRange(tb, 0, 5, 1, 0);
  Key(tb, VK_DOWN);
  Mouse(tb, WM_LBUTTONDOWN, 18, 100);  // below the thumb
  Mouse(tb, WM_LBUTTONUP, 18, 100);
  // The thumb, now at 2, dragged up to the top.
  UpdateWindow(parent_);
  int thumbY = -1;
  // The trackbar sits at (20,20) on the screen, so its column 30 is screen x 50; the scan stops at
  // the first dark row.
  for (int y = 0; y < 104 && thumbY < 0; ++y)
    if (board::TheScreen().GetPixel(20 + 30, 20 + y) == OnScreen(0x000000)) thumbY = y;  // the thumb's dark bottom edge
  ASSERT_GT(thumbY, 0);
  // A point 3 pixels above that edge is inside the thumb, so the press grabs it, and dragging to y
  // -50 clamps to the minimum at the top.
  Mouse(tb, WM_LBUTTONDOWN, 18, thumbY - 3);
  Mouse(tb, WM_MOUSEMOVE, 18, -50);
  Mouse(tb, WM_LBUTTONUP, 18, -50);
  // The vertical form sends WM_VSCROLL with the same codes; the THUMBTRACK high word is 0 because
  // the position is 0.
  EXPECT_LINES((std::vector<std::string>{"V LINEDOWN 0 @1", "V ENDTRACK 0 @1", "V PAGEDOWN 0 @2", "V ENDTRACK 0 @2",
                                         "V THUMBTRACK 0 @0", "V THUMBPOSITION 0 @0", "V ENDTRACK 0 @0"}),
               g_scrolls);
}

TEST_F(Trackbar, PaintShowsTheThumbWhereThePositionIsAndTheTicksTheStyleAsks) {
  struct Case {
    const char* what;
    DWORD style;
    int pos;
    int thumbFrom, thumbTo;  // the thumb's right edge lies in [from, to) of the 110-pixel control
    int ticksAbove, ticksBelow;
  } const cases[] = {
      {"auto ticks below, at the minimum", TBS_AUTOTICKS, 0, 7, 15, 0, 11},
      {"auto ticks below, in the middle", TBS_AUTOTICKS, 5, 55, 63, 0, 11},
      {"auto ticks below, at the maximum", TBS_AUTOTICKS, 10, 100, 109, 0, 11},
      {"ticks at the ends only", 0, 10, 100, 109, 0, 2},
      {"ticks above", TBS_TOP | TBS_AUTOTICKS, 0, 7, 15, 11, 0},
      {"both sides, no ticks (the player's look)", TBS_BOTH | TBS_NOTICKS, 0, 7, 15, 0, 0},
      {"both sides", TBS_BOTH | TBS_AUTOTICKS, 0, 7, 15, 11, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh 110 x 30 control, so its middle row is 15.
    HWND tb = MakeTrackbar(c.style, {10, 10, 120, 40});  // 110 x 30
    // On the range 0..10, automatic ticks give 11 marks, one per value; without TBS_AUTOTICKS
    // there are only the 2 end marks.
    SetUpRange(tb, 0, 10, 1, c.pos);
    UpdateWindow(parent_);
    auto& screen = board::TheScreen();
    // The thumb's right edge: the dark column in the middle row; the thumb's rows: that
    // column's dark run.
    const uint32_t dark = OnScreen(0x000000);
    int edge = -1;
    // Scans the middle row from the left for the first dark pixel.
    for (int x = 0; x < 110 && edge < 0; ++x)
      if (screen.GetPixel(10 + x, 10 + 15) == dark) edge = x;
    EXPECT_GE(edge, c.thumbFrom);
    EXPECT_LT(edge, c.thumbTo);
    // Grows from the middle row up and down while the edge column stays dark, giving the thumb's
    // first and last rows.
    int top = 15, bottom = 15;
    while (top > 0 && screen.GetPixel(10 + edge, 10 + top - 1) == dark) --top;
    while (bottom < 29 && screen.GetPixel(10 + edge, 10 + bottom + 1) == dark) ++bottom;
    // Ticks: runs of dark pixels along a row just outside the thumb's rows.
    auto ticksOn = [&](int y) {
      // Rows outside the 30-pixel control count as having no ticks.
      if (y < 0 || y >= 30) return 0;
      int runs = 0;
      bool in = false;
      for (int x = 0; x < 110; ++x) {
        bool isDark = screen.GetPixel(10 + x, 10 + y) == dark;
        if (isDark && !in) ++runs;
        in = isDark;
      }
      return runs;
    };
    // Looks 3 rows beyond the thumb on each side. For example, TBS_BOTH with TBS_AUTOTICKS gives
    // 11 on both sides, and TBS_NOTICKS gives none.
    EXPECT_EQ(ticksOn(top - 3), c.ticksAbove);
    EXPECT_EQ(ticksOn(bottom + 3), c.ticksBelow);
    // Destroying the control lets the next case's control paint alone in the same place.
    DestroyWindow(tb);
  }
}

TEST_F(Trackbar, SystemColourChangeRepaintsWithTheNewColours) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS);
  UpdateWindow(parent_);
  // (11,11) is one pixel inside the trackbar at (10,10), in its face colour.
  ASSERT_EQ(board::TheScreen().GetPixel(11, 11), OnScreen(0xC0C0C0));
  INT element = COLOR_BTNFACE;
  COLORREF red = RGB(0xFF, 0, 0);
  // Changes COLOR_BTNFACE on the board to red.
  ASSERT_TRUE(SetSysColors(1, &element, &red));
  UpdateWindow(parent_);
  EXPECT_EQ(board::TheScreen().GetPixel(11, 11), OnScreen(0xC0C0C0)) << "nothing told it yet";
  SendMessageW(tb, WM_SYSCOLORCHANGE, 0, 0);  // the parent passes it on
  UpdateWindow(parent_);
  EXPECT_EQ(board::TheScreen().GetPixel(11, 11), OnScreen(0xFF0000));
}

TEST_F(Trackbar, ScriptActionsShowTheValueAndSlideAsADrag) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS);
  SetUpRange(tb, 0, 30, 1, 4);
  // The script hooks of the control; both value and slide have to be present.
  const user::ControlActions* a = user::ActionsOf(tb);
  ASSERT_TRUE(a && a->value && a->slide);
  EXPECT_EQ(a->value(tb), "pos 4 range 0..30");
  // A slide to 17 acts like a drag: THUMBTRACK, THUMBPOSITION and ENDTRACK, each sent after the
  // position has changed.
  EXPECT_TRUE(a->slide(tb, 17));
  EXPECT_EQ(a->value(tb), "pos 17 range 0..30");
  EXPECT_LINES((std::vector<std::string>{"H THUMBTRACK 17 @17", "H THUMBPOSITION 17 @17", "H ENDTRACK 0 @17"}),
               g_scrolls);
  g_scrolls.clear();
  // Values outside 0..30 and a disabled control are refused, with no notification and the position
  // kept at 17.
  EXPECT_FALSE(a->slide(tb, 31)) << "past the range";
  EXPECT_FALSE(a->slide(tb, -1));
  EnableWindow(tb, FALSE);
  EXPECT_FALSE(a->slide(tb, 3)) << "disabled";
  EXPECT_TRUE(g_scrolls.empty());
  EXPECT_EQ(Pos(tb), 17);
}

TEST_F(Trackbar, AParentThatDestroysItOnANotificationEndsTheDragCleanly) {
  HWND tb = MakeTrackbar(TBS_AUTOTICKS);
  SetUpRange(tb, 0, 10, 3, 0);
  // Static, so the lambda below can reach it without capturing anything.
  static HWND victim;
  victim = tb;
  // Swaps the parent's procedure for one that destroys the trackbar on a WM_HSCROLL; IsWindow
  // keeps any later notification from destroying it twice.
  SetWindowLongW(parent_, GWL_WNDPROC,
                 user::ProcToken([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                   if (m == WM_HSCROLL && IsWindow(victim)) DestroyWindow(victim);
                   return DefWindowProcW(h, m, w, l);
                 }));
  Mouse(tb, WM_LBUTTONDOWN, 7, 8);
  // The move to 60 sends a THUMBTRACK, so the trackbar is destroyed while it is still handling its
  // own mouse message; the checks show that it is gone and that the capture was released.
  Mouse(tb, WM_MOUSEMOVE, 60, 8);
  EXPECT_FALSE(IsWindow(tb));
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Trackbar, InitCommonControlsExChecksItsRecord) {
  // Only the exact size of INITCOMMONCONTROLSEX is accepted, whatever the class flags. A wrong
  // size or 0 fails with ERROR_INVALID_PARAMETER.
  struct Case {
    const char* what;
    DWORD size;
    DWORD classes;
    BOOL result;
  } const cases[] = {
      {"the bar classes", sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES, TRUE},
      {"all of them", sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_COOL_CLASSES, TRUE},
      {"a record of the wrong size", sizeof(INITCOMMONCONTROLSEX) + 4, ICC_BAR_CLASSES, FALSE},
      {"a size of 0", 0, ICC_BAR_CLASSES, FALSE},
  };
  for (const auto& c : cases) {
    INITCOMMONCONTROLSEX icc{c.size, c.classes};
    // The error is cleared first, so a success can be shown to leave it at 0.
    SetLastError(0);
    EXPECT_EQ(InitCommonControlsEx(&icc), c.result) << c.what;
    EXPECT_EQ(GetLastError(), c.result ? 0u : static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
  }
  EXPECT_FALSE(InitCommonControlsEx(nullptr));
  InitCommonControls();
  // The trackbar class can be created without either call.
  EXPECT_NE(MakeTrackbar(0), nullptr) << "the class is there without either call";
}

}  // namespace
}  // namespace user_test
