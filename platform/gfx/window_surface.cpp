/*
 * Copies a window surface's GL frame onto the board screen and paces swaps. PresentToScreen reads
 * the whole surface back with glReadPixels, in the layout the implementation reports as its
 * preferred read format. It then asks GDI where the window's client area sits and which rectangles
 * of it are visible, and converts each visible row run into the screen's pixel format. The read
 * format is queried on the first present and cached in the context. PaceFrame and PaceFailedSwap
 * hold swaps to a 60 Hz cadence kept in the surface's nextFrameAt.
 */
#include "window_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <GLES2/gl2ext.h>

#include "board/clock.h"
#include "board/screen.h"
#include "gdi/dc.h"
#include "mesa.h"

namespace gfx {
namespace {

using mesa::G;

// Byte order of one read-back pixel.
enum class Layout { Rgb565, Bgra8888, Rgba8888 };

constexpr double kFrameMs = 1000.0 / 60.0;

// Returns 0xRRGGBB and drops alpha. For example, Bgra8888 bytes 10 20 30 FF give 0x302010.
uint32_t ToRgb(Layout layout, const uint8_t* p) {
  switch (layout) {
    case Layout::Rgb565: {
      uint16_t v;
      std::memcpy(&v, p, 2);
      return board::Screen::Unpack(board::PixelFormat::RGB565, v);
    }
    case Layout::Bgra8888: return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    case Layout::Rgba8888: return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  return 0;
}

// One run of pixels from the read-back row into a screen row.
void ConvertRun(Layout layout, const uint8_t* src, uint8_t* dst, board::PixelFormat format, int count) {
  // When source and screen are both RGB565, rows are copied without conversion.
  if (layout == Layout::Rgb565 && format == board::PixelFormat::RGB565) {
    std::memcpy(dst, src, static_cast<size_t>(count) * 2);
    return;
  }
  int srcBpp = layout == Layout::Rgb565 ? 2 : 4;
  for (int i = 0; i < count; ++i) {
    // For an RGB565 screen, only the low 16 bits of the packed value are stored.
    uint32_t v = board::Screen::Pack(format, ToRgb(layout, src + i * srcBpp));
    if (format == board::PixelFormat::RGB565) {
      uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(dst + i * 2, &w, 2);
    } else {
      std::memcpy(dst + i * 4, &v, 4);
    }
  }
}

}  // namespace

void PresentToScreen(Context& c, WindowSurface& s) {
  if (s.width <= 0 || s.height <= 0) return;
  // Read in the surface's own layout: converting in Mesa (to RGBA) costs far more.
  if (c.readFormat == 0) {
    // A readFormat of 0 means the format has not been queried yet; after the first query the
    // context keeps both values.
    G().glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &c.readFormat);
    G().glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &c.readType);
  }
  Layout layout = Layout::Rgba8888;
  GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
  // Any other pair falls back to RGBA with unsigned bytes, which OpenGL ES always accepts for
  // reading.
  if (c.readFormat == GL_RGB && c.readType == GL_UNSIGNED_SHORT_5_6_5) {
    layout = Layout::Rgb565, format = GL_RGB, type = GL_UNSIGNED_SHORT_5_6_5;
  } else if (c.readFormat == GL_BGRA_EXT && c.readType == GL_UNSIGNED_BYTE) {
    layout = Layout::Bgra8888, format = GL_BGRA_EXT, type = GL_UNSIGNED_BYTE;
  }
  int bpp = layout == Layout::Rgb565 ? 2 : 4;
  GLint alignment = 4;
  G().glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  if (alignment < 1) alignment = 1;
  // Rows are padded to the pack alignment, as glReadPixels lays them out. For example, width 101
  // at 2 bytes per pixel with alignment 4 gives 202 bytes, rounded up to a 204-byte stride.
  size_t stride = (static_cast<size_t>(s.width) * bpp + alignment - 1) / alignment * alignment;
  s.pixels.resize(stride * s.height);
  G().glReadPixels(0, 0, s.width, s.height, format, type, s.pixels.data());

  // Where the window's client area is on the screen, and which parts of it show.
  HDC dc = gdi::OpenDC(s.hwnd, nullptr, false);
  // Without a DC or a resolved target, the frame has been read but is not shown.
  if (!dc) return;
  gdi::DcTarget target;
  bool found = gdi::ResolveDC(dc, &target);
  gdi::CloseDC(dc, false);
  if (!found) return;

  board::Screen& screen = board::TheScreen();
  int dstBpp = screen.BytesPerPixel();
  RECT bounds{0, 0, screen.Width(), screen.Height()};
  for (const RECT& v : target.visible) {
    RECT r;
    if (!gdi::Intersect(v, bounds, &r)) continue;
    // Clips to the surface's size as well, so a client area larger than the surface never reads
    // past the pixel buffer.
    RECT area{target.area.left, target.area.top, target.area.left + s.width, target.area.top + s.height};
    if (!gdi::Intersect(r, area, &r)) continue;
    for (int y = r.top; y < r.bottom; ++y) {
      // GL's rows run bottom-up.
      int srcRow = s.height - 1 - (y - target.area.top);
      const uint8_t* src = s.pixels.data() + stride * srcRow + static_cast<size_t>(r.left - target.area.left) * bpp;
      uint8_t* dst = screen.Bits() + static_cast<size_t>(y) * screen.Stride() + static_cast<size_t>(r.left) * dstBpp;
      ConvertRun(layout, src, dst, screen.Format(), r.right - r.left);
    }
  }
}

void PaceFrame(WindowSurface& s, int swapInterval) {
  // An interval of 0 or below means no pacing.
  if (swapInterval <= 0) return;
  double now = static_cast<double>(board::Now());
  if (s.nextFrameAt > now)
    board::WaitUntil(nullptr, static_cast<board::Millis>(std::ceil(s.nextFrameAt)), board::WaitKind::Plain);
  now = static_cast<double>(board::Now());
  // Keep the cadence; after a long stall (a frame or more late) start it again from now.
  double base = now - s.nextFrameAt > kFrameMs * swapInterval ? now : s.nextFrameAt;
  s.nextFrameAt = base + kFrameMs * swapInterval;
}

// With no surface there is no cadence to keep, so the wait is simply one frame from now, rounded
// up.
void PaceFailedSwap(WindowSurface* s) {
  if (s) {
    PaceFrame(*s, 1);
    return;
  }
  board::WaitUntil(nullptr, board::Now() + static_cast<board::Millis>(std::ceil(kFrameMs)), board::WaitKind::Plain);
}

}  // namespace gfx
