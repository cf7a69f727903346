#include "board/screen.h"

#include <algorithm>
#include <cstring>
#include <sstream>

namespace board {

bool ParseScreenConfig(const std::string& text, ScreenConfig* out, std::string* error) {
  std::istringstream in(text);
  std::string size, format, extra;
  in >> size >> format >> extra;
  ScreenConfig c;
  int w = 0, h = 0;
  char x = 0, tail = 0;
  std::istringstream sz(size);
  if (!(sz >> w >> x >> h) || (x != 'x' && x != 'X') || (sz >> tail) || w < 16 || h < 16 || w > 4096 || h > 4096) {
    *error = "screen size must be WxH, each from 16 to 4096";
    return false;
  }
  c.width = w;
  c.height = h;
  if (format.empty() || format == "rgb565") {
    c.format = PixelFormat::RGB565;
  } else if (format == "argb8888") {
    c.format = PixelFormat::ARGB8888;
  } else {
    *error = "unknown screen format '" + format + "' (rgb565 or argb8888)";
    return false;
  }
  if (!extra.empty()) {
    *error = "unexpected '" + extra + "'";
    return false;
  }
  *out = c;
  return true;
}

void Screen::Configure(const ScreenConfig& config) {
  config_ = config;
  pixels_.assign(static_cast<size_t>(Stride()) * config_.height, 0);
  Fill(0, 0, config_.width, config_.height, kDesktopColour);
}

uint32_t Screen::Pack(PixelFormat f, uint32_t rgb) {
  uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  if (f == PixelFormat::RGB565) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  return 0xFF000000u | (r << 16) | (g << 8) | b;
}

uint32_t Screen::Unpack(PixelFormat f, uint32_t v) {
  if (f == PixelFormat::RGB565) {
    uint32_t r = (v >> 11) & 0x1F, g = (v >> 5) & 0x3F, b = v & 0x1F;
    r = (r << 3) | (r >> 2);
    g = (g << 2) | (g >> 4);
    b = (b << 3) | (b >> 2);
    return (r << 16) | (g << 8) | b;
  }
  return v & 0xFFFFFF;
}

uint32_t Screen::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= config_.width || y >= config_.height) return 0;
  const uint8_t* p = pixels_.data() + static_cast<size_t>(y) * Stride() + static_cast<size_t>(x) * BytesPerPixel();
  uint32_t v = 0;
  std::memcpy(&v, p, BytesPerPixel());
  return Unpack(config_.format, v);
}

void Screen::SetPixel(int x, int y, uint32_t rgb) { Fill(x, y, x + 1, y + 1, rgb); }

void Screen::Fill(int left, int top, int right, int bottom, uint32_t rgb) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, config_.width);
  bottom = std::min(bottom, config_.height);
  if (left >= right || top >= bottom) return;
  uint32_t v = Pack(config_.format, rgb);
  int bpp = BytesPerPixel();
  for (int y = top; y < bottom; ++y) {
    uint8_t* row = pixels_.data() + static_cast<size_t>(y) * Stride();
    if (bpp == 2) {
      auto* p = reinterpret_cast<uint16_t*>(row) + left;
      std::fill(p, p + (right - left), static_cast<uint16_t>(v));
    } else {
      auto* p = reinterpret_cast<uint32_t*>(row) + left;
      std::fill(p, p + (right - left), v);
    }
  }
}

Screen& TheScreen() {
  static Screen& screen = *[] {
    auto* s = new Screen;
    s->Configure(ScreenConfig{});
    return s;
  }();
  return screen;
}

}  // namespace board
