// PCM samples as the wave devices carry them: 8-bit unsigned or 16-bit signed little-endian.
#pragma once

#include <cstdint>

namespace audio {

// One 16-bit sample written at `to` in the format's size: 8 bits take its top byte,
// made unsigned, so 8 <-> 16 bits is a shift and nothing drifts.
inline void PutSample(int16_t s, uint8_t* to, int bits) {
  if (bits == 8) {
    *to = static_cast<uint8_t>((s >> 8) + 128);
  } else {
    to[0] = static_cast<uint8_t>(s & 0xFF);
    to[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
  }
}

}  // namespace audio
