// The board's screen: one frame buffer that windows, GDI, EGL surfaces and the
// display driver all draw into.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board {

enum class PixelFormat { RGB565, ARGB8888 };

struct ScreenConfig {
  int width = 800;
  int height = 480;
  PixelFormat format = PixelFormat::RGB565;
};

// "800x480", "640x480 argb8888".
bool ParseScreenConfig(const std::string& text, ScreenConfig* out, std::string* error);

class Screen {
 public:
  void Configure(const ScreenConfig& config);

  int Width() const { return config_.width; }
  int Height() const { return config_.height; }
  PixelFormat Format() const { return config_.format; }
  int BytesPerPixel() const { return config_.format == PixelFormat::RGB565 ? 2 : 4; }
  int Stride() const { return config_.width * BytesPerPixel(); }
  uint8_t* Bits() { return pixels_.data(); }
  const uint8_t* Bits() const { return pixels_.data(); }
  size_t SizeBytes() const { return pixels_.size(); }
  // Where the display controller reads the frame buffer: the physical address the
  // display driver's escape hands to other drivers (the TV-out's source, say).
  static constexpr uint32_t kPhysicalAddress = 0x4F000000;

  // Colours as 0x00RRGGBB.
  uint32_t GetPixel(int x, int y) const;
  void SetPixel(int x, int y, uint32_t rgb);
  // Fills [left, right) x [top, bottom), clipped to the screen.
  void Fill(int left, int top, int right, int bottom, uint32_t rgb);

  // Writes the screen as an 8-bit RGB PNG. False with *error saying why (the host's
  // reason, or the encoder's) when the file cannot be written whole.
  bool WritePng(const std::string& path, std::string* error) const;

  static uint32_t Pack(PixelFormat f, uint32_t rgb);
  static uint32_t Unpack(PixelFormat f, uint32_t value);

 private:
  ScreenConfig config_;
  std::vector<uint8_t> pixels_;
};

Screen& TheScreen();

// The colour of the empty desktop, painted where no window is.
constexpr uint32_t kDesktopColour = 0x3A6EA5;

}  // namespace board
