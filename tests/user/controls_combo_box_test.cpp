// COMBOBOX with a drop-down list: the face, its messages, opening, choosing and
// closing by mouse and keys, the script's actions and the dropped list on the screen.
#include <gtest/gtest.h>

#include "board/input.h"
#include "controls_fixture.h"
#include "user/controls.h"
#include "user/api.h"

namespace user_test {
namespace {

using Notes = std::vector<std::pair<int, int>>;

class ComboBoxes : public ControlsTest {
 protected:
  // The recorder's sample-rate list: 200 wide, 100 high with its list, three entries.
  HWND Combo(DWORD style = 0, int y = 70, int id = 2009) {
    HWND c = Child(u"combobox", u"", WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | style,
                   {7, y, 207, y + 100}, id);
    for (const char16_t* t : {u"8000 HZ", u"11025 HZ", u"22050 HZ"}) Send(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
    Send(c, CB_SETCURSEL, 1);
    return c;
  }
  // The dropped list, when there is one.
  static HWND DroppedList() {
    for (HWND h : user::TopLevelWindows())
      if (user::ClassName(h) == u"ComboLBox") return h;
    return nullptr;
  }
  // A point on an entry of the dropped list, in the combo box's client coordinates.
  POINT OnEntry(HWND combo, int index) {
    HWND list = DroppedList();
    EXPECT_NE(list, nullptr);
    int h = ItemHeight(combo);
    POINT s{10, index * h + h / 2};
    ClientToScreen(list, &s);
    ScreenToClient(combo, &s);
    return s;
  }
  // One line of the system font: an entry's height.
  static int ItemHeight(HWND combo) {
    HDC dc = GetDC(combo);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    ReleaseDC(combo, dc);
    return static_cast<int>(tm.tmHeight);
  }
  std::u16string FaceText(HWND c) {
    WCHAR buf[32] = {};
    GetWindowTextW(c, buf, 32);
    return buf;
  }
};

TEST_F(ComboBoxes, FaceIsOneLineAndTheListTakesTheRestOfTheHeight) {
  HWND c = Combo();
  RECT face, dropped;
  GetWindowRect(c, &face);
  EXPECT_EQ(face.top, 70);
  EXPECT_LT(face.bottom - face.top, 40);
  EXPECT_GT(face.bottom - face.top, ItemHeight(c));
  Send(c, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
  EXPECT_EQ(dropped.top, 70);
  EXPECT_LE(dropped.bottom, 170);
  EXPECT_GT(dropped.bottom, 170 - ItemHeight(c));
  // The lists of the recorder's Option dialog, 50 pixels apart, do not overlap.
  HWND next = Combo(0, 120, 2010);
  RECT below;
  GetWindowRect(next, &below);
  EXPECT_GE(below.top, face.bottom);
}

TEST_F(ComboBoxes, MessagesAndTheirResults) {
  HWND c = Combo();
  WCHAR buf[32];
  struct Row {
    UINT msg;
    WPARAM w;
    const char16_t* text;
    LRESULT result;
  };
  const Row rows[] = {
      {CB_GETCOUNT, 0, nullptr, 3},
      {CB_GETCURSEL, 0, nullptr, 1},
      {CB_GETLBTEXTLEN, 2, nullptr, 8},
      {CB_GETLBTEXTLEN, 3, nullptr, CB_ERR},
      {CB_GETLBTEXT, 0, nullptr, 7},
      {CB_GETLBTEXT, 5, nullptr, CB_ERR},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"22050 hz", 2},
      {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"22050", CB_ERR},
      {CB_FINDSTRING, static_cast<WPARAM>(-1), u"22050", 2},
      {CB_INSERTSTRING, 0, u"4000 HZ", 0},
      {CB_GETCURSEL, 0, nullptr, 2},  // the selected entry moved down
      {CB_DELETESTRING, 2, nullptr, 3},
      {CB_GETCURSEL, 0, nullptr, CB_ERR},
      {CB_SETCURSEL, 1, nullptr, 1},
      {CB_SETCURSEL, 7, nullptr, CB_ERR},
      {CB_GETCURSEL, 0, nullptr, CB_ERR},  // an index that names no entry clears the selection
      {CB_ADDSTRING, 0, nullptr, CB_ERR},
      {CB_GETDROPPEDSTATE, 0, nullptr, FALSE},
      {CB_RESETCONTENT, 0, nullptr, CB_OKAY},
      {CB_GETCOUNT, 0, nullptr, 0},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    LPARAM lp = r.msg == CB_GETLBTEXT ? reinterpret_cast<LPARAM>(buf) : reinterpret_cast<LPARAM>(r.text);
    EXPECT_EQ(Send(c, r.msg, r.w, lp), r.result) << "row " << i << " message 0x" << std::hex << r.msg;
  }
  EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(ComboBoxes, ClickOpensTheListAndAClickOnAnEntryChoosesIt) {
  HWND c = Combo();
  EXPECT_EQ(FaceText(c), u"11025 HZ");
  SetFocus(parent_);
  TakeNotes();
  Click(c, 50, 5);
  EXPECT_TRUE(Send(c, CB_GETDROPPEDSTATE));
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(GetCapture(), c);
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(IsWindowVisible(list));
  EXPECT_EQ(GetActiveWindow(), parent_) << "the list does not take the activation";
  RECT face, drop;
  GetWindowRect(c, &face);
  GetWindowRect(list, &drop);
  EXPECT_EQ(drop.top, face.bottom);
  EXPECT_EQ(drop.left, face.left);
  EXPECT_EQ(drop.right, face.right);
  EXPECT_EQ(TakeNotes(), Notes({{2009, CBN_SETFOCUS}, {2009, CBN_DROPDOWN}}));

  POINT p = OnEntry(c, 2);
  Move(c, p.x, p.y);
  EXPECT_EQ(Send(c, CB_GETCURSEL), 2) << "the entry under the mouse is highlighted";
  EXPECT_TRUE(TakeNotes().empty());
  Click(c, p.x, p.y);
  EXPECT_FALSE(Send(c, CB_GETDROPPEDSTATE));
  EXPECT_EQ(DroppedList(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Send(c, CB_GETCURSEL), 2);
  EXPECT_EQ(FaceText(c), u"22050 HZ");
  EXPECT_EQ(TakeNotes(), Notes({{2009, CBN_SELENDOK}, {2009, CBN_CLOSEUP}, {2009, CBN_SELCHANGE}}));
}

TEST_F(ComboBoxes, PressOnTheFaceAndReleaseOnAnEntryChoosesIt) {
  HWND c = Combo();
  Down(c, 50, 5);
  POINT p = OnEntry(c, 0);
  Move(c, p.x, p.y);
  Up(c, p.x, p.y);
  EXPECT_FALSE(Send(c, CB_GETDROPPEDSTATE));
  EXPECT_EQ(Send(c, CB_GETCURSEL), 0);
}

TEST_F(ComboBoxes, ClickElsewhereClosesWithoutChoosing) {
  struct Case {
    const char* name;
    POINT at;  // in the combo box's client area
  };
  for (const Case& k : {Case{"outside", {300, -50}}, Case{"on the face", {50, 5}}}) {
    SCOPED_TRACE(k.name);
    HWND c = Combo();
    Click(c, 50, 5);
    POINT p = OnEntry(c, 0);
    Move(c, p.x, p.y);  // highlighted, not chosen
    TakeNotes();
    Click(c, k.at.x, k.at.y);
    EXPECT_FALSE(Send(c, CB_GETDROPPEDSTATE));
    EXPECT_EQ(DroppedList(), nullptr);
    EXPECT_EQ(Send(c, CB_GETCURSEL), 1);
    EXPECT_EQ(TakeNotes(), Notes({{2009, CBN_SELENDCANCEL}, {2009, CBN_CLOSEUP}}));
    DestroyWindow(c);
  }
}

TEST_F(ComboBoxes, KeysChangeTheSelection) {
  HWND c = Combo();
  SetFocus(c);
  TakeNotes();
  struct Case {
    WPARAM key;
    int sel;
    bool dropped;
    Notes notes;
  };
  const Case cases[] = {
      {VK_DOWN, 2, false, {{2009, CBN_SELCHANGE}}},
      {VK_DOWN, 2, false, {}},
      {VK_HOME, 0, false, {{2009, CBN_SELCHANGE}}},
      {VK_F4, 0, true, {{2009, CBN_DROPDOWN}}},
      {VK_DOWN, 1, true, {}},  // moves the highlight in the open list
      {VK_RETURN, 1, false, {{2009, CBN_SELENDOK}, {2009, CBN_CLOSEUP}, {2009, CBN_SELCHANGE}}},
      {VK_F4, 1, true, {{2009, CBN_DROPDOWN}}},
      {VK_UP, 0, true, {}},
      {VK_ESCAPE, 1, false, {{2009, CBN_SELENDCANCEL}, {2009, CBN_CLOSEUP}}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Send(c, WM_KEYDOWN, cases[i].key, 1);
    EXPECT_EQ(Send(c, CB_GETCURSEL), cases[i].sel);
    EXPECT_EQ(Send(c, CB_GETDROPPEDSTATE) != 0, cases[i].dropped);
    EXPECT_EQ(TakeNotes(), cases[i].notes);
  }
  // Alt with the down arrow opens it too; losing the focus puts it away.
  Send(c, WM_SYSKEYDOWN, VK_DOWN, 0x20000001);
  EXPECT_TRUE(Send(c, CB_GETDROPPEDSTATE));
  SetFocus(parent_);
  EXPECT_FALSE(Send(c, CB_GETDROPPEDSTATE));
  EXPECT_EQ(DroppedList(), nullptr);
}

TEST_F(ComboBoxes, SelectActionOpensAndChoosesAsAUser) {
  HWND c = Combo();
  SetFocus(parent_);
  TakeNotes();
  const user::ControlActions* a = user::ActionsOf(c);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value(c), "sel 1 \"11025 HZ\" count 3");
  EXPECT_EQ(a->findItem(c, u"22050 hz"), 2);
  EXPECT_TRUE(a->select(c, 2));
  EXPECT_EQ(a->value(c), "sel 2 \"22050 HZ\" count 3");
  EXPECT_EQ(TakeNotes(), Notes({{2009, CBN_SETFOCUS},
                                {2009, CBN_DROPDOWN},
                                {2009, CBN_SELENDOK},
                                {2009, CBN_CLOSEUP},
                                {2009, CBN_SELCHANGE}}));
  EXPECT_FALSE(a->select(c, 3));
  EnableWindow(c, FALSE);
  EXPECT_FALSE(a->select(c, 0));
  Click(c, 50, 5);
  EXPECT_FALSE(Send(c, CB_GETDROPPEDSTATE)) << "a disabled combo box does not open";
}

TEST_F(ComboBoxes, DroppedListIsDrawnOverTheWindowsBelow) {
  HWND c = Combo();
  HWND below = Combo(0, 120, 2010);
  Send(c, CB_SHOWDROPDOWN, TRUE);
  PaintAll();
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  RECT r;
  GetWindowRect(list, &r);
  int h = ItemHeight(c);
  // Entry 1 is highlighted; entry 0 is on the window colour; the face below is covered.
  EXPECT_EQ(Pixel(r.right - 30, r.top + 1 + h + h / 2), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(r.right - 30, r.top + 1 + h / 2), Sys(COLOR_WINDOW));
  RECT belowFace;
  GetWindowRect(below, &belowFace);
  ASSERT_LT(belowFace.top, r.bottom);
  // Closing uncovers it again; the face shows the arrow button.
  Send(c, CB_SHOWDROPDOWN, FALSE);
  PaintAll();
  EXPECT_EQ(Pixel(belowFace.right - 5, belowFace.top + 3), Sys(COLOR_BTNFACE));
  EXPECT_EQ(Pixel(belowFace.left + 100, belowFace.top + 3), Sys(COLOR_WINDOW));
}

TEST_F(ComboBoxes, DestroyedWhileTheListIsDown) {
  HWND alone = Combo(0, 120, 2010);
  SetFocus(parent_);
  Send(alone, CB_SHOWDROPDOWN, TRUE);  // open without the focus
  ASSERT_NE(DroppedList(), nullptr);
  DestroyWindow(alone);
  EXPECT_EQ(DroppedList(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  // With its dialog.
  HWND c = Combo();
  Click(c, 50, 5);
  ASSERT_NE(DroppedList(), nullptr);
  DestroyWindow(parent_);
  EXPECT_FALSE(IsWindow(c));
  EXPECT_EQ(DroppedList(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The same, through the board's touch screen: the list is a window of its own on top,
// and the combo box's capture brings it the press on an entry.
TEST_F(ComboBoxes, OpenAndChooseThroughTheBoardMouse) {
  HWND c = Combo();
  auto drain = [] {
    MSG m;
    for (int i = 0; i < 100 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
  };
  auto tap = [&](long x, long y) {
    EXPECT_EQ(board::input::Mouse(board::input::MouseEdge::Down, x, y), "");
    EXPECT_EQ(board::input::Mouse(board::input::MouseEdge::Up, x, y), "");
    drain();
  };
  RECT face;
  GetWindowRect(c, &face);
  TakeNotes();
  tap(face.left + 50, face.top + 5);
  HWND list = DroppedList();
  ASSERT_NE(list, nullptr);
  RECT drop;
  GetWindowRect(list, &drop);
  int h = ItemHeight(c);
  tap(drop.left + 20, drop.top + 1 + 2 * h + h / 2);
  EXPECT_EQ(DroppedList(), nullptr);
  EXPECT_EQ(Send(c, CB_GETCURSEL), 2);
  EXPECT_EQ(TakeNotes(), Notes({{2009, CBN_SETFOCUS},
                                {2009, CBN_DROPDOWN},
                                {2009, CBN_SELENDOK},
                                {2009, CBN_CLOSEUP},
                                {2009, CBN_SELCHANGE}}));
  // Open again and tap beside it: closed, nothing chosen.
  tap(face.left + 50, face.top + 5);
  tap(350, 280);
  EXPECT_EQ(DroppedList(), nullptr);
  EXPECT_EQ(Send(c, CB_GETCURSEL), 2);
}

}  // namespace
}  // namespace user_test
