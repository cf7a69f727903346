// The board's microphone: what the wave-input device hears, chosen by `set audio.mic`:
//   tone HZ       a sine at half of full scale
//   silence
//   file NAME     a host audio file (any format libsndfile reads), converted to the rate
//                 and channels the input was opened with; silence after it
//
// Samples are 16-bit; an 8-bit input takes the top byte of each. A file of 8 or 16-bit
// PCM is read in its own integers, so a file in the opened format is heard sample for
// sample and 8 <-> 16 bits is a shift, as a person comparing a recording with what was
// played into the microphone expects. Wider samples keep their top 16 bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace devices::microphone {

class Signal {
 public:
  // The signal of the current setting at `rate` with `channels` (1 or 2). A file that
  // cannot be read is reported on standard error and heard as silence.
  Signal(double rate, int channels);
  // Sample n (from the start of the capture) of a channel.
  int16_t At(uint64_t n, int channel) const;

 private:
  double rate_;
  double toneHz_ = 0;
  int fileChannels_ = 1;        // 1, or the input's channels
  std::vector<int16_t> file_;  // interleaved
};

}  // namespace devices::microphone
