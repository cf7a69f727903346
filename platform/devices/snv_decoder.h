// The MPEG audio decoding of SNV0:, over libmpg123 in feed mode: bytes go in as the
// program hands them over, in chunks of any size and split anywhere, and the decoded
// audio comes out in the speaker's format (stereo at its rate).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct mpg123_handle_struct;
struct soxr;

namespace devices::snv {

class Mp3Feed {
 public:
  Mp3Feed();
  ~Mp3Feed();
  Mp3Feed(const Mp3Feed&) = delete;
  Mp3Feed& operator=(const Mp3Feed&) = delete;

  // Forgets the stream so far: the next bytes start a new one.
  void Reset();
  // Decodes what `bytes` completes and appends it to `out` (stereo interleaved at the
  // speaker's rate). Bytes that are no MPEG audio are skipped as the decoder resyncs.
  void Feed(const uint8_t* bytes, size_t size, std::vector<float>* out);
  // The end of the stream: appends what the rate conversion still holds.
  void Finish(std::vector<float>* out);

  // The stream's channels, 0 before its first frame.
  int Channels() const { return channels_; }
  // Frames decoded so far, at the stream's own rate.
  uint64_t Frames() const { return frames_; }
  bool Ok() const { return handle_ != nullptr; }

 private:
  void Convert(const float* samples, size_t frames, std::vector<float>* out);
  void Drain(std::vector<float>* out);
  void CloseConverter();

  mpg123_handle_struct* handle_ = nullptr;
  soxr* converter_ = nullptr;  // only while the stream's rate is not the speaker's
  long rate_ = 0;
  int channels_ = 0;
  uint64_t frames_ = 0;
};

}  // namespace devices::snv
