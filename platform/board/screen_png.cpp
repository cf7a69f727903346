// Writes the board's screen as a PNG, so a person can look at what a program shows.
#include <png.h>

#include <cstdio>
#include <vector>

#include "board/screen.h"

namespace board {

bool Screen::WritePng(const std::string& path, std::string* error) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    *error = "PNG encoder failed for " + path;
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, Width(), Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<size_t>(Width()) * 3);
  for (int y = 0; y < Height(); ++y) {
    for (int x = 0; x < Width(); ++x) {
      uint32_t rgb = GetPixel(x, y);
      row[x * 3 + 0] = static_cast<png_byte>(rgb >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(rgb);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace board
