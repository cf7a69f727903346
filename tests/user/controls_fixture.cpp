/*
 * A parent window class whose procedure records each WM_COMMAND from child controls as (id, code)
 * and each WM_DRAWITEM as a DrawItem, into two globals shared with the tests. SetUp clears both
 * globals, registers the class and creates a visible 400 by 300 parent for each test. Child places
 * controls on it, and TakeNotes hands the recorded notifications over and empties the store. Pixel
 * and Sys let screen reads be compared with system colours in one form, and PaintAll updates every
 * top-level window.
 */
#include "controls_fixture.h"

#include "board/screen.h"
#include "user/api.h"

namespace user_test {

std::vector<std::pair<int, int>> g_notes;
std::vector<DrawItem> g_drawn;

namespace {

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // HIWORD is cast to short, so a code with the top bit set comes back negative, as the
  // notification constants are.
  if (msg == WM_COMMAND) g_notes.emplace_back(LOWORD(wParam), static_cast<short>(HIWORD(wParam)));
  if (msg == WM_DRAWITEM) {
    const auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    g_drawn.push_back({d->CtlType, d->CtlID, d->itemAction, d->itemState, d->hwndItem, d->rcItem, d->hDC != nullptr});
    // TRUE tells the owner-drawn control that the item was handled here.
    return TRUE;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

void ControlsTest::SetUp() {
  UserTest::SetUp();
  g_notes.clear();
  g_drawn.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = ParentProc;
  wc.lpszClassName = u"CtlParent";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  ASSERT_NE(RegisterClassW(&wc), 0);
  parent_ = CreateWindowExW(0, u"CtlParent", u"", WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(parent_, nullptr);
}

HWND ControlsTest::Child(const char16_t* cls, const char16_t* text, DWORD style, RECT r, int id) {
  // The box is turned into a position and a size, and the id goes in the menu argument, as child
  // windows take their identifier.
  HWND h = CreateWindowExW(0, cls, text, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent_,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  EXPECT_NE(h, nullptr);
  return h;
}

std::vector<std::pair<int, int>> ControlsTest::TakeNotes() {
  // A moved-from vector is only valid, not surely empty, so it is cleared before new notes arrive.
  auto notes = std::move(g_notes);
  g_notes.clear();
  return notes;
}

uint32_t ControlsTest::Pixel(int x, int y) { return board::TheScreen().GetPixel(x, y); }

uint32_t ControlsTest::Sys(int colour) {
  COLORREF c = GetSysColor(colour);
  // A COLORREF keeps red in the low byte. Swapping red and blue gives 0x00RRGGBB: red 0x000000FF
  // becomes 0x00FF0000. OnScreen then turns that into the screen's form.
  return OnScreen(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
}

void ControlsTest::PaintAll() {
  // UpdateWindow paints only what is invalid, so windows with nothing pending are left as they
  // are.
  for (HWND h : user::TopLevelWindows()) UpdateWindow(h);
}

}  // namespace user_test
