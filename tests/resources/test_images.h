// The pictures of the test resources: make_images writes them, the tests check them.
#pragma once

#include <cstdint>
#include <vector>

namespace test_images {

// Colours that every depth holds exactly (each channel 0 or 255).
inline constexpr uint32_t kColours[] = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF,
                                        0xFF00FF};
constexpr int kPaletteSize(int bits) { return bits == 1 ? 2 : 8; }

// Which colour a bitmap has at a pixel: a diagonal pattern, two colours at 1 bit.
inline int ColourIndex(int bits, int x, int y) { return (x + 2 * y) % (bits == 1 ? 2 : 8); }
inline int IconIndex(uint32_t colour) {
  for (int i = 0; i < 8; ++i)
    if (kColours[i] == colour) return i;
  return 0;
}

struct Spec {
  int width;
  int height;
  int bits;
  bool topDown;
  bool bitfields565;
};

struct BitmapFileSpec {
  int id;
  const char* file;
  Spec spec;
};

// Odd widths, so that every depth needs row padding.
inline const BitmapFileSpec kBitmaps[] = {
    {201, "bits1.bmp", {5, 3, 1, false, false}},    {204, "bits4.bmp", {5, 3, 4, false, false}},
    {208, "bits8.bmp", {5, 3, 8, false, false}},    {216, "bits16.bmp", {5, 3, 16, false, false}},
    {217, "bits565.bmp", {5, 3, 16, false, true}},  {224, "bits24.bmp", {5, 3, 24, false, false}},
    {232, "bits32.bmp", {5, 3, 32, false, false}},  {248, "topdown8.bmp", {7, 4, 8, true, false}},
    {249, "topdown24.bmp", {7, 4, 24, true, false}},
};

struct IconSpec {
  int size;
  int bits;
  uint32_t colour;  // each image one colour, so that a test can tell which was chosen
};

// Icon 101: the 32-pixel image with the most colours is the one to show.
inline const std::vector<IconSpec> kAppIcon = {
    {16, 4, 0xFF0000}, {32, 4, 0x00FF00}, {32, 8, 0x0000FF}, {48, 24, 0xFFFF00}};
// Icon 128: no 32-pixel image; the nearest larger is shown.
inline const std::vector<IconSpec> kWideIcon = {{16, 24, 0xFF0000}, {48, 8, 0x00FFFF}, {64, 24, 0xFF00FF}};

}  // namespace test_images
