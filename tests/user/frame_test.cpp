// Window frames: what a point of the frame hits, what a click on its boxes does, and
// the caption and border on the screen.
#include <gtest/gtest.h>

#include "board/input.h"
#include "dialog_fixture.h"
#include "dialog_test_ids.h"
#include "user/dialogs.h"
#include "user/frame.h"

namespace user_test {
namespace {

class Frames : public DialogTest {};

POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// A frame part's centre on the screen.
POINT PartOnScreen(HWND hwnd, user::FramePart part) {
  RECT w{};
  GetWindowRect(hwnd, &w);
  user::FrameLayout f = user::LayOutFrame(static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)),
                                          static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), w.right - w.left,
                                          w.bottom - w.top);
  RECT r{};
  switch (part) {
    case user::FramePart::CloseBox: r = f.closeBox; break;
    case user::FramePart::OkBox: r = f.okBox; break;
    case user::FramePart::Caption: r = RECT{f.caption.left, f.caption.top, f.caption.left + 10, f.caption.bottom}; break;
    case user::FramePart::Border: r = RECT{0, 30, 1, 31}; break;
    case user::FramePart::Client: r = RECT{10, 40, 11, 41}; break;
  }
  POINT p = Centre(r);
  return POINT{w.left + p.x, w.top + p.y};
}

TEST_F(Frames, APointHitsItsPart) {
  HWND w = CreateWindowExW(WS_EX_CAPTIONOKBTN, u"Rec", u"T", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 50, 200, 150,
                           nullptr, nullptr, nullptr, nullptr);
  for (auto part : {user::FramePart::CloseBox, user::FramePart::OkBox, user::FramePart::Caption,
                    user::FramePart::Border, user::FramePart::Client}) {
    SCOPED_TRACE(static_cast<int>(part));
    EXPECT_EQ(user::FrameHit(w, PartOnScreen(w, part)), part);
  }
  // The boxes sit at the caption's right end, the OK box left of the close box.
  RECT r{};
  GetWindowRect(w, &r);
  EXPECT_EQ(user::FrameHit(w, POINT{r.right - 4, r.top + 10}), user::FramePart::CloseBox);
  EXPECT_LT(PartOnScreen(w, user::FramePart::OkBox).x, PartOnScreen(w, user::FramePart::CloseBox).x);
  HWND plain = Make("plain", WS_VISIBLE, 0, {0, 0, 50, 50});
  EXPECT_EQ(user::FrameHit(plain, POINT{1, 1}), user::FramePart::Client) << "no frame: all client";
}

// The click comes as a finger's does, through the input queue; what the box posts is
// taken by the same retrieval, so the dialog ends at the click, not at the next event.
TEST_F(Frames, ACaptionBoxClosesADialogWithItsAnswer) {
  struct Case {
    user::FramePart part;
    INT_PTR result;
    board::Millis endsAt;
  };
  const Case cases[] = {
      {user::FramePart::CloseBox, IDCANCEL, 20},
      {user::FramePart::OkBox, IDOK, 20},
      {user::FramePart::Caption, 99, 50},  // nothing: the fallback ends it
      {user::FramePart::Border, 99, 50},
  };
  static user::FramePart part;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    ReopenWith("");
    part = c.part;
    HWND owner = Make("owner");
    // The owner's timers click the frame of the dialog that is up, then end it for good.
    SetTimer(owner, 1, 20, [](HWND owner, UINT, UINT_PTR, DWORD) {
      KillTimer(owner, 1);
      if (HWND dlg = user::TopModalDialog()) {
        POINT at = PartOnScreen(dlg, part);
        board::input::ClickAt(at.x, at.y);
      }
    });
    SetTimer(owner, 2, 50, [](HWND, UINT, UINT_PTR, DWORD) {
      if (HWND dlg = user::TopModalDialog()) EndDialog(dlg, 99);
    });
    ArmWatchdog(1000);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), owner, RecordingDlgProc, 0), c.result);
    EXPECT_EQ(board::Now(), c.endsAt);
  }
}

TEST_F(Frames, TheCloseBoxOfAWindowClosesIt) {
  HWND w = CreateWindowExW(0, u"Rec", u"T", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 50, 200, 150, nullptr,
                           nullptr, nullptr, nullptr);
  names_[w] = "w";
  g_seen.clear();
  user::FrameClick(w, user::FramePart::CloseBox);
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_FALSE(IsWindow(w));
  const std::vector<std::string> expected = {"w WM_SYSCOMMAND", "w WM_CLOSE", "w WM_DESTROY"};
  EXPECT_LINES(expected, Lines({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
}

TEST_F(Frames, TheCaptionShowsTheTitleAndWhetherTheWindowIsActive) {
  HWND a = CreateWindowExW(0, u"Rec", u"Title", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 100, 200, 100, nullptr,
                           nullptr, nullptr, nullptr);
  UpdateWindow(a);
  const uint32_t active = GetSysColor(COLOR_ACTIVECAPTION), inactive = GetSysColor(COLOR_INACTIVECAPTION);
  auto bgr = [](COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
  EXPECT_EQ(ScreenAt(102, 103), OnScreen(bgr(active)));
  EXPECT_EQ(ScreenAt(100, 150), OnScreen(0x000000)) << "the border";
  EXPECT_EQ(ScreenAt(150, 150), OnScreen(0xFFFFFF)) << "the client's own background";
  RECT title{104, 101, 160, 121};
  EXPECT_GT(CountColour(title, 0xFFFFFF), 10) << "the title's letters";
  POINT close = PartOnScreen(a, user::FramePart::CloseBox);
  EXPECT_GT(CountColour(RECT{close.x - 4, close.y - 4, close.x + 4, close.y + 4}, 0x000000), 4) << "the cross";

  HWND b = Make("b", WS_VISIBLE, 0, {400, 300, 500, 400});
  EXPECT_EQ(GetActiveWindow(), b);
  UpdateWindow(a);
  EXPECT_EQ(ScreenAt(102, 103), OnScreen(bgr(inactive)));
  EXPECT_EQ(ScreenAt(150, 150), OnScreen(0xFFFFFF)) << "the frame alone repainted, around the client";
  const uint32_t inactiveText = bgr(GetSysColor(19));  // COLOR_INACTIVECAPTIONTEXT
  EXPECT_GT(CountColour(title, inactiveText), 10);
  SetWindowTextW(a, u"");
  UpdateWindow(a);
  EXPECT_EQ(CountColour(title, inactiveText), 0) << "no title, no letters";

  // A window above keeps its pixels; uncovered, the caption comes back.
  HWND cover = Make("cover", WS_VISIBLE, WS_EX_TOPMOST, {90, 90, 130, 130});
  UpdateWindow(cover);
  SetActiveWindow(a);
  UpdateWindow(a);
  EXPECT_EQ(ScreenAt(102, 103), OnScreen(0xFFFFFF));
  EXPECT_EQ(ScreenAt(140, 103), OnScreen(bgr(active)));
  DestroyWindow(cover);
  UpdateWindow(a);
  EXPECT_EQ(ScreenAt(102, 103), OnScreen(bgr(active)));
}

TEST_F(Frames, ADialogCaptionHasItsOkBox) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_ABOUT), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  ShowWindow(dlg, SW_SHOW);
  UpdateWindow(dlg);
  POINT ok = PartOnScreen(dlg, user::FramePart::OkBox);
  // The box's face, with the dark letters of "OK" on it.
  RECT box{ok.x - 10, ok.y - 6, ok.x + 10, ok.y + 6};
  EXPECT_GT(CountColour(box, 0xC0C0C0), 20);
  EXPECT_GT(CountColour(box, 0x000000), 10);
}

}  // namespace
}  // namespace user_test
