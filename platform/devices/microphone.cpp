#include "devices/microphone.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <sstream>

#include "board/host_files.h"
#include "board/settings.h"
#include "board/trace.h"
#include "devices/speaker.h"

namespace devices::microphone {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace {

struct Parsed {
  std::string kind;  // tone, silence, file
  double hz = 0;
  std::string name;
};

bool Parse(const std::string& text, Parsed* out, std::string* error) {
  std::istringstream in(text);
  in >> out->kind;
  if (out->kind == "silence") {
    std::string rest;
    if (!(in >> rest)) return true;
  } else if (out->kind == "tone") {
    std::string hz, rest;
    char* end = nullptr;
    if (in >> hz) out->hz = std::strtod(hz.c_str(), &end);
    if (end && *end == '\0' && out->hz >= 1 && out->hz <= 20000 && !(in >> rest)) return true;
    *error = "a tone is 'tone HZ' with HZ from 1 to 20000";
    return false;
  } else if (out->kind == "file") {
    std::getline(in >> std::ws, out->name);
    if (!out->name.empty()) return true;
    *error = "'file' needs the name of a host audio file";
    return false;
  }
  *error = "'" + text + "' is not tone HZ, silence or file NAME";
  return false;
}

// -1..1 as a full-scale 32-bit sample, to the nearest step; out of range is clipped.
int32_t FullScale(double x) {
  if (std::isnan(x)) return 0;
  int64_t v = std::llround(std::clamp(x, -1.0, 1.0) * 2147483648.0);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Every frame of the file as full-scale 32-bit samples, interleaved; empty with `why` set
// when it cannot be used.
std::vector<int32_t> ReadSamples(const std::string& name, SF_INFO* info, std::string* why) {
  // Plain files only: a FIFO would block the board for ever.
  int fd = OpenPlainFileAt(AT_FDCWD, name.c_str(), O_RDONLY | O_NOFOLLOW, 0, why);
  if (fd < 0) return {};
  SNDFILE* f = sf_open_fd(fd, SFM_READ, info, SF_TRUE);
  if (!f) {
    *why = sf_strerror(nullptr);
    return {};
  }
  *why = speaker::Unplayable(info->samplerate, info->channels, info->frames);
  if (!why->empty()) {
    sf_close(f);
    return {};
  }
  const size_t channels = info->channels;
  std::vector<int32_t> all(static_cast<size_t>(info->frames) * channels);
  size_t frames = 0;
  // libsndfile scales PCM to -1..1 by a power of two, so every sample of a PCM file comes
  // back exact. In pieces: the whole file as doubles would take twice the memory of its samples.
  std::vector<double> piece(4096 * channels);
  sf_count_t got;
  while (frames < static_cast<size_t>(info->frames) &&
         (got = sf_readf_double(f, piece.data(), std::min<sf_count_t>(4096, info->frames - frames))) > 0) {
    for (size_t i = 0; i < static_cast<size_t>(got) * channels; ++i) all[frames * channels + i] = FullScale(piece[i]);
    frames += static_cast<size_t>(got);
  }
  sf_close(f);
  all.resize(frames * channels);
  return all;
}

// The whole file at `rate` with `channels`, or one channel when the file has one (both
// sides hear it); 16-bit, interleaved.
std::vector<int16_t> ReadFile(const std::string& name, double rate, int channels, int* kept, std::string* why) {
  SF_INFO info{};
  std::vector<int32_t> all = ReadSamples(name, &info, why);
  if (!why->empty()) return {};
  const int from = info.channels;
  *kept = std::min(channels, from);
  const size_t frames = all.size() / from;
  if (*kept < from) {
    // Frame by frame in place: a frame is never written past where it is read. One channel
    // is the mean of all; two are the first two.
    for (size_t i = 0; i < frames; ++i) {
      const int32_t* in = &all[i * from];
      int32_t* out = &all[i * *kept];
      if (*kept == 1) {
        int64_t sum = 0;
        for (int c = 0; c < from; ++c) sum += in[c];
        out[0] = static_cast<int32_t>(sum / from - (sum % from < 0));  // rounded down, as the shifts are
      } else {
        out[0] = in[0], out[1] = in[1];
      }
    }
    all.resize(frames * *kept);
  }
  if (info.samplerate != rate && frames > 0) {
    size_t outFrames = static_cast<size_t>(std::llround(frames * rate / info.samplerate));
    if (outFrames == 0) return {};  // too short to last one sample at this rate
    std::vector<int32_t> out(outFrames * *kept);
    size_t done = 0;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT32_I, SOXR_INT32_I);
    soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    if (soxr_oneshot(info.samplerate, rate, *kept, all.data(), frames, nullptr, out.data(), outFrames, &done, &io,
                     &quality, nullptr)) {
      *why = "cannot convert its rate";
      return {};
    }
    out.resize(done * *kept);
    all.swap(out);
  }
  std::vector<int16_t> samples(all.size());
  for (size_t i = 0; i < all.size(); ++i) samples[i] = static_cast<int16_t>(all[i] >> 16);
  return samples;
}

}  // namespace

Signal::Signal(double rate, int channels) : rate_(rate) {
  Parsed p;
  std::string why;
  if (!Parse(settings::Get("audio.mic"), &p, &why)) return;
  if (p.kind == "tone") toneHz_ = p.hz;
  if (p.kind == "file") {
    file_ = ReadFile(p.name, rate, channels, &fileChannels_, &why);
    if (!why.empty()) {
      std::fprintf(stderr, "board: audio.mic: cannot read '%s': %s; the microphone is silent\n", p.name.c_str(),
                   why.c_str());
      trace::Log("wave", "microphone: cannot read '%s': %s", p.name.c_str(), why.c_str());
    }
  }
}

int16_t Signal::At(uint64_t n, int channel) const {
  if (toneHz_ > 0) return static_cast<int16_t>(std::lround(16384 * std::sin(2 * std::numbers::pi * toneHz_ * n / rate_)));
  if (n >= file_.size() / fileChannels_) return 0;
  return file_[n * fileChannels_ + std::min(channel, fileChannels_ - 1)];
}

}  // namespace devices::microphone
