// The board's speaker: mixes what sounds into BOARD_DIR/speaker.wav, 16-bit stereo at
// 44100 Hz, with board time as file time and silence where nothing plays, so a person
// can listen to a run and tests can measure it.
//
// Sources are mixed lazily: whoever changes what sounds first renders the speaker up to
// the present, so each stretch of the file is mixed with the state that held during it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "board/clock.h"

namespace devices::speaker {

constexpr int kRate = 44100;

// The speaker frame at a board time.
inline int64_t FrameAt(board::Millis t) { return static_cast<int64_t>(t * kRate / 1000); }

// Something that sounds: adds its frames [from, to) of the speaker's timeline, stereo
// interleaved, to `mix` (which holds (to - from) * 2 values).
class Source {
 public:
  virtual ~Source() = default;
  virtual void Mix(int64_t from, int64_t to, float* mix) = 0;
  // True once nothing more will ever sound from frame `frame` on: the speaker drops it.
  virtual bool Done(int64_t frame) const = 0;
};

// Mixes every source up to the present into the file.
// Starts the speaker over for a new board session: nothing sounding, a new speaker.wav.
void StartSession();

void Render();
// Renders, then adds a source from now on.
void Add(std::shared_ptr<Source> source);
// Renders, then drops a source.
void Remove(const Source* source);

// A recorded sound: `samples` (stereo interleaved, at kRate) sounding from frame `start`,
// each channel scaled by its gain.
class Clip : public Source {
 public:
  Clip(std::vector<float> samples, int64_t start, float left, float right)
      : samples_(std::move(samples)), start_(start), left_(left), right_(right) {}
  void Mix(int64_t from, int64_t to, float* mix) override;
  bool Done(int64_t frame) const override { return frame >= End(); }
  int64_t End() const { return start_ + static_cast<int64_t>(samples_.size() / 2); }

 private:
  std::vector<float> samples_;
  int64_t start_;
  float left_, right_;
};

// What the speaker and the microphone take as one sound from a file, as a device's output
// would: rates from 1,000 to 192,000 Hz, 1 to 8 channels, at most five minutes and no more
// samples than five minutes of 48,000 Hz stereo.
constexpr double kMinSoundRate = 1000, kMaxSoundRate = 192000;
constexpr int kMaxSoundChannels = 8;
constexpr int64_t kMaxSoundSeconds = 300;
constexpr int64_t kMaxSoundSamples = kMaxSoundSeconds * 48000 * 2;
// Empty when a sound of this shape can be played, the reason otherwise.
std::string Unplayable(double rate, int channels, int64_t frames);

// Converts `frames` frames of `channels`-channel audio at `rate` to the speaker's stereo
// at kRate. One channel goes to both sides; more than two keep the first two.
std::vector<float> ToSpeakerFormat(const std::vector<float>& samples, int channels, double rate);

// The gains of a wave-output volume: low word left, high word right.
inline float LeftGain(uint32_t volume) { return (volume & 0xFFFF) / 65535.0f; }
inline float RightGain(uint32_t volume) { return (volume >> 16) / 65535.0f; }

}  // namespace devices::speaker
