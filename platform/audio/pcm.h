// PCM samples as the wave devices carry them: 8-bit unsigned or 16-bit signed little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

namespace audio {

// One sample (-1..1) in the format's size, written at `to`.
inline void PutSample(float v, uint8_t* to, int bits) {
  v = v < -1 ? -1 : (v > 1 ? 1 : v);
  if (bits == 8) {
    int s = static_cast<int>(v * 127.0f + 128.5f);
    *to = static_cast<uint8_t>(s < 0 ? 0 : (s > 255 ? 255 : s));
  } else {
    int16_t s = static_cast<int16_t>(v * 32767.0f);
    std::memcpy(to, &s, 2);
  }
}

}  // namespace audio
