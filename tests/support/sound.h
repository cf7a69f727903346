// Sound for the tests: wave formats, device positions, and measuring what a file holds.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <windows.h>

namespace testing_support {

inline WAVEFORMATEX Pcm(WORD channels, DWORD rate, WORD bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  f.wBitsPerSample = bits;
  return f;
}

inline DWORD PositionBytes(HWAVEIN h) {
  MMTIME t{};
  t.wType = TIME_BYTES;
  return waveInGetPosition(h, &t, sizeof t) == MMSYSERR_NOERROR ? t.u.cb : 0xFFFFFFFF;
}
inline DWORD PositionBytes(HWAVEOUT h) {
  MMTIME t{};
  t.wType = TIME_BYTES;
  return waveOutGetPosition(h, &t, sizeof t) == MMSYSERR_NOERROR ? t.u.cb : 0xFFFFFFFF;
}

// Power of a frequency in samples (Goertzel), normalised so a full-scale sine gives 1/4.
inline double Power(const std::vector<float>& x, double hz, double rate) {
  if (x.empty()) return 0;
  double w = 2 * M_PI * hz / rate, c = 2 * std::cos(w), s1 = 0, s2 = 0;
  for (float v : x) {
    double s = v + c * s1 - s2;
    s2 = s1;
    s1 = s;
  }
  double p = s1 * s1 + s2 * s2 - c * s1 * s2;
  return p / (double(x.size()) * x.size());
}

inline double Peak(const std::vector<float>& x) {
  double m = 0;
  for (float v : x) m = std::max(m, double(std::fabs(v)));
  return m;
}

// One channel of a stretch of a sound file, in seconds.
struct Sound {
  int rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved
  std::vector<float> Channel(int c, double from, double to) const {
    std::vector<float> out;
    size_t frames = samples.size() / channels;
    for (size_t i = size_t(from * rate); i < frames && i < size_t(to * rate); ++i) out.push_back(samples[i * channels + c]);
    return out;
  }
};

inline Sound ReadSound(const std::filesystem::path& path) {
  Sound s;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return s;
  s.rate = info.samplerate;
  s.channels = info.channels;
  s.samples.resize(size_t(info.frames) * info.channels);
  sf_readf_float(f, s.samples.data(), info.frames);
  sf_close(f);
  return s;
}

// A RIFF/WAVE file with `dataBytes` bytes of `fill` after its 44-byte header (as the
// recorder writes PCM), or of another format tag and channel count.
std::vector<uint8_t> WaveFile(uint32_t rate, uint16_t bits, uint32_t dataBytes, uint8_t fill = 0x80,
                              uint16_t channels = 1, uint16_t tag = 1);
// The same with the 68-byte extensible header (WAVE_FORMAT_EXTENSIBLE) naming `subformat`.
std::vector<uint8_t> ExtensibleWaveFile(uint32_t rate, uint16_t bits, uint16_t channels, uint16_t subformat,
                                        uint32_t dataBytes, uint8_t fill);
// Little-endian fields of a file's bytes.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at);
uint16_t Le16(const std::vector<uint8_t>& b, size_t at);

}  // namespace testing_support
