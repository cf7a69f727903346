// The board's microphone: what the wave-input device hears, chosen by `set audio.mic`:
//   tone HZ       a sine at half of full scale
//   silence
//   file NAME     a host audio file (any format libsndfile reads), mixed to one channel
//                 and converted to the rate the input was opened with; silence after it
#pragma once

#include <string>
#include <vector>

namespace devices::microphone {

class Signal {
 public:
  // The signal of the current setting at `rate`. A file that cannot be read is reported
  // on standard error and heard as silence.
  explicit Signal(double rate);
  // Sample n (from the start of the capture) in -1..1.
  float At(uint64_t n) const;

 private:
  double rate_;
  double toneHz_ = 0;
  std::vector<float> file_;
};

}  // namespace devices::microphone
