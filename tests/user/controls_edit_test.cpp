// EDIT: typing, the selection, the limits and styles that refuse keys, the
// notifications, the script's actions and the painting.
#include <gtest/gtest.h>

#include "controls_fixture.h"
#include "user/controls.h"

namespace user_test {
namespace {

using Notes = std::vector<std::pair<int, int>>;

class Edits : public ControlsTest {
 protected:
  // Every edit gets id 1000 and the parent's default 200 by 20 box at (10, 10), so every
  // notification a test counts must carry id 1000.
  HWND Edit(DWORD style, const char16_t* text = u"", RECT r = {10, 10, 210, 30}) {
    return Child(u"Edit", text, WS_VISIBLE | WS_BORDER | style, r, 1000);
  }
  std::u16string Text(HWND e) {
    // Only up to 255 characters fit with the terminator; longer text is cut here, not in the
    // control.
    WCHAR buf[256] = {};
    GetWindowTextW(e, buf, 256);
    return buf;
  }
  std::pair<DWORD, DWORD> Sel(HWND e) {
    // Both start at 99, so a position the control never writes shows as 99 in the failed
    // comparison.
    DWORD from = 99, to = 99;
    Send(e, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  void Chars(HWND e, std::u16string_view keys) {
    // Each UTF-16 unit goes as one WM_CHAR with repeat count 1, so backspace, return, tab and
    // escape take the same path as letters.
    for (char16_t c : keys) Send(e, WM_CHAR, c, 1);
  }
};

TEST_F(Edits, TypingEditsTheTextAtTheSelection) {
  struct Case {
    const char* name;
    DWORD style;
    const char16_t* initial;
    int selFrom, selTo;
    size_t limit;  // 0: the default
    const char16_t* keys;
    const char16_t* result;
    int changes;  // EN_CHANGE notifications
    int refused;  // EN_MAXTEXT notifications
  };
  // Worked cases: "limit" types "abcde" into a 3-character limit, so a, b and c are taken (3
  // EN_CHANGE) and d and e each draw one EN_MAXTEXT (2). "digits only" keeps 4, 4 and 1 (3
  // changes), and the letter and the dash are dropped without EN_MAXTEXT. The last case has no
  // result and is judged by the width instead.
  const Case cases[] = {
      {"append", ES_AUTOHSCROLL, u"ab", 2, 2, 0, u"cd", u"abcd", 2, 0},
      {"insert at the caret", ES_AUTOHSCROLL, u"ad", 1, 1, 0, u"bc", u"abcd", 2, 0},
      {"replace the selection", ES_AUTOHSCROLL, u"a123d", 1, 4, 0, u"x", u"axd", 1, 0},
      {"backspace", ES_AUTOHSCROLL, u"abc", 3, 3, 0, u"\b\b", u"a", 2, 0},
      {"backspace at the start", ES_AUTOHSCROLL, u"abc", 0, 0, 0, u"\b", u"abc", 0, 0},
      {"backspace removes the selection", ES_AUTOHSCROLL, u"abcd", 0, 3, 0, u"\b", u"d", 1, 0},
      {"control characters are not text", ES_AUTOHSCROLL, u"a", 1, 1, 0, u"\r\t\x1b", u"a", 0, 0},
      {"digits only", ES_AUTOHSCROLL | ES_NUMBER, u"", 0, 0, 0, u"4a4-1", u"441", 3, 0},
      {"limit", ES_AUTOHSCROLL, u"", 0, 0, 3, u"abcde", u"abc", 3, 2},
      {"limit with a selection to replace", ES_AUTOHSCROLL, u"abc", 0, 3, 3, u"x", u"x", 1, 0},
      {"read-only", ES_AUTOHSCROLL | ES_READONLY, u"abc", 3, 3, 0, u"d\b", u"abc", 0, 0},
      {"no scrolling: only what fits the width", 0, u"", 0, 0, 0,
       u"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", nullptr, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = Edit(c.style, c.initial);
    // A limit of 0 means the message is not sent and the control keeps its default.
    if (c.limit) Send(e, EM_LIMITTEXT, c.limit);
    Send(e, EM_SETSEL, c.selFrom, c.selTo);
    // Drains what creation and EM_SETSEL reported, so only the typing's notifications are counted.
    TakeNotes();
    Chars(e, c.keys);
    Notes notes = TakeNotes();
    int changes = 0, updates = 0, refused = 0;
    for (auto [id, code] : notes) {
      EXPECT_EQ(id, 1000);
      // Each comparison adds 0 or 1.
      changes += code == EN_CHANGE;
      updates += code == EN_UPDATE;
      refused += code == EN_MAXTEXT;
    }
    // Every EN_CHANGE must be matched by an EN_UPDATE, whatever the style.
    EXPECT_EQ(updates, changes);
    if (c.result) {
      EXPECT_EQ(Text(e), c.result);
      EXPECT_EQ(changes, c.changes);
      EXPECT_EQ(refused, c.refused);
    } else {
      // The text stops short of the control's width, and the rest is refused.
      std::u16string t = Text(e);
      // More than 3 and fewer than all 42 W's fit in the 200-pixel field, and each W not kept must
      // be reported by exactly one EN_MAXTEXT.
      EXPECT_GT(t.size(), 3u);
      EXPECT_LT(t.size(), std::u16string_view(c.keys).size());
      EXPECT_EQ(refused, static_cast<int>(std::u16string_view(c.keys).size() - t.size()));
    }
    // The next case creates another edit with the same id and box, so this one must go first.
    DestroyWindow(e);
  }
}

TEST_F(Edits, SelectionMessagesAndKeys) {
  HWND e = Edit(ES_AUTOHSCROLL, u"hello");
  struct Case {
    int from, to;       // EM_SETSEL
    WPARAM key;         // then this key (0: none)
    std::pair<DWORD, DWORD> sel;
    const char16_t* text;
  };
  // One edit serves all cases, so the deletions carry forward. DELETE at 1 turns "hello" into
  // "hllo". DELETE at 4 is at the end and changes nothing. Deleting the selection 0..2 leaves
  // "lo".
  const Case cases[] = {
      {0, -1, 0, {0, 5}, u"hello"},
      {4, 1, 0, {1, 4}, u"hello"},       // either order
      {2, 99, 0, {2, 5}, u"hello"},      // the end stops at the text's end
      {2, 4, VK_LEFT, {2, 2}, u"hello"},  // an arrow puts the selection away at its side
      {2, 4, VK_RIGHT, {4, 4}, u"hello"},
      {2, 2, VK_RIGHT, {3, 3}, u"hello"},
      {0, 0, VK_LEFT, {0, 0}, u"hello"},
      {2, 2, VK_END, {5, 5}, u"hello"},
      {3, 3, VK_HOME, {0, 0}, u"hello"},
      {1, 1, VK_DELETE, {1, 1}, u"hllo"},
      {4, 4, VK_DELETE, {4, 4}, u"hllo"},
      {0, 2, VK_DELETE, {0, 0}, u"lo"},
  };
  SetFocus(e);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << ".." << c.to << " key " << c.key);
    // The cast lets the first case pass -1 as "to the end" in lParam while from stays a plain
    // index.
    Send(e, EM_SETSEL, static_cast<WPARAM>(c.from), c.to);
    if (c.key) Key(e, c.key);
    EXPECT_EQ(Sel(e), c.sel);
    EXPECT_EQ(Text(e), c.text);
  }
  // -1 takes the selection away and keeps the caret.
  Send(e, EM_SETSEL, 0, 2);
  // Sent as WPARAM -1, the start means "no selection"; the caret stays where the earlier selection
  // ended, at 2.
  Send(e, EM_SETSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{2, 2}));
  // With no pointers EM_GETSEL returns both positions packed, start in the low word and end in the
  // high word.
  EXPECT_EQ(Send(e, EM_GETSEL), MAKELONG(2, 2));
}

TEST_F(Edits, TextSetByTheProgramAndReadBack) {
  HWND e = Edit(ES_AUTOHSCROLL, u"start");
  EXPECT_EQ(Text(e), u"start");
  TakeNotes();
  EXPECT_TRUE(SetWindowTextW(e, u"44100"));
  // A program's text for a single-line edit reports EN_UPDATE and then EN_CHANGE, in that order.
  EXPECT_EQ(TakeNotes(), Notes({{1000, EN_UPDATE}, {1000, EN_CHANGE}}));
  EXPECT_EQ(Send(e, WM_GETTEXTLENGTH), 5);
  // Setting the text puts the caret back at the start.
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 0}));
  // The limit holds the user's typing, not the program's text.
  Send(e, EM_LIMITTEXT, 2);
  EXPECT_EQ(Send(e, EM_GETLIMITTEXT), 2);
  SetWindowTextW(e, u"12345");
  EXPECT_EQ(Text(e), u"12345");
  Send(e, EM_LIMITTEXT, 0);
  // A limit of 0 restores the largest single-line limit, 0x7FFFFFFE.
  EXPECT_EQ(Send(e, EM_GETLIMITTEXT), 0x7FFFFFFE);
  SetWindowTextW(e, nullptr);
  EXPECT_EQ(Text(e), u"");
  // A small buffer gets what fits.
  SetWindowTextW(e, u"sonvale");
  WCHAR small[4];
  // Four units hold three characters and the terminator; the return counts the characters copied,
  // without the terminator.
  EXPECT_EQ(GetWindowTextW(e, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"son");

  // A multi-line edit tells nothing of a program's text, and has a larger largest limit.
  struct Case {
    const char* what;
    DWORD style;
    Notes notes;
    DWORD largest;  // EM_LIMITTEXT with 0
  };
  const Case cases[] = {
      {"one line", ES_AUTOHSCROLL, {{1000, EN_UPDATE}, {1000, EN_CHANGE}}, 0x7FFFFFFE},
      {"several lines", ES_MULTILINE | ES_AUTOHSCROLL, {}, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HWND m = Edit(c.style, u"", {10, 40, 210, 90});
    TakeNotes();
    SetWindowTextW(m, u"line");
    EXPECT_EQ(Text(m), u"line");
    EXPECT_EQ(TakeNotes(), c.notes);
    Send(m, EM_LIMITTEXT, 0);
    EXPECT_EQ(static_cast<DWORD>(Send(m, EM_GETLIMITTEXT)), c.largest);
    DestroyWindow(m);
  }
}

TEST_F(Edits, FocusNotifiesAndClickPlacesTheCaret) {
  HWND e = Edit(ES_AUTOHSCROLL, u"abcdef");
  // The focus starts on the parent, so the first click has to produce EN_SETFOCUS.
  SetFocus(parent_);
  TakeNotes();
  // x = 1 lies left of the first character, so the caret lands at 0.
  Click(e, 1, 5);
  EXPECT_EQ(GetFocus(), e);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 0}));
  Click(e, 190, 5);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{6, 6})) << "right of the text: its end";
  // A drag selects.
  Down(e, 1, 5);
  Move(e, 190, 5);
  Up(e, 190, 5);
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 6}));
  SetFocus(parent_);
  // Clicks and the drag give one EN_SETFOCUS between them, and caret or selection moves report no
  // change.
  EXPECT_EQ(TakeNotes(), Notes({{1000, EN_SETFOCUS}, {1000, EN_KILLFOCUS}}));
  // Disabled: no focus from a click, no typing.
  EnableWindow(e, FALSE);
  Click(e, 1, 5);
  // A WM_CHAR sent straight to the disabled edit must still leave the text alone.
  Send(e, WM_CHAR, u'x', 1);
  EXPECT_NE(GetFocus(), e);
  EXPECT_EQ(Text(e), u"abcdef");
}

TEST_F(Edits, TypeActionReplacesTheTextAsTyping) {
  HWND e = Edit(ES_AUTOHSCROLL | ES_NUMBER, u"12");
  const user::ControlActions* a = user::ActionsOf(e);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->value(e), "text \"12\"");
  TakeNotes();
  // The action replaces the whole text rather than appending to "12". ES_NUMBER drops the 'x', so
  // "3x4" gives "34", and the edit gets the focus.
  EXPECT_TRUE(a->type(e, u"3x4"));
  EXPECT_EQ(Text(e), u"34");
  EXPECT_EQ(GetFocus(), e);
  Notes notes = TakeNotes();
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.front(), (std::pair<int, int>{1000, EN_SETFOCUS}));
  EXPECT_EQ(notes.back(), (std::pair<int, int>{1000, EN_CHANGE}));
  // An empty string succeeds and empties the field.
  EXPECT_TRUE(a->type(e, u""));
  EXPECT_EQ(Text(e), u"");
  Send(e, EM_SETREADONLY, TRUE);
  EXPECT_FALSE(a->type(e, u"5"));
  // Read-only is cleared so that the next refusal comes from the disabling alone.
  Send(e, EM_SETREADONLY, FALSE);
  EnableWindow(e, FALSE);
  EXPECT_FALSE(a->type(e, u"5"));
}

TEST_F(Edits, LongTextScrollsToKeepTheCaretInView) {
  // Typed to its end, the field shows the end of the text; set by the program, its start.
  HWND typed = Edit(ES_AUTOHSCROLL, u"", {10, 10, 60, 30});
  // Both fields are 50 pixels wide and hold the same 20 characters. Only the typed one has its
  // caret driven to the end.
  HWND set = Edit(ES_AUTOHSCROLL, u"0123456789abcdefghij", {10, 40, 60, 60});
  SetFocus(typed);
  Chars(typed, u"0123456789abcdefghij");
  EXPECT_EQ(Text(typed).size(), 20u);
  PaintAll();
  // Samples columns 15..34 over 11 rows centred on y; 20 and 50 are the centres of the two fields.
  auto row = [](int y) {
    std::vector<uint32_t> r;
    for (int x = 15; x < 35; ++x)  // right of where a caret at the start is drawn
      for (int dy = -5; dy <= 5; ++dy) r.push_back(Pixel(x, y + dy));
    return r;
  };
  EXPECT_NE(row(20), row(50));
  // Home brings the start back into view.
  Key(typed, VK_HOME);
  // The focus leaves the typed field. Any caret then sits at a field's start, left of the sampled
  // columns, so the two rows can match.
  SetFocus(set);
  PaintAll();
  EXPECT_EQ(row(20), row(50));
}

TEST_F(Edits, PaintsTextSelectionAndReadOnlyFace) {
  HWND e = Edit(ES_AUTOHSCROLL, u"WWWW");
  // No ES_AUTOHSCROLL here; its read-only face is checked at (100, 50), inside its box.
  HWND ro = Edit(ES_READONLY, u"", {10, 40, 210, 60});
  SetFocus(e);
  Send(e, EM_SETSEL, 0, -1);
  PaintAll();
  int highlight = 0;
  // Counts highlight pixels along row 20 from just inside the border; the four W's selected with
  // 0..-1 must cover more than 10 of them.
  for (int x = 11; x < 100; ++x) highlight += Pixel(x, 20) == Sys(COLOR_HIGHLIGHT);
  EXPECT_GT(highlight, 10);
  // x = 200 lies past the four W's, where the field shows the window colour.
  EXPECT_EQ(Pixel(200, 20), Sys(COLOR_WINDOW));
  EXPECT_EQ(Pixel(100, 50), Sys(COLOR_BTNFACE));
  // Without the focus the selection is not shown.
  SetFocus(parent_);
  PaintAll();
  highlight = 0;
  for (int x = 11; x < 100; ++x) highlight += Pixel(x, 20) == Sys(COLOR_HIGHLIGHT);
  EXPECT_EQ(highlight, 0);
  (void)ro;
}

}  // namespace
}  // namespace user_test
