// Drawing through a device context into its surface, clipped to where the DC may draw:
// pixels, filled rectangles, and the edges and focus marks controls are painted with.
#include <algorithm>

#include <windows.h>

#include "board/screen.h"
#include "calls.h"
#include "kernel/entry.h"
#include "gdi/dc.h"

namespace {

// A rectangle in the DC's logical coordinates, moved to its surface.
// Sums are taken wide so that wild coordinates clip instead of wrapping.
RECT ToSurface(const gdi::DcTarget& t, const RECT& r) {
  auto move = [](LONG v, LONG by) {
    return static_cast<LONG>(std::clamp<long long>(static_cast<long long>(v) + by, -(1 << 30), 1 << 30));
  };
  return RECT{move(r.left, t.origin.x), move(r.top, t.origin.y), move(r.right, t.origin.x), move(r.bottom, t.origin.y)};
}

// A point in the DC's logical coordinates on its surface; false when it cannot be on it.
bool PointToSurface(const gdi::DcTarget& t, int x, int y, int* sx, int* sy) {
  long long lx = static_cast<long long>(x) + t.origin.x, ly = static_cast<long long>(y) + t.origin.y;
  if (lx < -(1 << 30) || lx > (1 << 30) || ly < -(1 << 30) || ly > (1 << 30)) return false;
  *sx = static_cast<int>(lx);
  *sy = static_cast<int>(ly);
  return true;
}

RECT Clamped(const RECT& r) {
  auto c = [](LONG v) { return std::clamp<LONG>(v, -(1 << 30), 1 << 30); };
  return RECT{c(r.left), c(r.top), c(r.right), c(r.bottom)};
}

bool ResolveOrFail(HDC hdc, gdi::DcTarget* t) {
  if (gdi::ResolveDC(hdc, t)) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

// The two colours of one ring of an edge: top and left, bottom and right.
struct Ring {
  bool present = false;
  int topLeft = 0;
  int bottomRight = 0;
};

// Draws one ring just inside r on the sides asked for, then moves those sides inward.
void DrawRing(const gdi::DcTarget& t, RECT* r, const Ring& ring, UINT sides) {
  if (!ring.present) return;
  uint32_t tl = gdi::SysColour(ring.topLeft), br = gdi::SysColour(ring.bottomRight);
  // Top and left first: the bottom-left and top-right corners take the darker side's colour.
  if (sides & BF_LEFT) gdi::FillSurface(t, ToSurface(t, {r->left, r->top, r->left + 1, r->bottom}), tl);
  if (sides & BF_TOP) gdi::FillSurface(t, ToSurface(t, {r->left, r->top, r->right, r->top + 1}), tl);
  if (sides & BF_RIGHT) gdi::FillSurface(t, ToSurface(t, {r->right - 1, r->top, r->right, r->bottom}), br);
  if (sides & BF_BOTTOM) gdi::FillSurface(t, ToSurface(t, {r->left, r->bottom - 1, r->right, r->bottom}), br);
  if (sides & BF_LEFT) ++r->left;
  if (sides & BF_TOP) ++r->top;
  if (sides & BF_RIGHT) --r->right;
  if (sides & BF_BOTTOM) --r->bottom;
}

}  // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  if (gdi::Enter("FillRect")) return 0;
  gdi::DcTarget t;
  if (!lprc || !gdi::ResolveDC(hDC, &t)) {
    SetLastError(lprc ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  uint32_t rgb;
  if (!gdi::BrushColour(hbr, &rgb)) {
    if (gdi::IsBrush(hbr)) return 1;  // a hollow brush paints nothing
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  gdi::FillSurface(t, ToSurface(t, *lprc), rgb);
  return 1;
}

COLORREF WINAPI SetPixel(HDC hdc, int X, int Y, COLORREF crColor) {
  if (gdi::Enter("SetPixel")) return static_cast<COLORREF>(-1);
  gdi::DcTarget t;
  if (!ResolveOrFail(hdc, &t)) return CLR_INVALID;
  int x, y;
  if (!PointToSurface(t, X, Y, &x, &y) || !gdi::Visible(t, x, y)) return CLR_INVALID;
  gdi::PutSurfacePixel(t, x, y, gdi::ColorRefToRgb(crColor & 0xFFFFFF));
  // The colour the surface could hold, as the device reports it.
  uint32_t rgb = 0;
  gdi::GetSurfacePixel(t, x, y, &rgb);
  return gdi::RgbToColorRef(rgb);
}

COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos) {
  if (gdi::Enter("GetPixel")) return CLR_INVALID;
  gdi::DcTarget t;
  if (!ResolveOrFail(hdc, &t)) return CLR_INVALID;
  int x, y;
  uint32_t rgb;
  if (!PointToSurface(t, nXPos, nYPos, &x, &y) || !gdi::Visible(t, x, y) || !gdi::GetSurfacePixel(t, x, y, &rgb)) return CLR_INVALID;
  return gdi::RgbToColorRef(rgb);
}

BOOL WINAPI DrawEdge(HDC hdc, LPRECT qrc, UINT edge, UINT grfFlags) {
  if (gdi::Enter("DrawEdge")) return FALSE;
  gdi::DcTarget t;
  if (!qrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ResolveOrFail(hdc, &t)) return FALSE;
  Ring outer, inner;
  if (grfFlags & (BF_FLAT | BF_MONO)) {
    // One colour all round: a flat frame, or a mono one in the window's colours.
    int frame = grfFlags & BF_MONO ? COLOR_WINDOWFRAME : COLOR_BTNSHADOW;
    int fill = grfFlags & BF_MONO ? COLOR_WINDOW : COLOR_BTNFACE;
    outer = {(edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) != 0, frame, frame};
    inner = {(edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) != 0, fill, fill};
  } else {
    // Light comes from the top left. A soft edge swaps the two top-left colours, so the
    // brightest line is outermost.
    bool soft = grfFlags & BF_SOFT;
    if (edge & BDR_RAISEDOUTER) outer = {true, soft ? COLOR_BTNHIGHLIGHT : COLOR_3DLIGHT, COLOR_3DDKSHADOW};
    else if (edge & BDR_SUNKENOUTER) outer = {true, soft ? COLOR_3DDKSHADOW : COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT};
    if (edge & BDR_RAISEDINNER) inner = {true, soft ? COLOR_3DLIGHT : COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW};
    else if (edge & BDR_SUNKENINNER) inner = {true, soft ? COLOR_BTNSHADOW : COLOR_3DDKSHADOW, COLOR_3DLIGHT};
  }
  RECT r = Clamped(*qrc);
  UINT sides = grfFlags & BF_RECT;
  DrawRing(t, &r, outer, sides);
  DrawRing(t, &r, inner, sides);
  if (grfFlags & BF_MIDDLE)
    gdi::FillSurface(t, ToSurface(t, r), gdi::SysColour(grfFlags & BF_MONO ? COLOR_WINDOW : COLOR_BTNFACE));
  if (grfFlags & BF_ADJUST) *qrc = r;
  return TRUE;
}

BOOL WINAPI DrawFocusRect(HDC hDC, const RECT* lprc) {
  if (gdi::Enter("DrawFocusRect")) return FALSE;
  gdi::DcTarget t;
  if (!lprc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!ResolveOrFail(hDC, &t)) return FALSE;
  const RECT r = Clamped(*lprc);
  if (r.left >= r.right || r.top >= r.bottom) return TRUE;
  // Every other pixel of the border, inverted: drawing it again takes it away.
  auto invert = [&](int x, int y) {
    if ((static_cast<long long>(x) - r.left + y - r.top) % 2) return;
    int sx = x + t.origin.x, sy = y + t.origin.y;
    uint32_t rgb;
    if (gdi::Visible(t, sx, sy) && gdi::GetSurfacePixel(t, sx, sy, &rgb)) gdi::PutSurfacePixel(t, sx, sy, rgb ^ 0xFFFFFF);
  };
  // Only the stretch of each side that can be on the surface is walked.
  RECT on = ToSurface(t, r), span;
  RECT surface = t.bitmap ? RECT{0, 0, t.bitmap->width, t.bitmap->height} : t.area;
  for (const auto& v : t.visible) UnionRect(&surface, &surface, &v);
  if (!gdi::Intersect(on, surface, &span)) return TRUE;
  OffsetRect(&span, -t.origin.x, -t.origin.y);
  for (int x = span.left; x < span.right; ++x) {
    invert(x, r.top);
    if (r.bottom - 1 > r.top) invert(x, r.bottom - 1);
  }
  for (int y = std::max(span.top, r.top + 1); y < std::min(span.bottom, r.bottom - 1); ++y) {
    invert(r.left, y);
    if (r.right - 1 > r.left) invert(r.right - 1, y);
  }
  return TRUE;
}
