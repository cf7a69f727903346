// Window frames: the 1-pixel border, the caption bar with the title, its close box and
// OK box, what a point of the frame hits and what a click on a box does.
//
// The frame is drawn through GDI into a bitmap of the window's size and copied to the
// parts of the screen where the window's frame shows, so windows above it and the
// parents' client areas clip it as they clip the client.
#include <algorithm>
#include <memory>

#include "board/screen.h"
#include "board/trace.h"
#include "gdi/dc.h"
#include "user/dialogs.h"
#include "user/frame.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr int kBoxMargin = 2;               // between a box and the caption's edges
constexpr int kBoxSide = kCaptionHeight - 2 * kBoxMargin;
constexpr int kOkBoxWidth = 24;
constexpr int kTitleIndent = 4;
constexpr int kColourInactiveCaptionText = 19;

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The parts of the window's frame that show on the screen.
std::vector<RECT> VisibleFrame(HWND hwnd) {
  std::vector<RECT> parts;
  if (!IsShown(hwnd)) return parts;
  parts.push_back(WindowOnScreen(hwnd));
  for (Window* w = Find(hwnd); w && w->parent; w = Find(w->parent)) gdi::IntersectList(&parts, ClientOnScreen(w->parent));
  HWND top = TopLevelOf(hwnd);
  for (HWND above : Windows().topLevel) {
    if (above == top) break;
    if (IsShown(above)) gdi::SubtractFromList(&parts, WindowOnScreen(above));
  }
  gdi::IntersectList(&parts, RECT{0, 0, board::TheScreen().Width(), board::TheScreen().Height()});
  gdi::SubtractFromList(&parts, ClientOnScreen(hwnd));
  return parts;
}

void Fill(HDC dc, RECT r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

void DrawBox(HDC dc, RECT r) {
  Fill(dc, r, COLOR_BTNFACE);
  DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
}

void DrawCloseBox(HDC dc, RECT r) {
  DrawBox(dc, r);
  // A cross two pixels thick, inset from the edge.
  COLORREF ink = GetSysColor(COLOR_BTNTEXT);
  int inset = 4, side = std::min(r.right - r.left, r.bottom - r.top) - 2 * inset;
  for (int i = 0; i < side; ++i)
    for (int t = 0; t < 2; ++t) {
      int x = r.left + inset + i + t;
      if (x >= r.right - inset + 1) continue;
      SetPixel(dc, x, r.top + inset + i, ink);
      SetPixel(dc, x, r.bottom - inset - 1 - i, ink);
    }
}

void DrawFrame(HDC dc, const Window& w, int width, int height, bool active) {
  FrameLayout f = LayOutFrame(w.style, w.exStyle, width, height);
  if (f.border) {
    Fill(dc, RECT{0, 0, width, f.border}, COLOR_WINDOWFRAME);
    Fill(dc, RECT{0, height - f.border, width, height}, COLOR_WINDOWFRAME);
    Fill(dc, RECT{0, 0, f.border, height}, COLOR_WINDOWFRAME);
    Fill(dc, RECT{width - f.border, 0, width, height}, COLOR_WINDOWFRAME);
  }
  if (Empty(f.caption)) return;
  Fill(dc, f.caption, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
  RECT title = f.caption;
  title.left += kTitleIndent;
  if (!Empty(f.okBox)) title.right = f.okBox.left - kBoxMargin;
  else if (!Empty(f.closeBox)) title.right = f.closeBox.left - kBoxMargin;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : kColourInactiveCaptionText));
  if (!w.text.empty() && !Empty(title))
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(w.text.c_str()), static_cast<int>(w.text.size()), &title,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (!Empty(f.closeBox)) DrawCloseBox(dc, f.closeBox);
  if (!Empty(f.okBox)) {
    DrawBox(dc, f.okBox);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT label = f.okBox;
    DrawTextW(dc, u"OK", 2, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

}  // namespace

bool HasFrame(DWORD style, DWORD exStyle) {
  return (style & (WS_BORDER | WS_DLGFRAME | WS_THICKFRAME)) || (exStyle & WS_EX_DLGMODALFRAME);
}

FrameLayout LayOutFrame(DWORD style, DWORD exStyle, int width, int height) {
  FrameLayout f;
  f.border = HasFrame(style, exStyle) ? 1 : 0;
  (void)height;
  if ((style & WS_CAPTION) != WS_CAPTION) return f;
  f.caption = RECT{f.border, f.border, std::max(width - f.border, f.border), f.border + kCaptionHeight};
  int right = f.caption.right - kBoxMargin;
  int top = f.caption.top + kBoxMargin;
  if (style & WS_SYSMENU) {
    f.closeBox = RECT{right - kBoxSide, top, right, top + kBoxSide};
    right = f.closeBox.left - kBoxMargin;
  }
  if (exStyle & WS_EX_CAPTIONOKBTN) f.okBox = RECT{right - kOkBoxWidth, top, right, top + kBoxSide};
  // A caption too narrow for its boxes keeps what fits.
  for (RECT* box : {&f.closeBox, &f.okBox})
    if (box->left < f.caption.left) *box = RECT{};
  return f;
}

FramePart FrameHit(HWND hwnd, POINT screen) {
  Window* w = Find(hwnd);
  if (!w) return FramePart::Client;
  RECT outer = WindowOnScreen(hwnd);
  POINT p{screen.x - outer.left, screen.y - outer.top};
  FrameLayout f = LayOutFrame(w->style, w->exStyle, outer.right - outer.left, outer.bottom - outer.top);
  if (Inside(f.closeBox, p)) return FramePart::CloseBox;
  if (Inside(f.okBox, p)) return FramePart::OkBox;
  if (Inside(f.caption, p)) return FramePart::Caption;
  return Inside(ClientArea(*w), p) ? FramePart::Client : FramePart::Border;
}

void FrameClick(HWND hwnd, FramePart part) {
  Window* w = Find(hwnd);
  if (!w || (w->style & WS_DISABLED)) return;
  // Posted, as the click itself was: the window hears of it from its message loop.
  switch (part) {
    case FramePart::CloseBox:
      board::trace::Log("win", "close box of %p", static_cast<void*>(hwnd));
      if (IsDialogWindow(hwnd)) Post(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
      else Post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case FramePart::OkBox:
      board::trace::Log("win", "OK box of %p", static_cast<void*>(hwnd));
      Post(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
      break;
    default:
      break;
  }
}

void PaintFrame(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || !HasFrame(w->style, w->exStyle)) return;
  std::vector<RECT> parts = VisibleFrame(hwnd);
  if (parts.empty()) return;
  RECT outer = WindowOnScreen(hwnd);
  int width = outer.right - outer.left, height = outer.bottom - outer.top;
  if (width <= 0 || height <= 0 || width > gdi::kMaxBitmapSide || height > gdi::kMaxBitmapSide) return;
  auto pixels = std::make_shared<gdi::Bitmap>();
  pixels->width = width;
  pixels->height = height;
  pixels->pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  HBITMAP bitmap = gdi::MakeBitmap(pixels);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!bitmap || !dc) {
    if (dc) DeleteDC(dc);
    if (bitmap) DeleteObject(bitmap);
    return;
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawFrame(dc, *w, width, height, Windows().active == hwnd);
  SelectObject(dc, old);
  DeleteDC(dc);
  auto& screen = board::TheScreen();
  for (const RECT& r : parts)
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) screen.SetPixel(x, y, pixels->Get(x - outer.left, y - outer.top));
  DeleteObject(bitmap);
}

}  // namespace user
