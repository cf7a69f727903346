// The STATIC control: icons and texts on the screen, STM_SETICON, SS_NOTIFY.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialog_test_ids.h"
#include "user/controls.h"
#include "user/dialogs.h"

namespace user_test {
namespace {

class Statics : public DialogTest {};

// The columns of a screen area that hold a pixel of this colour: first and last, or -1.
std::pair<int, int> Columns(RECT r, uint32_t rgb) {
  int first = -1, last = -1;
  for (int x = r.left; x < r.right; ++x)
    for (int y = r.top; y < r.bottom; ++y)
      if (ScreenAt(x, y) == OnScreen(rgb)) {
        if (first < 0) first = x;
        last = x;
        break;
      }
  return {first, last};
}

constexpr uint32_t kStaticBackground = 0xC0C0C0;  // COLOR_STATIC

TEST_F(Statics, AnIconStaticShowsItsIconAtItsOwnSize) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_ABOUT), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  HWND icon = GetDlgItem(dlg, IDC_STATIC);
  ASSERT_NE(icon, nullptr);
  RECT r = ScreenRect(icon);
  // The template's 21 x 20 units give the corner; the icon gives the size.
  EXPECT_EQ(r.right - r.left, 32);
  EXPECT_EQ(r.bottom - r.top, 32);
  RECT dialogUnits{11, 17, 0, 0};
  MapDialogRect(dlg, &dialogUnits);
  POINT client{0, 0};
  ClientToScreen(dlg, &client);
  EXPECT_EQ(r.left, client.x + dialogUnits.left);
  EXPECT_EQ(r.top, client.y + dialogUnits.top);
  // The 32-pixel image with the most colours is solid blue; its first column is masked
  // out, so the background painted first shows there (inverted by the colour pixels).
  EXPECT_EQ(CountColour(RECT{r.left + 1, r.top, r.right, r.bottom}, 0x0000FF), 31 * 32);
  EXPECT_EQ(CountColour(RECT{r.left, r.top, r.left + 1, r.bottom}, OnScreen(kStaticBackground) ^ 0x0000FF), 32);

  HICON shown = reinterpret_cast<HICON>(SendMessageW(icon, STM_GETICON, 0, 0));
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(icon, STM_SETICON, 0, 0)), shown);
  UpdateWindow(dlg);
  EXPECT_EQ(CountColour(r, 0x0000FF), 0) << "no icon, only the background";
  SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(shown), 0);
  UpdateWindow(dlg);
  EXPECT_EQ(CountColour(r, 0x0000FF), 31 * 32);
}

TEST_F(Statics, ATextStaticDrawsItsTextAndRepaintsWhenItChanges) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_ABOUT), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  std::vector<HWND> controls = user::DialogControls(dlg);
  ASSERT_EQ(controls.size(), 2u);
  HWND text = controls[1];
  RECT r = ScreenRect(text);
  EXPECT_GT(CountColour(r, 0x000000), 20) << "the letters";
  const user::ControlActions* actions = user::ActionsOf(text);
  ASSERT_NE(actions, nullptr);
  EXPECT_EQ(actions->value(text), "text \"Record Version 1.0\"");
  SetWindowTextW(text, u"");
  UpdateWindow(dlg);
  EXPECT_EQ(CountColour(r, 0x000000), 0);
  EXPECT_EQ(CountColour(r, kStaticBackground), (r.right - r.left) * (r.bottom - r.top));
}

TEST_F(Statics, AlignmentAndPrefixes) {
  HWND parent = Make("parent", WS_VISIBLE, 0, {0, 0, 400, 300});
  struct Case {
    DWORD style;
    const char16_t* text;
    int firstAtMost, firstAtLeast;  // where the first dark column lies, relative to the control
  };
  const Case cases[] = {
      {SS_LEFT, u"ab", 0, 0},
      {SS_CENTER, u"ab", 100 - 2, 100 - 20},
      {SS_RIGHT, u"ab", 200 - 2, 200 - 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    HWND s = CreateWindowExW(0, u"static", reinterpret_cast<LPCWSTR>(c.text), WS_CHILD | WS_VISIBLE | c.style, 10,
                             10, 200, 20, parent, nullptr, nullptr, nullptr);
    UpdateWindow(parent);
    auto [first, last] = Columns(ScreenRect(s), 0x000000);
    ASSERT_GE(first, 0);
    EXPECT_LE(first - 10, c.firstAtMost + 3);
    EXPECT_GE(first - 10, c.firstAtLeast);
    if (c.style == SS_RIGHT) {
      EXPECT_GE(last - 10, 200 - 4);
    }
    DestroyWindow(s);
  }
  // "&&" shows one ampersand and "&x" underlines x; SS_NOPREFIX shows every ampersand.
  auto width = [&](DWORD style) {
    HWND s = CreateWindowExW(0, u"STATIC", u"&&x&y", WS_CHILD | WS_VISIBLE | style, 10, 40, 200, 20, parent, nullptr,
                             nullptr, nullptr);
    UpdateWindow(parent);
    auto [first, last] = Columns(ScreenRect(s), 0x000000);
    DestroyWindow(s);
    return last - first;
  };
  EXPECT_GT(width(SS_NOPREFIX), width(SS_LEFT) + 5);
}

TEST_F(Statics, ANotifyingStaticTellsItsParentOfAClick) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_FORM), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  g_dialog.endOnCommand = false;
  HWND label = GetDlgItem(dlg, IDC_LABEL);
  g_lines.clear();
  SendMessageW(label, WM_LBUTTONDOWN, 1, 0);
  SendMessageW(label, WM_LBUTTONUP, 0, 0);
  const std::vector<std::string> expected = {"dlg WM_COMMAND 206"};
  EXPECT_LINES(expected, Only({"WM_COMMAND"}));
  // Without SS_NOTIFY a click says nothing.
  HWND quiet = CreateWindowExW(0, u"STATIC", u"x", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, dlg,
                               reinterpret_cast<HMENU>(300), nullptr, nullptr);
  g_lines.clear();
  SendMessageW(quiet, WM_LBUTTONDOWN, 1, 0);
  EXPECT_TRUE(Only({"WM_COMMAND"}).empty());
}

}  // namespace
}  // namespace user_test
