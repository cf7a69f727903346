// BMP and ICO files as the resource compiler reads them. The build's picture makers draw
// their pictures and write them through these, so that no binary picture is kept in the
// tree and every file is laid out by one piece of code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace image_files {

using Bytes = std::vector<uint8_t>;

// A device-independent bitmap: the info header's fields, its colour table and its pixels.
struct Dib {
  int width = 0, height = 0;
  int bits = 8;                  // 1, 4, 8, 16, 24 or 32
  bool topDown = false;          // rows stored top row first, as a negative height says
  std::vector<uint32_t> masks;   // red, green and blue masks of BI_BITFIELDS; none: BI_RGB
  std::vector<uint32_t> palette; // the colour table, 0xRRGGBB, as many entries as it holds
  bool countColours = true;      // biClrUsed gives the table's length; otherwise 0
  bool countImageBytes = false;  // biSizeImage gives the bytes of the rows; otherwise 0
  int32_t pixelsPerMetre = 0;
  // Top row first: a palette index at up to 8 bits, the stored value (low byte first) above.
  std::vector<uint32_t> pixels;
  // An icon's mask, top row first: true where the background shows. Empty: all opaque.
  std::vector<bool> transparent;
};

// The info header, the masks, the colour table and the rows. An icon image follows its
// colour rows with its mask rows and counts both in its height.
Bytes DibBytes(const Dib& dib, bool icon);

// A .bmp file: the file header, then the bitmap.
Bytes BitmapFile(const Dib& dib);

// A .ico file: the directory, then each image.
Bytes IconFile(const std::vector<Dib>& images);

// Writes a file whole; false when it cannot.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace image_files
