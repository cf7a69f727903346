// The transfer formats as the engine stores them. Expansion replicates the top bits
// and reduction truncates, as pixman does, so that every path of the engine gives the
// same pixel.
#include "services/engine.h"

namespace services {

// Palette formats give their index width, 8 down to 1 bit; 0 lets callers refuse a format the
// engine does not know.
int BitsPerPixel(uint32_t format) {
  switch (format) {
    case SVC_PIXEL_FORMAT_RGB565:
    case SVC_PIXEL_FORMAT_ARGB1555:
    case SVC_PIXEL_FORMAT_ARGB4444: return 16;
    case SVC_PIXEL_FORMAT_ARGB8888: return 32;
    case SVC_PIXEL_FORMAT_PAL8: return 8;
    case SVC_PIXEL_FORMAT_PAL4: return 4;
    case SVC_PIXEL_FORMAT_PAL2: return 2;
    case SVC_PIXEL_FORMAT_PAL1: return 1;
    default: return 0;
  }
}

// Only the four direct-colour formats qualify; the palette formats are not destination formats.
bool IsDestinationFormat(uint32_t format) {
  return format == SVC_PIXEL_FORMAT_RGB565 || format == SVC_PIXEL_FORMAT_ARGB1555 ||
         format == SVC_PIXEL_FORMAT_ARGB4444 || format == SVC_PIXEL_FORMAT_ARGB8888;
}

namespace {
// The top bits are repeated into the low ones so that full scale stays full: Expand5(31) = 248 | 7
// = 255, and 0 stays 0.
inline uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
inline uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
}  // namespace

uint32_t ToArgb(uint32_t format, uint32_t raw) {
  switch (format) {
    case SVC_PIXEL_FORMAT_RGB565:
      // Alpha is always opaque here: 0xF800 gives red 0xFF and no green or blue, so 0xFFFF0000.
      return 0xFF000000u | Expand5((raw >> 11) & 0x1F) << 16 | Expand6((raw >> 5) & 0x3F) << 8 | Expand5(raw & 0x1F);
    case SVC_PIXEL_FORMAT_ARGB1555:
      return ((raw & 0x8000) ? 0xFF000000u : 0) | Expand5((raw >> 10) & 0x1F) << 16 | Expand5((raw >> 5) & 0x1F) << 8 |
             Expand5(raw & 0x1F);
    case SVC_PIXEL_FORMAT_ARGB4444:
      // Multiplying a 4-bit field by 0x11 repeats it in both nibbles: 0xA becomes 0xAA.
      return ((raw >> 12) & 0xF) * 0x11u << 24 | ((raw >> 8) & 0xF) * 0x11u << 16 | ((raw >> 4) & 0xF) * 0x11u << 8 |
             (raw & 0xF) * 0x11u;
    // ARGB8888, and any format not listed, returns the value unchanged.
    default:
      return raw;
  }
}

// Truncation undoes the expansion exactly, so FromArgb(f, ToArgb(f, v)) == v for the three 16-bit
// formats.
uint32_t FromArgb(uint32_t format, uint32_t argb) {
  uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
  switch (format) {
    case SVC_PIXEL_FORMAT_RGB565: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    // Alpha keeps only its top bit: any alpha of 0x80 or more stores as opaque.
    case SVC_PIXEL_FORMAT_ARGB1555: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
    case SVC_PIXEL_FORMAT_ARGB4444: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4);
    default: return argb;
  }
}

}  // namespace services
