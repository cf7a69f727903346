// "BCE1:", the stream capture device of "bc_example.dll": its requests and the record
// they carry, as a program on the device sees them. The driver and the tests share this
// header; it holds declarations only.
#pragma once

#include <cstdint>

namespace board {

// Request codes: plain numbers, not built with CTL_CODE.
constexpr uint32_t kIoctlBceFillBuffer = 0x800;       // fill the buffer in the record's index
constexpr uint32_t kIoctlBceGetBufferCount = 0x801;   // answer the number of buffers in the record's count

// Both requests pass this record, and only it, as their input buffer, and no output
// buffer. The count request answers in the same record.
struct BceBufferRequest {
  uint32_t count;        // written by IOCTL_BCE_GET_BUFFER_COUNT
  uint32_t bufferIndex;  // read by IOCTL_BCE_FILL_BUFFER
};
constexpr uint32_t kBceRecordSize = 8;
static_assert(sizeof(BceBufferRequest) == kBceRecordSize);

// A fill before the next frame has arrived fails with ERROR_NOT_READY; the caller tries
// again. A record of another size, an output buffer, or an index past the buffers fails
// with ERROR_INVALID_PARAMETER; another code with ERROR_INVALID_FUNCTION.

}  // namespace board
