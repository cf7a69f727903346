// Screen dumps read back for tests: a PNG as 8-bit RGB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace testing_support {

struct Image {
  int width = 0, height = 0;  // 0 x 0 when the file could not be read
  std::vector<uint8_t> rgb;
  // The pixel at (x, y) as 0x00RRGGBB.
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
};

// Reads a PNG; an unreadable or missing file gives an empty image.
Image ReadPng(const std::filesystem::path& path);

}  // namespace testing_support
