// The speaker's mixer and its WAV file, written with libsndfile as the run goes; the
// header is brought up to date after every write, so the file is complete whenever the
// program ends, also through exit().
#include "devices/speaker.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "board/session.h"
#include "board/trace.h"

namespace devices::speaker {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace {

struct Speaker {
  int64_t rendered = 0;  // frames of the timeline already in the file (or silent before it exists)
  std::vector<std::shared_ptr<Source>> sources;
  SNDFILE* file = nullptr;
  bool failed = false;  // the file could not be made: said once, then the speaker is mute
};

Speaker& S() {
  static Speaker& s = *new Speaker;
  return s;
}

void CloseFile() {
  if (S().file) sf_close(S().file);
  S().file = nullptr;
}

void AtExit() {
  Render();
  CloseFile();
}

// Made in BOARD_DIR itself, never through a link planted at its name.
bool OpenFile() {
  if (S().file) return true;
  if (S().failed) return false;
  int dir = ::open(BoardDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = dir < 0 ? -1 : ::openat(dir, "speaker.wav", O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (dir >= 0) ::close(dir);
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = fd < 0 ? nullptr : sf_open_fd(fd, SFM_WRITE, &info, SF_TRUE);
  if (!f) {
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "board: cannot write %s/speaker.wav; the speaker stays mute\n", BoardDir().c_str());
    S().failed = true;
    return false;
  }
  sf_command(f, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  S().file = f;
  return true;
}

void WriteFrames(const std::vector<float>& mix, int64_t frames) {
  std::vector<short> pcm(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < pcm.size(); ++i) {
    float v = std::clamp(mix[i], -1.0f, 1.0f);
    pcm[i] = static_cast<short>(std::lrint(v * 32767.0f));
  }
  sf_writef_short(S().file, pcm.data(), frames);
}

}  // namespace

void StartSession() {
  CloseFile();
  S() = Speaker{};
}

namespace {

}  // namespace

void Render() {
  auto& s = S();
  int64_t now = FrameAt(Now());
  if (now <= s.rendered) return;
  if (s.sources.empty() && !s.file) {  // silence before the first sound is written when it comes
    s.rendered = now;
    return;
  }
  if (!s.file) {
    if (!OpenFile()) {
      s.rendered = now;
      s.sources.clear();
      return;
    }
    s.rendered = 0;  // the file starts at board time 0, silent up to the first sound
  }
  constexpr int64_t kChunk = kRate;  // one second at a time
  std::vector<float> mix;
  while (s.rendered < now) {
    int64_t to = std::min(now, s.rendered + kChunk);
    mix.assign(static_cast<size_t>(to - s.rendered) * 2, 0.0f);
    for (auto& source : s.sources) source->Mix(s.rendered, to, mix.data());
    WriteFrames(mix, to - s.rendered);
    s.rendered = to;
  }
  std::erase_if(s.sources, [&](const auto& source) { return source->Done(now); });
}

void Add(std::shared_ptr<Source> source) {
  // From the first sound on, the end of the process renders what has sounded until then.
  static const bool exitHook = (std::atexit(AtExit), true);
  (void)exitHook;
  Render();
  S().sources.push_back(std::move(source));
}

void Remove(const Source* source) {
  Render();
  std::erase_if(S().sources, [&](const auto& s) { return s.get() == source; });
}

void Clip::Mix(int64_t from, int64_t to, float* mix) {
  int64_t begin = std::max(from, start_), end = std::min(to, End());
  for (int64_t f = begin; f < end; ++f) {
    size_t in = static_cast<size_t>(f - start_) * 2, out = static_cast<size_t>(f - from) * 2;
    mix[out] += samples_[in] * left_;
    mix[out + 1] += samples_[in + 1] * right_;
  }
}

std::vector<float> ToSpeakerFormat(const std::vector<float>& samples, int channels, double rate) {
  if (channels < 1 || rate <= 0) return {};
  size_t frames = samples.size() / channels;
  std::vector<float> stereo(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    stereo[2 * i] = samples[i * channels];
    stereo[2 * i + 1] = samples[i * channels + (channels > 1 ? 1 : 0)];
  }
  if (rate == kRate || frames == 0) return stereo;
  size_t outFrames = static_cast<size_t>(std::llround(frames * (kRate / rate)));
  std::vector<float> out(outFrames * 2);
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t error = nullptr;
  soxr_t resampler = soxr_create(rate, kRate, 2, &error, &io, &quality, nullptr);
  if (error) return {};
  // Fed a piece at a time: one call over a long sound (a minute of a recording) costs
  // several times as much inside the resampler.
  constexpr size_t kPiece = 8192;
  size_t done = 0;
  for (size_t at = 0; at < frames && !error;) {
    size_t used = 0, made = 0;
    error = soxr_process(resampler, stereo.data() + at * 2, std::min(kPiece, frames - at), &used, out.data() + done * 2,
                         outFrames - done, &made);
    at += used;
    done += made;
    if (!used && !made) break;  // the output is full
  }
  for (size_t made = 1; made && !error && done < outFrames;) {  // what the filter still holds
    made = 0;
    error = soxr_process(resampler, nullptr, 0, nullptr, out.data() + done * 2, outFrames - done, &made);
    done += made;
  }
  soxr_delete(resampler);
  if (error) return {};
  out.resize(done * 2);
  return out;
}

}  // namespace devices::speaker
