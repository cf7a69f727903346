// Writes the board's screen as a PNG, so a person can look at what a program shows.
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "board/screen.h"

namespace board {
namespace {

// libpng reports a failure here; the encoder then jumps back to WritePng.
struct Failure {
  std::string why;
};

void OnError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
  // A failed write leaves the host's reason in errno; libpng's text says only what failed.
  failure->why = errno ? std::string(message) + ": " + std::strerror(errno) : message;
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Encodes the screen; false when libpng failed. The encoder jumps back into this frame on a
// failure, past anything that would need destroying, so nothing here has a destructor: the
// row buffer belongs to the caller.
bool Encode(png_structp png, png_infop info, FILE* f, const Screen& screen, png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, f);
  png_set_IHDR(png, info, screen.Width(), screen.Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < screen.Height(); ++y) {
    for (int x = 0; x < screen.Width(); ++x) {
      uint32_t rgb = screen.GetPixel(x, y);
      row[x * 3 + 0] = static_cast<png_byte>(rgb >> 16);
      row[x * 3 + 1] = static_cast<png_byte>(rgb >> 8);
      row[x * 3 + 2] = static_cast<png_byte>(rgb);
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool Screen::WritePng(const std::string& path, std::string* error) const {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    *error = std::strerror(errno);
    return false;
  }
  Failure failure;
  std::vector<png_byte> row(static_cast<size_t>(Width()) * 3);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  errno = 0;
  const bool encoded = png && info && Encode(png, info, f, *this, row.data());
  png_destroy_write_struct(&png, &info);
  if (!encoded) {
    std::fclose(f);
    *error = failure.why.empty() ? "the PNG encoder failed" : failure.why;
    return false;
  }
  // What is still buffered is written now; a full disk shows here.
  if (std::fflush(f) != 0 || std::ferror(f)) {
    *error = std::strerror(errno);
    std::fclose(f);
    return false;
  }
  if (std::fclose(f) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace board
