// The floor for the recorder's benchmark: what a scripted minute of `record` leaves behind,
// made as directly as it can be. A minute of a 440 Hz tone captured at 11025 Hz with 8
// bits and saved as a 44-byte-header WAV, and the speaker's output of the run (44100 Hz,
// stereo, 16 bits): the start and stop sounds and the playback of the recording, resampled,
// at the times the script plays them, silence elsewhere, to the length given.
//   recorder_floor DIR SPEAKER_FRAMES
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 11025;
constexpr int kSpeakerRate = 44100;

void Put(std::vector<uint8_t>& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> Header(uint32_t rate, uint16_t channels, uint16_t bits, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  auto tag = [&](const char* t) { h.insert(h.end(), t, t + 4); };
  tag("RIFF"), Put(h, dataBytes + 36, 4), tag("WAVE"), tag("fmt "), Put(h, 16, 4), Put(h, 1, 2), Put(h, channels, 2),
      Put(h, rate, 4), Put(h, rate * align, 4), Put(h, align, 2), Put(h, bits, 2), tag("data"), Put(h, dataBytes, 4);
  return h;
}

bool Write(const std::string& path, const std::vector<uint8_t>& header, const void* data, size_t bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() && std::fwrite(data, 1, bytes, f) == bytes;
  return std::fclose(f) == 0 && ok;
}

// A sine into the speaker's frames from `at` seconds for `seconds`.
void Beep(std::vector<int16_t>& frames, double at, double seconds, double hz) {
  size_t first = static_cast<size_t>(at * kSpeakerRate), n = static_cast<size_t>(seconds * kSpeakerRate);
  for (size_t i = 0; i < n && 2 * (first + i) + 1 < frames.size(); ++i) {
    int16_t v = static_cast<int16_t>(8000 * std::sin(2 * kPi * hz * static_cast<double>(i) / kSpeakerRate));
    frames[2 * (first + i)] = frames[2 * (first + i) + 1] = v;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string dir = argv[1];
  size_t speakerFrames = std::strtoul(argv[2], nullptr, 10);

  // The recording: a minute of the tone, 8-bit unsigned.
  std::vector<uint8_t> recording(60 * kRate);
  for (size_t i = 0; i < recording.size(); ++i)
    recording[i] = static_cast<uint8_t>(128 + 100 * std::sin(2 * kPi * 440 * static_cast<double>(i) / kRate));
  if (!Write(dir + "/fs/Record0.wav", Header(kRate, 1, 8, static_cast<uint32_t>(recording.size())), recording.data(),
             recording.size()))
    return 1;

  // The speaker: the start sound at 0.5 s, the stop sound after Stop at 60.6 s, and the
  // playback from 61.5 s, each source sample held for four speaker frames.
  std::vector<int16_t> frames(2 * speakerFrames, 0);
  Beep(frames, 0.5, 0.1, 440);
  Beep(frames, 60.655, 0.1, 880);
  size_t at = static_cast<size_t>(61.5 * kSpeakerRate);
  for (size_t i = 0; i < recording.size(); ++i)
    for (size_t k = 0; k < 4 && 2 * (at + 4 * i + k) + 1 < frames.size(); ++k) {
      int16_t v = static_cast<int16_t>((recording[i] - 128) * 256);
      frames[2 * (at + 4 * i + k)] = frames[2 * (at + 4 * i + k) + 1] = v;
    }
  size_t bytes = frames.size() * sizeof(int16_t);
  return Write(dir + "/speaker.wav", Header(kSpeakerRate, 2, 16, static_cast<uint32_t>(bytes)), frames.data(), bytes)
             ? 0
             : 1;
}
