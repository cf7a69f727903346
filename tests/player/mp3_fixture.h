// MP3 files made at test time: a tone written as WAV and encoded with lame.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/run_program.h"

namespace player_test {

// Stereo sines, one after the other (frequency, seconds), as an MP3 at `kbps`; empty
// when lame fails.
inline std::vector<uint8_t> TonesMp3(const std::filesystem::path& dir, const std::vector<std::pair<double, double>>& tones,
                                     int rate = 44100, int kbps = 128) {
  std::string name = "tones";
  for (auto [hz, seconds] : tones) name += "-" + std::to_string(int(hz)) + "x" + std::to_string(int(seconds * 1000));
  auto wav = dir / (name + ".wav");
  auto mp3 = dir / (name + ".mp3");
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
  if (!f) return {};
  for (auto [hz, seconds] : tones) {
    std::vector<float> x(size_t(seconds * rate) * 2);
    for (size_t i = 0; i < x.size() / 2; ++i) x[2 * i] = x[2 * i + 1] = 0.5f * std::sin(2 * M_PI * hz * i / rate);
    sf_writef_float(f, x.data(), sf_count_t(x.size() / 2));
  }
  sf_close(f);
  std::string command = "lame --quiet -b " + std::to_string(kbps) + " '" + wav.string() + "' '" + mp3.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::string bytes = testing_support::ReadFile(mp3);
  return {bytes.begin(), bytes.end()};
}

// A stereo sine of `hz` lasting `seconds`.
inline std::vector<uint8_t> ToneMp3(const std::filesystem::path& dir, double hz, double seconds, int rate = 44100,
                                    int kbps = 128) {
  return TonesMp3(dir, {{hz, seconds}}, rate, kbps);
}

}  // namespace player_test
