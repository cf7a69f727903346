// PCM samples as the wave devices carry them: 8-bit unsigned or 16-bit signed little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <windows.h>

namespace audio {

// Every sample of `bytes` (whole blocks only) as -1..1, channels interleaved.
inline std::vector<float> PcmToFloat(const void* data, size_t bytes, const WAVEFORMATEX& f) {
  size_t size = f.wBitsPerSample / 8, count = bytes / f.nBlockAlign * f.nChannels;
  std::vector<float> out(count);
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < count; ++i) {
    if (size == 1) {
      out[i] = (p[i] - 128) / 128.0f;
    } else {
      int16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      out[i] = v / 32768.0f;
    }
  }
  return out;
}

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
