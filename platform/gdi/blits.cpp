// Block transfers between the screen, windows and memory DCs.
//
// A raster operation names, for each combination of pattern, source and destination
// bit, the bit that results; it is applied to all 24 colour bits at once. Only the
// destination's visible parts change, and only where the source has pixels: a source
// area off its surface (or outside its window) leaves the destination as it was.
// The source block is read whole before anything is written, so a transfer within one
// surface may overlap itself.
#include <algorithm>
#include <vector>

#include <windows.h>

#include "kernel/entry.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"

namespace {

uint32_t ApplyRop(uint8_t rop, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!((rop >> i) & 1)) continue;
    out |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return out & 0xFFFFFF;
}

bool UsesSource(uint8_t rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool UsesPattern(uint8_t rop) { return ((rop >> 4) ^ rop) & 0x0F; }

// The box around every visible part: no pixel outside it can change.
bool VisibleBounds(const gdi::DcTarget& t, RECT* out) {
  if (t.visible.empty()) return false;
  RECT b = t.visible.front();
  for (const auto& r : t.visible) UnionRect(&b, &b, &r);
  *out = b;
  return true;
}

BOOL Transfer(const char* name, HDC hdcDest, int x, int y, int width, int height, HDC hdcSrc, int xSrc, int ySrc,
              DWORD rop) {
  uint8_t rop3 = static_cast<uint8_t>(rop >> 16);
  gdi::DcTarget dst, src;
  if (!gdi::ResolveDC(hdcDest, &dst) || (UsesSource(rop3) && !gdi::ResolveDC(hdcSrc, &src))) {
    board::trace::Log("gdi", "%s(%p, %p): no such DC", name, static_cast<void*>(hdcDest), static_cast<void*>(hdcSrc));
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (width <= 0 || height <= 0) return TRUE;

  uint32_t pattern = 0;
  if (UsesPattern(rop3)) {
    gdi::DcState st;
    gdi::GetDcState(hdcDest, &st);
    if (!gdi::BrushColour(static_cast<HBRUSH>(st.brush), &pattern)) return TRUE;  // a hollow brush paints nothing
  }

  // The destination block on its surface, cut down to what can change.
  // Sums are taken wide so that wild coordinates clip instead of wrapping.
  auto clamp = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); };
  long long left = static_cast<long long>(dst.origin.x) + x, top = static_cast<long long>(dst.origin.y) + y;
  RECT bounds;
  RECT block{clamp(left), clamp(top), clamp(left + width), clamp(top + height)};
  if (!VisibleBounds(dst, &bounds) || !gdi::Intersect(block, bounds, &block)) return TRUE;

  // Where the source pixel of a destination pixel is: the same offset from each block's corner.
  long long dx = 0, dy = 0;
  RECT readable{};
  if (UsesSource(rop3)) {
    dx = static_cast<long long>(src.origin.x) + xSrc - left;
    dy = static_cast<long long>(src.origin.y) + ySrc - top;
    readable = src.area;
  }
  int w = block.right - block.left, h = block.bottom - block.top;
  std::vector<uint32_t> source;
  std::vector<uint8_t> has;
  if (UsesSource(rop3)) {
    source.assign(static_cast<size_t>(w) * h, 0);
    has.assign(static_cast<size_t>(w) * h, 0);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        long long sx = block.left + i + dx, sy = block.top + j + dy;
        if (sx < readable.left || sx >= readable.right || sy < readable.top || sy >= readable.bottom) continue;
        size_t k = static_cast<size_t>(j) * w + i;
        has[k] = gdi::GetSurfacePixel(src, static_cast<int>(sx), static_cast<int>(sy), &source[k]);
      }
  }
  bool needsDest = ((rop3 >> 1) ^ rop3) & 0x55;
  for (const auto& v : dst.visible) {
    RECT part;
    if (!gdi::Intersect(block, v, &part)) continue;
    for (int py = part.top; py < part.bottom; ++py)
      for (int px = part.left; px < part.right; ++px) {
        size_t k = static_cast<size_t>(py - block.top) * w + (px - block.left);
        if (!has.empty() && !has[k]) continue;
        uint32_t d = 0;
        if (needsDest) gdi::GetSurfacePixel(dst, px, py, &d);
        gdi::PutSurfacePixel(dst, px, py, ApplyRop(rop3, pattern, source.empty() ? 0 : source[k], d));
      }
  }
  return TRUE;
}

}  // namespace

BOOL WINAPI BitBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc, int nYSrc,
                   DWORD dwRop) {
  if (gdi::Enter("BitBlt")) return FALSE;
  return Transfer("BitBlt", hdcDest, nXDest, nYDest, nWidth, nHeight, hdcSrc, nXSrc, nYSrc, dwRop);
}

BOOL WINAPI PatBlt(HDC hdc, int nXLeft, int nYLeft, int nWidth, int nHeight, DWORD dwRop) {
  if (UsesSource(static_cast<uint8_t>(dwRop >> 16))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (gdi::Enter("PatBlt")) return FALSE;
  return Transfer("PatBlt", hdc, nXLeft, nYLeft, nWidth, nHeight, nullptr, 0, 0, dwRop);
}
