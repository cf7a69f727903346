// BUTTON: clicks by mouse and keys, the pressed state, owner drawing and the face.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/input.h"
#include "controls_fixture.h"

namespace user_test {
namespace {

using Notes = std::vector<std::pair<int, int>>;

// Adds nothing to ControlsTest; it only gives the button tests a fixture name of their own.
class Buttons : public ControlsTest {};

// One input per step of a case: a mouse press, move or release, a space key going down or up, or a
// BM_CLICK message.
enum class Step { Down, Move, Up, SpaceDown, SpaceUp, BmClick };
// x and y are client coordinates of the button and are read only by the Down, Move and Up steps;
// key and BM_CLICK steps leave them at zero.
struct Act {
  Step step;
  int x = 0, y = 0;
};

TEST_F(Buttons, PressAndReleaseInsideClicks) {
  // clicks is how many BN_CLICKED notes the parent must get, and focused is whether the button
  // must hold the focus afterwards: a mouse press or BM_CLICK gives it, while the space key, a
  // lone release and a disabled button leave it with the parent.
  struct Case {
    const char* name;
    bool enabled;
    std::vector<Act> acts;
    int clicks;
    bool focused;
  };
  const Case cases[] = {
      {"click", true, {{Step::Down, 5, 5}, {Step::Up, 5, 5}}, 1, true},
      {"released outside", true, {{Step::Down, 5, 5}, {Step::Move, 90, 5}, {Step::Up, 90, 5}}, 0, true},
      // The right and bottom edges lie outside the button (70 x 30).
      {"released on the right edge", true, {{Step::Down, 5, 5}, {Step::Up, 70, 5}}, 0, true},
      {"released on the bottom edge", true, {{Step::Down, 5, 5}, {Step::Up, 5, 30}}, 0, true},
      {"released on the last pixel inside", true, {{Step::Down, 5, 5}, {Step::Up, 69, 29}}, 1, true},
      {"dragged out and back", true, {{Step::Down, 5, 5}, {Step::Move, -3, 5}, {Step::Move, 6, 6}, {Step::Up, 6, 6}}, 1,
       true},
      {"release without press", true, {{Step::Up, 5, 5}}, 0, false},
      {"space", true, {{Step::SpaceDown}, {Step::SpaceUp}}, 1, false},
      {"space up alone", true, {{Step::SpaceUp}}, 0, false},
      {"BM_CLICK", true, {{Step::BmClick}}, 1, true},
      {"disabled click", false, {{Step::Down, 5, 5}, {Step::Up, 5, 5}}, 0, false},
      {"disabled space", false, {{Step::SpaceDown}, {Step::SpaceUp}}, 0, false},
      {"disabled BM_CLICK", false, {{Step::BmClick}}, 0, false},
  };
  // Each case builds a fresh button with the next id (101, 102, ...), so the expected notes can
  // name only that case's button.
  int id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle {10, 10, 80, 40} makes the button 70 by 30, so client x 70 or y 30 already
    // lies outside it.
    HWND b = Child(u"BUTTON", u"OK", WS_VISIBLE | BS_PUSHBUTTON | (c.enabled ? 0 : WS_DISABLED), {10, 10, 80, 40}, ++id);
    // The focus goes back to the parent first so the focus check sees only what this case's steps
    // did.
    SetFocus(parent_);
    TakeNotes();
    for (const auto& a : c.acts) {
      switch (a.step) {
        case Step::Down: Down(b, a.x, a.y); break;
        case Step::Move: Move(b, a.x, a.y); break;
        case Step::Up: Up(b, a.x, a.y); break;
        case Step::SpaceDown: Send(b, WM_KEYDOWN, VK_SPACE, 1); break;
        // The lParam sets the previous-state and transition bits with a repeat count of 1, as a
        // real key release carries.
        case Step::SpaceUp: Send(b, WM_KEYUP, VK_SPACE, 0xC0000001); break;
        case Step::BmClick: Send(b, BM_CLICK); break;
      }
    }
    // Notes(count, value) holds count copies of {id, BN_CLICKED}, so a case with zero clicks
    // expects an empty list.
    EXPECT_EQ(TakeNotes(), Notes(c.clicks, {id, BN_CLICKED}));
    EXPECT_EQ(GetFocus() == b, c.focused);
    // Whatever the steps, no button may stay drawn pushed or keep the mouse captured.
    EXPECT_EQ(Send(b, BM_GETSTATE) & BST_PUSHED, 0) << "still drawn pressed";
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(b);
  }
}

TEST_F(Buttons, StateFollowsThePressAndTheFocus) {
  HWND b = Child(u"BUTTON", u"OK", WS_VISIBLE, {10, 10, 80, 40}, 7);
  SetFocus(parent_);
  EXPECT_EQ(Send(b, BM_GETSTATE), 0);
  Down(b, 3, 3);
  // A press captures the mouse and takes the focus, so both state bits show.
  EXPECT_EQ(Send(b, BM_GETSTATE), BST_PUSHED | BST_FOCUS);
  EXPECT_EQ(GetCapture(), b);
  // Leaving with the mouse still down drops only the pushed bit; the capture stays, so moving back
  // restores it.
  Move(b, 200, 3);
  EXPECT_EQ(Send(b, BM_GETSTATE), BST_FOCUS);
  Move(b, 3, 3);
  EXPECT_EQ(Send(b, BM_GETSTATE), BST_PUSHED | BST_FOCUS);
  // Losing the focus mid-press ends the press without a click.
  SetFocus(parent_);
  EXPECT_EQ(Send(b, BM_GETSTATE), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  Up(b, 3, 3);
  EXPECT_TRUE(TakeNotes().empty());
  // BM_SETSTATE only changes the look.
  Send(b, BM_SETSTATE, TRUE);
  // The focus is with the parent here, so only the pushed bit shows.
  EXPECT_EQ(Send(b, BM_GETSTATE), BST_PUSHED);
  Send(b, BM_SETSTATE, FALSE);
  EXPECT_EQ(Send(b, BM_GETSTATE), 0);
  EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Buttons, OwnerDrawnButtonAsksItsParentWithTheItemState) {
  HWND b = Child(u"BUTTON", u"OwnerDraw", WS_VISIBLE | BS_OWNERDRAW, {20, 30, 42, 52}, 2000);
  HWND twin = Child(u"BUTTON", u"OwnerDraw", WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW, {50, 30, 72, 52}, 2012);
  SetFocus(parent_);
  PaintAll();
  struct Expected {
    UINT id, action, state;
  };
  // Compares the WM_DRAWITEM records gathered so far with the expected list in order, then clears
  // them so each step is checked alone; every rectangle is the button's 22 by 22 client.
  auto check = [&](const std::vector<Expected>& expected) {
    ASSERT_EQ(g_drawn.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const DrawItem& d = g_drawn[i];
      EXPECT_EQ(d.type, static_cast<UINT>(ODT_BUTTON));
      EXPECT_EQ(d.id, expected[i].id);
      EXPECT_EQ(d.action, expected[i].action);
      EXPECT_EQ(d.state, expected[i].state);
      EXPECT_EQ(d.item, d.id == 2000 ? b : twin);
      EXPECT_EQ(d.rect.left, 0);
      EXPECT_EQ(d.rect.top, 0);
      EXPECT_EQ(d.rect.right, 22);
      EXPECT_EQ(d.rect.bottom, 22);
      EXPECT_TRUE(d.hasDc);
    }
    g_drawn.clear();
  };
  // Siblings paint in their own order.
  std::sort(g_drawn.begin(), g_drawn.end(), [](const DrawItem& a, const DrawItem& b) { return a.id < b.id; });
  check({{2000, ODA_DRAWENTIRE, 0}, {2012, ODA_DRAWENTIRE, ODS_DISABLED}});

  Down(b, 5, 5);
  // A press draws the focus gain first, then the selected look, both for the pressed button only.
  check({{2000, ODA_FOCUS, ODS_FOCUS}, {2000, ODA_SELECT, ODS_SELECTED | ODS_FOCUS}});
  Up(b, 5, 5);
  check({{2000, ODA_SELECT, ODS_FOCUS}});
  EXPECT_EQ(TakeNotes(), Notes({{2000, BN_CLICKED}}));

  InvalidateRect(b, nullptr, TRUE);
  UpdateWindow(b);
  check({{2000, ODA_DRAWENTIRE, ODS_FOCUS}});
  SetFocus(parent_);
  // Losing the focus gives one focus-only draw with no state bits.
  check({{2000, ODA_FOCUS, 0}});
  // A hidden button draws nothing.
  ShowWindow(b, SW_HIDE);
  Send(b, BM_SETSTATE, TRUE);
  EXPECT_TRUE(g_drawn.empty());
  // The disabled twin takes no press.
  Down(twin, 5, 5);
  Up(twin, 5, 5);
  EXPECT_TRUE(g_drawn.empty());
  EXPECT_TRUE(TakeNotes().empty());
}

TEST_F(Buttons, PushButtonFaceEdgeAndFrame) {
  HWND plain = Child(u"BUTTON", u"", WS_VISIBLE | BS_PUSHBUTTON, {10, 10, 90, 40}, 1);
  HWND def = Child(u"BUTTON", u"", WS_VISIBLE | BS_DEFPUSHBUTTON, {110, 10, 190, 40}, 2);
  HWND text = Child(u"BUTTON", u"Turn on TV", WS_VISIBLE, {210, 10, 310, 40}, 3);
  PaintAll();
  EXPECT_EQ(Pixel(50, 25), Sys(COLOR_BTNFACE));
  // Only the BS_DEFPUSHBUTTON gets the frame colour at its top-left corner; the plain button's
  // corner shows its raised edge.
  EXPECT_EQ(Pixel(110, 10), Sys(COLOR_WINDOWFRAME)) << "the default button's frame";
  EXPECT_NE(Pixel(10, 10), Sys(COLOR_WINDOWFRAME));
  uint32_t raised = Pixel(10, 10);
  Down(plain, 5, 5);
  EXPECT_NE(Pixel(10, 10), raised) << "a pressed button is drawn sunken";
  Up(plain, 5, 5);
  EXPECT_EQ(Pixel(10, 10), raised);
  // The label is drawn in the middle of the face.
  int ink = 0;
  // Counts text-coloured pixels 5 pixels in from each side of the labelled button; more than 20
  // means the label was drawn.
  for (int x = 215; x < 305; ++x)
    for (int y = 15; y < 35; ++y) ink += Pixel(x, y) == Sys(COLOR_BTNTEXT);
  EXPECT_GT(ink, 20);
  (void)def;
  (void)text;
}

TEST_F(Buttons, TouchScreenTapClicksAndDisabledTwinPassesItOn) {
  // The recorder's way: a live button and its disabled twin in one place, one shown.
  HWND live = Child(u"BUTTON", u"OwnerDraw", BS_OWNERDRAW, {20, 30, 42, 52}, 2000);
  HWND twin = Child(u"BUTTON", u"OwnerDraw", WS_VISIBLE | WS_DISABLED | BS_OWNERDRAW, {20, 30, 42, 52}, 2012);
  // Goes through the board's input layer at screen point 30, 40, inside both buttons, then
  // dispatches at most 100 queued messages so the drain cannot loop forever.
  auto tap = [] {
    EXPECT_EQ(board::input::Mouse(board::input::MouseEdge::Down, 30, 40), "");
    EXPECT_EQ(board::input::Mouse(board::input::MouseEdge::Up, 30, 40), "");
    MSG m;
    for (int i = 0; i < 100 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) DispatchMessageW(&m);
  };
  TakeNotes();
  tap();
  EXPECT_TRUE(TakeNotes().empty());
  // Swapping which button shows lets the live one take the same tap, giving the click and the
  // focus.
  ShowWindow(twin, SW_HIDE);
  ShowWindow(live, SW_SHOW);
  tap();
  EXPECT_EQ(TakeNotes(), Notes({{2000, BN_CLICKED}}));
  EXPECT_EQ(GetFocus(), live);
}

}  // namespace
}  // namespace user_test
