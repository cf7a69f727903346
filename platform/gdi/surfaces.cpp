// The two kinds of surface a DC draws into: the board's screen and a bitmap. Both take
// 0x00RRGGBB colours and keep only what their format holds.
#include "board/screen.h"
#include "gdi/dc.h"

namespace gdi {

void Bitmap::Set(int x, int y, uint32_t rgb) {
  rgb &= 0xFFFFFF;
  if (bitsPerPixel == 16) rgb = board::Screen::Unpack(board::PixelFormat::RGB565, board::Screen::Pack(board::PixelFormat::RGB565, rgb));
  pixels[Index(x, y)] = rgb;
}

bool Visible(const DcTarget& t, int x, int y) {
  for (const auto& r : t.visible)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

bool GetSurfacePixel(const DcTarget& t, int x, int y, uint32_t* rgb) {
  if (t.bitmap) {
    if (x < 0 || y < 0 || x >= t.bitmap->width || y >= t.bitmap->height) return false;
    *rgb = t.bitmap->Get(x, y);
    return true;
  }
  auto& screen = board::TheScreen();
  if (x < 0 || y < 0 || x >= screen.Width() || y >= screen.Height()) return false;
  *rgb = screen.GetPixel(x, y);
  return true;
}

void PutSurfacePixel(const DcTarget& t, int x, int y, uint32_t rgb) {
  if (!Visible(t, x, y)) return;
  if (t.bitmap) t.bitmap->Set(x, y, rgb);
  else board::TheScreen().SetPixel(x, y, rgb);
}

void FillSurface(const DcTarget& t, const RECT& surfaceRect, uint32_t rgb) {
  for (const auto& v : t.visible) {
    RECT part;
    if (!Intersect(surfaceRect, v, &part)) continue;
    if (!t.bitmap) {
      board::TheScreen().Fill(part.left, part.top, part.right, part.bottom, rgb);
      continue;
    }
    for (int y = part.top; y < part.bottom; ++y)
      for (int x = part.left; x < part.right; ++x) t.bitmap->Set(x, y, rgb);
  }
}

}  // namespace gdi
