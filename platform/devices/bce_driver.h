// "bc_example.dll", the stream capture driver with its device "BCE1:".
//
// The device manager loads it by that name from the registry key a program writes, and
// it fills the capture buffers of stream device 0 (board/stream_buffers.h) on request.
#pragma once

#include <cstdint>
#include <memory>

#include "kernel/driver.h"

namespace board {

// Its request codes: plain numbers, not built with CTL_CODE.
constexpr uint32_t kIoctlBceFillBuffer = 0x800;
constexpr uint32_t kIoctlBceGetBufferCount = 0x801;
// Both requests take the 8-byte record {count, buffer index} as their input and no output.
constexpr uint32_t kBceRecordSize = 8;

std::unique_ptr<StreamDriver> CreateBceDriver();

// Paints frame `frame` of the moving test picture into a width x height RGB565 buffer:
// a black band at the top with the frame number, colour bars that move one step a frame,
// and a white band at the bottom.
void PaintTestFrame(uint16_t* pixels, int width, int height, uint64_t frame);

}  // namespace board
