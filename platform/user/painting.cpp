// Update regions, WM_PAINT, BeginPaint/EndPaint, and repainting what a window uncovers.
//
// A window's update region is kept as its bounding rectangle: programs here repaint
// whole areas, and a rectangle is what PAINTSTRUCT reports anyway.
#include <algorithm>

#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "user/frame.h"
#include "window_manager.h"

namespace user {
namespace {

RECT ClientSize(const Window& w) {
  RECT c = ClientArea(w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

HWND FirstToPaint(HWND hwnd, HWND filter) {
  Window* w = Find(hwnd);
  if (!w || !IsShown(hwnd)) return nullptr;
  if ((w->invalid || w->frameInvalid) && (!filter || IsDescendant(filter, hwnd))) return hwnd;
  for (HWND c : w->children)
    if (HWND p = FirstToPaint(c, filter)) return p;
  return nullptr;
}

}  // namespace

void Invalidate(HWND hwnd, const RECT* clientRect, bool erase) {
  Window* w = Find(hwnd);
  if (!w) return;
  RECT all = ClientSize(*w), r;
  if (clientRect) {
    if (!gdi::Intersect(*clientRect, all, &r)) return;
  } else {
    if (all.right <= 0 || all.bottom <= 0) return;
    r = all;
  }
  if (w->invalid) UnionRect(&w->update, &w->update, &r);
  else w->update = r;
  w->invalid = true;
  w->erase = w->erase || erase;
}

void InvalidateFrame(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w && HasFrame(w->style, w->exStyle)) w->frameInvalid = true;
}

void InvalidateTree(HWND hwnd, const RECT& screenRect, bool erase) {
  if (!IsShown(hwnd)) return;
  RECT client = ClientOnScreen(hwnd), part;
  if (gdi::Intersect(WindowOnScreen(hwnd), screenRect, &part)) InvalidateFrame(hwnd);
  if (gdi::Intersect(client, screenRect, &part)) {
    OffsetRect(&part, -client.left, -client.top);
    Invalidate(hwnd, &part, erase);
  }
  Window* w = Find(hwnd);
  std::vector<HWND> children = w ? w->children : std::vector<HWND>{};
  for (HWND c : children) InvalidateTree(c, screenRect, erase);
}

void Validate(HWND hwnd) {
  if (Window* w = Find(hwnd)) {
    ++w->validations;
    w->invalid = false;
    w->erase = false;
    w->update = RECT{};
  }
}

void Expose(HWND leaving, const RECT& screenRect) {
  Window* w = Find(leaving);
  if (w && w->parent) {
    InvalidateTree(w->parent, screenRect, true);
    return;
  }
  auto& s = Windows();
  // The desktop shows where no other window is.
  std::vector<RECT> desktop{screenRect};
  gdi::IntersectList(&desktop, RECT{0, 0, board::TheScreen().Width(), board::TheScreen().Height()});
  for (HWND h : s.topLevel)
    if (h != leaving && IsShown(h)) gdi::SubtractFromList(&desktop, WindowOnScreen(h));
  for (const auto& r : desktop) board::TheScreen().Fill(r.left, r.top, r.right, r.bottom, board::kDesktopColour);
  // The windows beneath it repaint their part.
  auto at = std::find(s.topLevel.begin(), s.topLevel.end(), leaving);
  std::vector<HWND> below(at == s.topLevel.end() ? s.topLevel.begin() : at + 1, s.topLevel.end());
  for (HWND h : below) InvalidateTree(h, screenRect, true);
}

HWND NextToPaint(HWND filter) {
  std::vector<HWND> order = Windows().topLevel;
  for (HWND h : order)
    if (HWND p = FirstToPaint(h, filter)) return p;
  return nullptr;
}

void SendPaint(HWND hwnd, const char* how) {
  Window* w = Find(hwnd);
  if (!w) return;
  // The frame first: it is the window core's own, and the client may draw up to it.
  if (w->frameInvalid) {
    w->frameInvalid = false;
    PaintFrame(hwnd);
    if (!(w = Find(hwnd)) || !w->invalid) return;
  }
  unsigned before = w->validations;
  CallProc(hwnd, WM_PAINT, 0, 0, how);
  // A procedure that never validates would get WM_PAINT for ever; one that did and
  // invalidated again keeps the new region for the next WM_PAINT.
  if ((w = Find(hwnd)) && w->validations == before) Validate(hwnd);
}

namespace {

// What GDI asks of the window core: where a window draws, and telling the windows that
// the system colours changed (WM_SYSCOLORCHANGE to every top-level window).
class GdiWindowHost final : public gdi::WindowHost {
 public:
  bool AreaOf(HWND hwnd, gdi::WindowArea* out) override {
    if (!Find(hwnd)) return false;
    out->client = ClientOnScreen(hwnd);
    out->visible = VisibleClient(hwnd);
    return true;
  }

  void SysColoursChanged() override {
    std::vector<HWND> order = Windows().topLevel;
    for (HWND h : order)
      if (Find(h)) CallProc(h, WM_SYSCOLORCHANGE, 0, 0, "send");
  }
};

}  // namespace

gdi::WindowHost& GdiHost() {
  static GdiWindowHost& host = *new GdiWindowHost;
  return host;
}

}  // namespace user

using namespace user;

BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase) {
  if (user::Enter("InvalidateRect")) return FALSE;
  if (!hWnd) {
    // Every window repaints.
    std::vector<HWND> order = Windows().topLevel;
    for (HWND h : order) InvalidateTree(h, WindowOnScreen(h), bErase != FALSE);
    return TRUE;
  }
  if (!FindOrFail(hWnd)) return FALSE;
  Invalidate(hWnd, lpRect, bErase != FALSE);
  return TRUE;
}

BOOL WINAPI ValidateRect(HWND hWnd, const RECT* lpRect) {
  if (user::Enter("ValidateRect")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // With the region kept as a rectangle, only a rectangle that covers it all validates.
  RECT covered;
  if (!lpRect || (w->invalid && UnionRect(&covered, lpRect, &w->update) && EqualRect(&covered, lpRect)))
    Validate(hWnd);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase) {
  if (user::Enter("GetUpdateRect")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  (void)bErase;
  bool invalid = w->invalid && IsShown(hWnd);
  if (lpRect) *lpRect = invalid ? w->update : RECT{};
  return invalid ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
  if (user::Enter("UpdateWindow")) return FALSE;
  if (!FindOrFail(hWnd)) return FALSE;
  board::trace::Log("win", "UpdateWindow(%p)", static_cast<void*>(hWnd));
  // The window, then its children, each painted once now if it has something to repaint.
  std::vector<HWND> tree{hWnd};
  for (size_t i = 0; i < tree.size(); ++i)
    if (Window* w = Find(tree[i])) tree.insert(tree.end(), w->children.begin(), w->children.end());
  for (HWND h : tree) {
    Window* w = Find(h);
    if (w && (w->invalid || w->frameInvalid) && IsShown(h)) SendPaint(h, "send");
  }
  return TRUE;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT lpPaint) {
  if (user::Enter("BeginPaint")) return nullptr;
  Window* w = FindOrFail(hwnd);
  if (!w) return nullptr;
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  RECT area = w->invalid ? w->update : RECT{};
  bool erase = w->invalid && w->erase;
  Validate(hwnd);
  HDC hdc = gdi::OpenDC(hwnd, &area, true);
  *lpPaint = PAINTSTRUCT{};
  lpPaint->hdc = hdc;
  lpPaint->rcPaint = area;
  if (erase) lpPaint->fErase = CallProc(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0, "send") ? FALSE : TRUE;
  board::trace::Log("gdi", "BeginPaint(%p) = %p %s", static_cast<void*>(hwnd), static_cast<void*>(hdc),
                    RectText(area).c_str());
  return hdc;
}

BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) {
  if (user::Enter("EndPaint")) return FALSE;
  if (!lpPaint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::CloseDC(lpPaint->hdc, true);
  board::trace::Log("gdi", "EndPaint(%p)", static_cast<void*>(hWnd));
  return TRUE;
}
