// A memory DC over a 32-bit DIB section, so a test reads exactly the pixels drawn.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "message_log.h"

namespace user_test {

// A memory DC drawing into a top-down 32-bit DIB section of w x h, cleared to `fill`.
inline HDC MemoryCanvas(int w, int h, uint32_t fill, uint32_t** bits, HBITMAP* bitmap) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* p = nullptr;
  *bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &p, nullptr, 0);
  EXPECT_NE(*bitmap, nullptr);
  *bits = static_cast<uint32_t*>(p);
  for (int i = 0; i < w * h; ++i) (*bits)[i] = fill;
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_NE(SelectObject(dc, *bitmap), nullptr);
  return dc;
}

class PixelTest : public UserTest {
 protected:
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
    UserTest::TearDown();
  }
  // A w x h canvas filled with `fill` (0x00RRGGBB).
  HDC Canvas(int w, int h, uint32_t fill = 0xFFFFFF) {
    w_ = w;
    h_ = h;
    dc_ = MemoryCanvas(w, h, fill, &bits_, &bitmap_);
    return dc_;
  }
  uint32_t At(int x, int y) const { return bits_[y * w_ + x]; }
  // The canvas as rows of one letter a pixel, each colour named in `names`, '?' for others.
  std::vector<std::string> Rows(const std::vector<std::pair<char, uint32_t>>& names) const {
    std::vector<std::string> rows;
    for (int y = 0; y < h_; ++y) {
      std::string row;
      for (int x = 0; x < w_; ++x) {
        char c = '?';
        for (const auto& [letter, rgb] : names)
          if (At(x, y) == rgb) c = letter;
        row += c;
      }
      rows.push_back(row);
    }
    return rows;
  }
  // The box around every pixel of colour rgb; empty when there is none.
  RECT Box(uint32_t rgb) const {
    RECT b{w_, h_, 0, 0};
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x)
        if (At(x, y) == rgb) b = RECT{std::min<LONG>(b.left, x), std::min<LONG>(b.top, y),
                                      std::max<LONG>(b.right, x + 1), std::max<LONG>(b.bottom, y + 1)};
    return b.left < b.right ? b : RECT{};
  }
  int Count(uint32_t rgb) const {
    int n = 0;
    for (int i = 0; i < w_ * h_; ++i) n += bits_[i] == rgb;
    return n;
  }

  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  uint32_t* bits_ = nullptr;
  int w_ = 0, h_ = 0;
};

}  // namespace user_test
