#include "snv_decoder.h"

#include <mpg123.h>
#include <soxr.h>

#include <algorithm>

#include "devices/speaker.h"

namespace devices::snv {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on

Mp3Feed::Mp3Feed() { Reset(); }

Mp3Feed::~Mp3Feed() {
  CloseConverter();
  if (handle_) mpg123_delete(handle_);
}

void Mp3Feed::CloseConverter() {
  if (converter_) soxr_delete(converter_);
  converter_ = nullptr;
}

void Mp3Feed::Reset() {
  CloseConverter();
  if (handle_) mpg123_delete(handle_);
  handle_ = nullptr;
  rate_ = 0;
  channels_ = 0;
  frames_ = 0;
  int error = MPG123_OK;
  mpg123_handle* h = mpg123_new(nullptr, &error);
  if (!h) return;
  // Float samples whatever the stream, and no complaints on standard error about the
  // bytes that are no audio: the driver reports through its own trace.
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  if (mpg123_open_feed(h) != MPG123_OK) {
    mpg123_delete(h);
    return;
  }
  handle_ = h;
}

void Mp3Feed::Feed(const uint8_t* bytes, size_t size, std::vector<float>* out) {
  if (!handle_) return;
  if (size && mpg123_feed(handle_, bytes, size) != MPG123_OK) return;
  for (;;) {
    off_t frame = 0;
    unsigned char* audio = nullptr;
    size_t audioBytes = 0;
    int r = mpg123_decode_frame(handle_, &frame, &audio, &audioBytes);
    if (r == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0, encoding = 0;
      mpg123_getformat(handle_, &rate, &channels, &encoding);
      // A new rate: what the converter holds of the old one is played first.
      if (rate != rate_) Drain(out);
      rate_ = rate;
      channels_ = channels;
      continue;
    }
    if (r == MPG123_OK) {
      if (audio && channels_ > 0) {
        size_t frames = audioBytes / sizeof(float) / static_cast<size_t>(channels_);
        Convert(reinterpret_cast<const float*>(audio), frames, out);
        frames_ += frames;
      }
      continue;
    }
    break;  // needs more bytes, or the rest is no audio
  }
}

void Mp3Feed::Convert(const float* samples, size_t frames, std::vector<float>* out) {
  if (!frames || rate_ <= 0) return;
  if (rate_ == speaker::kRate && channels_ == 2) {  // the speaker's own format goes straight through
    out->insert(out->end(), samples, samples + frames * 2);
    return;
  }
  std::vector<float> stereo(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    stereo[2 * i] = samples[i * channels_];
    stereo[2 * i + 1] = samples[i * channels_ + (channels_ > 1 ? 1 : 0)];
  }
  if (rate_ == speaker::kRate) {
    out->insert(out->end(), stereo.begin(), stereo.end());
    return;
  }
  // One converter for the whole stream, so chunk edges make no clicks.
  if (!converter_) {
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    soxr_error_t error = nullptr;
    converter_ = soxr_create(static_cast<double>(rate_), speaker::kRate, 2, &error, &io, &quality, nullptr);
    if (error || !converter_) {
      converter_ = nullptr;
      return;
    }
  }
  size_t room = static_cast<size_t>(static_cast<double>(frames) * speaker::kRate / static_cast<double>(rate_)) + 64;
  std::vector<float> converted(room * 2);
  size_t used = 0, made = 0;
  if (soxr_process(converter_, stereo.data(), frames, &used, converted.data(), room, &made)) return;
  out->insert(out->end(), converted.begin(), converted.begin() + static_cast<std::ptrdiff_t>(made * 2));
}

void Mp3Feed::Drain(std::vector<float>* out) {
  if (!converter_) return;
  std::vector<float> tail(4096 * 2);
  for (;;) {
    size_t made = 0;
    if (soxr_process(converter_, nullptr, 0, nullptr, tail.data(), 4096, &made) || made == 0) break;
    out->insert(out->end(), tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(made * 2));
  }
  CloseConverter();
}

void Mp3Feed::Finish(std::vector<float>* out) { Drain(out); }

}  // namespace devices::snv
