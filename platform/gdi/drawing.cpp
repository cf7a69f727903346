// Drawing through a device context into the board's screen, clipped to where the DC
// may draw.
#include <windows.h>

#include "board/faults.h"
#include "board/screen.h"
#include "gdi/dc.h"

namespace {

bool Inside(const std::vector<RECT>& visible, int x, int y) {
  for (const auto& r : visible)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

}  // namespace

int WINAPI FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  uint32_t code;
  if (board::faults::Faulted("FillRect", &code, ERROR_INVALID_PARAMETER)) {
    SetLastError(code);
    return 0;
  }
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
  RECT r = gdi::Moved(*lprc, t.area.left, t.area.top);
  auto& screen = board::TheScreen();
  for (const auto& v : t.visible) {
    RECT part;
    if (gdi::Intersect(r, v, &part)) screen.Fill(part.left, part.top, part.right, part.bottom, rgb);
  }
  return 1;
}

COLORREF WINAPI SetPixel(HDC hdc, int X, int Y, COLORREF crColor) {
  gdi::DcTarget t;
  if (!gdi::ResolveDC(hdc, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  int x = X + t.area.left, y = Y + t.area.top;
  if (!Inside(t.visible, x, y)) return CLR_INVALID;
  auto& screen = board::TheScreen();
  screen.SetPixel(x, y, gdi::ColorRefToRgb(crColor & 0xFFFFFF));
  // The colour the screen could hold, as the device reports it.
  return gdi::RgbToColorRef(screen.GetPixel(x, y));
}

COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos) {
  gdi::DcTarget t;
  if (!gdi::ResolveDC(hdc, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  int x = nXPos + t.area.left, y = nYPos + t.area.top;
  if (!Inside(t.visible, x, y)) return CLR_INVALID;
  return gdi::RgbToColorRef(board::TheScreen().GetPixel(x, y));
}
