#include "devices/bce_driver.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <winerror.h>

#include "board/settings.h"
#include "board/stream_buffers.h"
#include "devices/device_context.h"

namespace devices {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace {

constexpr uint16_t kBlack = 0x0000;
constexpr uint16_t kWhite = 0xFFFF;
// White, yellow, cyan, green, magenta, red, blue, black, in RGB565.
constexpr uint16_t kBars[8] = {0xFFFF, 0xFFE0, 0x07FF, 0x07E0, 0xF81F, 0xF800, 0x001F, 0x0000};

// Digits 0-9, 3 x 5, one row of three bits per entry (bit 2 is the left column).
constexpr uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

const char* RequestName(uint32_t code) {
  switch (code) {
    case kIoctlBceFillBuffer: return "IOCTL_BCE_FILL_BUFFER";
    case kIoctlBceGetBufferCount: return "IOCTL_BCE_GET_BUFFER_COUNT";
    default: return "unknown request";
  }
}

class BceDriver;
BceDriver* loadedDriver = nullptr;  // for the test backend

class BceDriver : public Device {
 public:
  BceDriver() : Device("bce") {
    config.rate = settings::GetInt("bce.rate");
    // `set bce.count` makes the driver report a count other than the buffers it has.
    std::string reported = settings::Get("bce.count");
    if (reported != "buffers") config.reportedCount = static_cast<uint32_t>(std::strtoul(reported.c_str(), nullptr, 0));
    loadedDriver = this;
  }
  ~BceDriver() override {
    if (loadedDriver == this) loadedDriver = nullptr;
  }
  bool Init(const std::u16string&) override {
    context().Trace("BCE1: loaded with %zu buffers of %dx%d", stream::Device0().buffers.size(),
                    stream::Device0().width, stream::Device0().height);
    return true;
  }
  void Unload() override {
    context().Trace("BCE1: unloaded after %llu fills", static_cast<unsigned long long>(state.frame));
  }

  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                 uint32_t* error) override {
    if (returned) *returned = 0;
    if (forcedFailures > 0) {
      --forcedFailures;
      context().Trace("BCE1: request 0x%X refused: forced failure", code);
      *error = forcedError;
      return false;
    }
    if (code != kIoctlBceFillBuffer && code != kIoctlBceGetBufferCount) {
      context().Trace("BCE1: request 0x%X refused: unknown code", code);
      *error = ERROR_INVALID_FUNCTION;
      return false;
    }
    // The record travels in the input buffer, which the count request also answers in.
    if (!in || inSize != kBceRecordSize || out || outSize != 0) {
      context().Trace("BCE1: %s refused: input %u bytes, output %u bytes (wants the %u-byte record and none)",
                      RequestName(code), in ? inSize : 0, out ? outSize : 0, kBceRecordSize);
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    BceBufferRequest record;
    if (!context().ReadRecord(in, inSize, &record)) {
      context().Trace("BCE1: %s refused: the record at %p cannot be reached", RequestName(code), in);
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    stream::StreamDevice& dev = stream::Device0();
    if (code == kIoctlBceGetBufferCount) {
      record.count = config.reportedCount.value_or(static_cast<uint32_t>(dev.buffers.size()));
      context().WriteRecord(const_cast<void*>(in), inSize, record);
      context().Trace("BCE1: IOCTL_BCE_GET_BUFFER_COUNT = %u", record.count);
      return true;
    }
    uint32_t index = record.bufferIndex;
    if (index >= dev.buffers.size()) {
      context().Trace("BCE1: IOCTL_BCE_FILL_BUFFER refused: no buffer %u of %zu", index, dev.buffers.size());
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    // The capture runs at its own rate: a request before the next frame has arrived is
    // refused, and the caller tries again.
    double interval = 1000.0 / static_cast<double>(config.rate);
    double now = static_cast<double>(context().Now());
    if (state.filled && now < state.nextFrameAt) {
      context().Trace("BCE1: IOCTL_BCE_FILL_BUFFER %u refused: next frame at %.1f ms", index, state.nextFrameAt);
      *error = ERROR_NOT_READY;
      return false;
    }
    // Frames arrive on a steady cadence; after a long pause the cadence starts again.
    state.nextFrameAt = state.filled ? state.nextFrameAt + interval : now + interval;
    if (state.nextFrameAt <= now) state.nextFrameAt = now + interval;
    state.filled = true;
    stream::CaptureBuffer& buffer = dev.buffers[index];
    PaintTestFrame(buffer.pixels.data(), dev.width, dev.height, state.frame);
    ++buffer.fills;
    context().Trace("BCE1: IOCTL_BCE_FILL_BUFFER %u = frame %llu", index,
                    static_cast<unsigned long long>(state.frame));
    ++state.frame;
    return true;
  }

  bce::Config config;
  bce::State state;
  int forcedFailures = 0;
  uint32_t forcedError = ERROR_GEN_FAILURE;
};

void FillRect(uint16_t* pixels, int width, int height, int x0, int y0, int x1, int y1, uint16_t colour) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0), x1 = std::min(x1, width), y1 = std::min(y1, height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) pixels[static_cast<size_t>(y) * width + x] = colour;
}

}  // namespace

std::unique_ptr<kernel::StreamDriver> CreateBceDriver() { return std::make_unique<BceDriver>(); }

namespace bce {

Config* LoadedConfig() { return loadedDriver ? &loadedDriver->config : nullptr; }
State* LoadedState() { return loadedDriver ? &loadedDriver->state : nullptr; }

void FailRequests(uint32_t error, int count) {
  if (!loadedDriver) return;
  loadedDriver->forcedError = error;
  loadedDriver->forcedFailures = count;
}

}  // namespace bce


void PaintTestFrame(uint16_t* pixels, int width, int height, uint64_t frame) {
  int band = std::max(1, height / 6);
  int step = std::max(1, width / 64);
  uint64_t shift = (frame * static_cast<uint64_t>(step)) % static_cast<uint64_t>(width);
  // The bars are the same on every row: paint the first and copy it down.
  if (band < height - band) {
    uint16_t* first = pixels + static_cast<size_t>(band) * width;
    for (int x = 0; x < width; ++x) first[x] = kBars[((static_cast<uint64_t>(x) + shift) % width) * 8 / width];
    for (int y = band + 1; y < height - band; ++y)
      std::memcpy(pixels + static_cast<size_t>(y) * width, first, static_cast<size_t>(width) * sizeof *first);
  }
  FillRect(pixels, width, height, 0, 0, width, band, kBlack);
  FillRect(pixels, width, height, 0, height - band, width, height, kWhite);

  // The frame number in the top band, in digits three cells wide and five high.
  int cell = std::max(1, band / 7);
  char digits[24];
  int n = std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(frame));
  for (int i = 0; i < n; ++i) {
    int left = cell + i * 4 * cell;
    for (int row = 0; row < 5; ++row)
      for (int col = 0; col < 3; ++col)
        if (kDigits[digits[i] - '0'][row] & (4 >> col))
          FillRect(pixels, width, band, left + col * cell, cell + row * cell, left + (col + 1) * cell,
                   cell + (row + 1) * cell, kWhite);
  }
}

}  // namespace devices
