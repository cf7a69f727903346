// "bc_example.dll", the stream capture driver with its device "BCE1:".
//
// The device manager loads it by that name from the registry key a program writes, and
// it fills the capture buffers of stream device 0 (board/stream_buffers.h) on request.
// Its requests and record are in <board/bce_device.h>.
#pragma once

#include <cstdint>
#include <optional>
#include <memory>

#include <board/bce_device.h>

#include "kernel/driver.h"

namespace devices {

std::unique_ptr<kernel::StreamDriver> CreateBceDriver();

// Paints frame `frame` of the moving test picture into a width x height RGB565 buffer:
// a black band at the top with the frame number, colour bars that move one step a frame,
// and a white band at the bottom.
void PaintTestFrame(uint16_t* pixels, int width, int height, uint64_t frame);

namespace bce {

// Fixed when the driver loads, from the board's settings (the buffers themselves are
// sized by the session: board/stream_buffers.h).
struct Config {
  long rate = 30;  // frames a second the capture delivers; faster fills are refused
  // The count the driver reports (`set bce.count`); empty: the buffers it has.
  std::optional<uint32_t> reportedCount;
};

// What changes as the capture runs.
struct State {
  uint64_t frame = 0;        // the number of the next frame painted
  bool filled = false;       // a fill has succeeded since loading
  double nextFrameAt = 0;    // board time at which the next frame arrives
};

// The test backend of the driver instance loaded last: read or set its configuration and
// state, and make requests fail, without going through its requests. Null / no effect
// while none is loaded.
Config* LoadedConfig();
State* LoadedState();
// The next `count` requests fail with `error` before the driver looks at them.
void FailRequests(uint32_t error, int count);

}  // namespace bce
}  // namespace devices
