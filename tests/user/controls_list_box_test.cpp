// LISTBOX: its messages, sorting, the multi-column layout, selection by mouse and keys,
// the script's actions and the painting of the selection.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "user/controls.h"

namespace user_test {
namespace {

using Notes = std::vector<std::pair<int, int>>;

class ListBoxes : public ControlsTest {
 protected:
  HWND List(DWORD style, RECT r = {0, 20, 400, 220}, int id = 2) { return Child(u"listbox", u"", WS_VISIBLE | style, r, id); }
  void Fill(HWND list, int n) {
    for (int i = 0; i < n; ++i) {
      std::u16string name = u"Record" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u".wav";
      Send(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
  }
  std::u16string Text(HWND list, int i) {
    WCHAR buf[64] = {};
    if (Send(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)) == LB_ERR) return u"<err>";
    return buf;
  }
};

TEST_F(ListBoxes, MessagesAndTheirResults) {
  HWND l = List(0);
  WCHAR buf[64];
  struct Row {
    UINT msg;
    WPARAM w;
    const char16_t* text;  // lParam as a text, when given
    LRESULT result;
  };
  const Row rows[] = {
      {LB_GETCOUNT, 0, nullptr, 0},
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_ADDSTRING, 0, u"Record0.wav", 0},
      {LB_ADDSTRING, 0, u"Record1.wav", 1},
      {LB_ADDSTRING, 0, u"song.WAV", 2},  // no LBS_SORT: in the order added
      {LB_INSERTSTRING, 0, u"first", 0},
      {LB_INSERTSTRING, static_cast<WPARAM>(-1), u"last", 4},
      {LB_INSERTSTRING, 9, u"beyond", LB_ERR},
      {LB_ADDSTRING, 0, nullptr, LB_ERR},
      {LB_GETCOUNT, 0, nullptr, 5},
      {LB_SETCURSEL, 2, nullptr, 2},
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_SETCURSEL, 7, nullptr, LB_ERR},
      {LB_GETCURSEL, 0, nullptr, 2},  // a bad index leaves the selection
      {LB_INSERTSTRING, 1, u"mid", 1},
      {LB_GETCURSEL, 0, nullptr, 3},  // the selected entry moved down
      {LB_INSERTSTRING, 3, u"at", 3},
      {LB_GETCURSEL, 0, nullptr, 4},  // an insertion at the selection pushes it down too
      {LB_DELETESTRING, 3, nullptr, 6},
      {LB_DELETESTRING, 1, nullptr, 5},
      {LB_GETCURSEL, 0, nullptr, 2},
      {LB_GETTEXTLEN, 2, nullptr, 11},
      {LB_GETTEXTLEN, 5, nullptr, LB_ERR},
      {LB_FINDSTRING, static_cast<WPARAM>(-1), u"record", 1},
      {LB_FINDSTRING, 1, u"record", 2},
      {LB_FINDSTRING, 2, u"record", 1},  // goes round
      {LB_FINDSTRING, static_cast<WPARAM>(-1), u"x", LB_ERR},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"SONG.wav", 3},
      {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"Record", LB_ERR},
      {LB_SETITEMDATA, 3, nullptr, TRUE},
      {LB_GETITEMDATA, 3, nullptr, 0x1234},
      {LB_GETITEMDATA, 9, nullptr, LB_ERR},
      {LB_DELETESTRING, 0, nullptr, 4},  // before the selection: it moves up with its entry
      {LB_GETCURSEL, 0, nullptr, 1},
      {LB_DELETESTRING, 1, nullptr, 3},  // the selected entry: nothing is selected
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_DELETESTRING, 3, nullptr, LB_ERR},
      {LB_DELETESTRING, static_cast<WPARAM>(-1), nullptr, LB_ERR},
      {LB_GETTEXT, 0, nullptr, 11},
      {LB_GETTEXT, 3, nullptr, LB_ERR},
      {LB_SETTOPINDEX, 1, nullptr, LB_OKAY},
      {LB_SETTOPINDEX, 3, nullptr, LB_ERR},
      {LB_SETCURSEL, 0, nullptr, 0},
      {LB_SETCURSEL, static_cast<WPARAM>(-1), nullptr, LB_ERR},
      {LB_GETCURSEL, 0, nullptr, LB_ERR},
      {LB_RESETCONTENT, 0, nullptr, LB_OKAY},
      {LB_GETCOUNT, 0, nullptr, 0},
      {LB_GETTEXT, 0, nullptr, LB_ERR},
  };
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& r = rows[i];
    LPARAM lp = reinterpret_cast<LPARAM>(r.text);
    if (r.msg == LB_SETITEMDATA) lp = 0x1234;
    if (r.msg == LB_GETTEXT) lp = reinterpret_cast<LPARAM>(buf);
    EXPECT_EQ(Send(l, r.msg, r.w, lp), r.result) << "row " << i << " message 0x" << std::hex << r.msg;
  }
  EXPECT_TRUE(TakeNotes().empty()) << "messages from the program notify nothing";
  // A list of several selections has no single one to set.
  const DWORD multiple[] = {LBS_MULTIPLESEL, LBS_EXTENDEDSEL};
  for (DWORD style : multiple) {
    HWND m = List(style, {0, 20, 400, 220}, 3 + static_cast<int>(style));
    Fill(m, 3);
    EXPECT_EQ(Send(m, LB_SETCURSEL, 1), LB_ERR) << "style 0x" << std::hex << style;
    EXPECT_EQ(user::ActionsOf(m)->value(m), "sel -1 \"\" count 3") << "nothing selected";
  }
}

TEST_F(ListBoxes, SortedListKeepsTextOrderWithoutRegardToCase) {
  HWND l = List(LBS_SORT);
  for (const char16_t* t : {u"b", u"C", u"a", u"B"}) Send(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ((std::vector<std::u16string>{Text(l, 0), Text(l, 1), Text(l, 2), Text(l, 3)}),
            (std::vector<std::u16string>{u"a", u"b", u"B", u"C"}));
  // An insertion goes where it is told, sorted or not.
  EXPECT_EQ(Send(l, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"z")), 0);
  EXPECT_EQ(Text(l, 0), u"z");
}

TEST_F(ListBoxes, ColumnsOfTheSetWidthFillDownThenAcross) {
  // The recorder's file list: columns of 75 pixels, a scroll bar at the bottom always.
  HWND l = List(LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | LBS_DISABLENOSCROLL, {0, 20, 400, 220});
  Send(l, LB_SETCOLUMNWIDTH, 75);
  int h = static_cast<int>(Send(l, LB_GETITEMHEIGHT));
  ASSERT_GT(h, 8);
  int rows = (200 - GetSystemMetrics(SM_CYHSCROLL)) / h;
  Fill(l, rows * 7 + 2);  // eight columns; five fit whole in 400 pixels
  struct Case {
    int index;
    RECT rect;
  };
  const Case cases[] = {
      {0, {0, 0, 75, h}},
      {1, {0, h, 75, 2 * h}},
      {rows - 1, {0, (rows - 1) * h, 75, rows * h}},
      {rows, {75, 0, 150, h}},
      {2 * rows + 1, {150, h, 225, 2 * h}},
  };
  for (const auto& c : cases) {
    RECT r{};
    ASSERT_EQ(Send(l, LB_GETITEMRECT, c.index, reinterpret_cast<LPARAM>(&r)), 1);
    EXPECT_TRUE(EqualRect(&r, &c.rect)) << "entry " << c.index << ": " << r.left << "," << r.top << "," << r.right << ","
                                        << r.bottom;
  }
  // Scrolling moves whole columns, and no further than the last column needs.
  Send(l, LB_SETTOPINDEX, rows + 2);
  EXPECT_EQ(Send(l, LB_GETTOPINDEX), rows);
  RECT r{};
  Send(l, LB_GETITEMRECT, rows, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 0);
  Send(l, LB_SETTOPINDEX, rows * 7 + 1);
  EXPECT_EQ(Send(l, LB_GETTOPINDEX), rows * 3) << "columns 3 to 7 fill the view";
  // A click on the bar's left arrow scrolls back one column.
  Click(l, 3, 200 - 3);
  EXPECT_EQ(Send(l, LB_GETTOPINDEX), rows * 2);
  // With everything in view there is nothing to scroll.
  Send(l, LB_RESETCONTENT);
  Fill(l, 3);
  Send(l, LB_SETTOPINDEX, 2);
  EXPECT_EQ(Send(l, LB_GETTOPINDEX), 0);
}

TEST_F(ListBoxes, WithoutNoIntegralHeightTheListShowsWholeEntries) {
  HWND l = List(0, {0, 0, 100, 100});
  int h = static_cast<int>(Send(l, LB_GETITEMHEIGHT));
  RECT c;
  GetClientRect(l, &c);
  EXPECT_EQ(c.bottom % h, 0);
  EXPECT_GT(c.bottom, 100 - h);
  HWND exact = List(LBS_NOINTEGRALHEIGHT, {0, 0, 100, 100}, 3);
  GetClientRect(exact, &c);
  EXPECT_EQ(c.bottom, 100);
}

TEST_F(ListBoxes, MouseSelectsAndNotifiesOnlyWithNotifyStyle) {
  HWND quiet = List(0, {0, 0, 200, 100}, 2);
  HWND notifying = List(LBS_NOTIFY, {200, 0, 400, 100}, 3);
  Fill(quiet, 3);
  Fill(notifying, 3);
  int h = static_cast<int>(Send(quiet, LB_GETITEMHEIGHT));
  TakeNotes();

  Click(quiet, 10, h + 2);
  EXPECT_EQ(Send(quiet, LB_GETCURSEL), 1);
  EXPECT_EQ(GetFocus(), quiet);
  EXPECT_TRUE(TakeNotes().empty());

  Click(notifying, 10, 2 * h + 2);
  EXPECT_EQ(Send(notifying, LB_GETCURSEL), 2);
  EXPECT_EQ(TakeNotes(), Notes({{3, LBN_SETFOCUS}, {3, LBN_SELCHANGE}}));
  EXPECT_EQ(GetCapture(), nullptr);
  // The same entry again changes nothing; below the last entry nothing is hit.
  Click(notifying, 10, 2 * h + 2);
  Click(notifying, 10, 3 * h + 2);
  EXPECT_EQ(Send(notifying, LB_GETCURSEL), 2);
  EXPECT_TRUE(TakeNotes().empty());
  // A drag ends on the entry let go over.
  Down(notifying, 10, 2);
  Move(notifying, 10, h + 2);
  Up(notifying, 10, h + 2);
  EXPECT_EQ(Send(notifying, LB_GETCURSEL), 1);
  EXPECT_EQ(TakeNotes(), Notes({{3, LBN_SELCHANGE}}));
  Send(notifying, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(10, 2));
  Up(notifying, 10, 2);
  EXPECT_EQ(TakeNotes(), Notes({{3, LBN_DBLCLK}, {3, LBN_SELCHANGE}}));
  // A press that loses the focus gives the mouse back.
  Down(notifying, 10, 2);
  EXPECT_EQ(GetCapture(), notifying);
  SetFocus(quiet);
  EXPECT_EQ(GetCapture(), nullptr);
  Up(notifying, 10, 2);
  TakeNotes();
  // Disabled: no selection by the mouse.
  EnableWindow(notifying, FALSE);
  Click(notifying, 10, 2 * h + 2);
  EXPECT_EQ(Send(notifying, LB_GETCURSEL), 0);
}

TEST_F(ListBoxes, KeysMoveTheSelectionAndScrollItIntoView) {
  HWND l = List(LBS_NOTIFY | LBS_MULTICOLUMN | LBS_NOINTEGRALHEIGHT, {0, 0, 150, 100});
  Send(l, LB_SETCOLUMNWIDTH, 75);
  int rows = static_cast<int>(Send(l, LB_GETITEMHEIGHT));
  rows = (100 - GetSystemMetrics(SM_CYHSCROLL)) / rows;
  Fill(l, rows * 4);  // four columns, two in view
  int last = rows * 4 - 1;
  struct Case {
    int from;
    WPARAM key;
    int to;
    int top;
  };
  const Case cases[] = {
      {-1, VK_DOWN, 0, 0},
      {0, VK_DOWN, 1, 0},
      {1, VK_UP, 0, 0},
      {0, VK_UP, 0, 0},
      {0, VK_RIGHT, rows, 0},
      {rows, VK_RIGHT, 2 * rows, rows},  // the third column scrolls into view
      {2 * rows, VK_LEFT, rows, rows},
      {rows, VK_LEFT, 0, 0},
      {3, VK_END, last, 2 * rows},
      {last, VK_RIGHT, last, 2 * rows},
      {last, VK_HOME, 0, 0},
  };
  SetFocus(l);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
    Send(l, LB_SETCURSEL, static_cast<WPARAM>(c.from));
    Send(l, LB_SETTOPINDEX, c.from < 0 ? 0 : c.from);
    TakeNotes();
    Key(l, c.key);
    EXPECT_EQ(Send(l, LB_GETCURSEL), c.to);
    EXPECT_EQ(Send(l, LB_GETTOPINDEX), c.top);
    EXPECT_EQ(TakeNotes(), c.to == c.from ? Notes{} : Notes({{2, LBN_SELCHANGE}}));
  }
}

TEST_F(ListBoxes, ScriptActionsReadFindAndChoose) {
  HWND l = List(LBS_NOTIFY);
  Fill(l, 3);
  const user::ControlActions* a = user::ActionsOf(l);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value(l), "sel -1 \"\" count 3");
  EXPECT_EQ(a->findItem(l, u"record2.WAV"), 2);
  EXPECT_EQ(a->findItem(l, u"Record"), -1);
  TakeNotes();
  EXPECT_TRUE(a->select(l, 1));
  EXPECT_EQ(a->value(l), "sel 1 \"Record1.wav\" count 3");
  EXPECT_EQ(TakeNotes(), Notes({{2, LBN_SETFOCUS}, {2, LBN_SELCHANGE}}));
  EXPECT_FALSE(a->select(l, 3));
  EnableWindow(l, FALSE);
  EXPECT_FALSE(a->select(l, 0));
}

TEST_F(ListBoxes, SelectedEntryIsPaintedInHighlightColours) {
  HWND l = List(LBS_NOINTEGRALHEIGHT, {0, 20, 200, 120});
  Fill(l, 3);
  Send(l, LB_SETCURSEL, 1);
  PaintAll();
  int h = static_cast<int>(Send(l, LB_GETITEMHEIGHT));
  EXPECT_EQ(Pixel(190, 20 + h + h / 2), Sys(COLOR_HIGHLIGHT));
  EXPECT_EQ(Pixel(190, 20 + h / 2), Sys(COLOR_WINDOW));
  EXPECT_EQ(Pixel(190, 20 + 3 * h + 2), Sys(COLOR_WINDOW));
  // Some of the first entry's text is drawn in the window text colour.
  int ink = 0;
  for (int x = 0; x < 100; ++x)
    for (int y = 20; y < 20 + h; ++y) ink += Pixel(x, y) == Sys(COLOR_WINDOWTEXT);
  EXPECT_GT(ink, 10);
}

}  // namespace
}  // namespace user_test
