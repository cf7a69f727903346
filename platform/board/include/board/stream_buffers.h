// The capture buffers of the board's stream device: the memory that the "BCE1:" driver
// fills and that the graphics core's texture-stream extension shows as stream device 0.
// One store, so both sides see the same count and the same pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace board::stream {

// RGB565 pixels, rows first to last with no gap, as the capture hardware writes them.
struct CaptureBuffer {
  std::vector<uint16_t> pixels;
  uint64_t fills = 0;  // how often the driver has filled it; the extension uploads on change
};

struct StreamDevice {
  std::string name;  // what glGetTexStreamDeviceNameQTX reports
  int width = 0;
  int height = 0;
  std::vector<CaptureBuffer> buffers;
};

// Stream device 0, sized by `set bce.buffers N` and `set bce.size WxH` when the session
// opened.
StreamDevice& Device0();
// Forgets the buffers of the last session; the next use sizes them from the settings.
void ResetStreamBuffers();

// Parses "WxH" with each side from 1 to kMaxSide.
constexpr int kMaxSide = 2048;
constexpr int kMaxBuffers = 32;
bool ParseSize(const std::string& text, int* width, int* height);

}  // namespace board::stream
