#include "devices/microphone.h"

#include <fcntl.h>
#include <sndfile.h>
#include <soxr.h>

#include <cmath>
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

// The whole file at `rate`, one channel.
std::vector<float> ReadFile(const std::string& name, double rate, std::string* why) {
  // Plain files only: a FIFO would block the board for ever.
  int fd = OpenPlainFileAt(AT_FDCWD, name.c_str(), O_RDONLY | O_NOFOLLOW, 0, why);
  if (fd < 0) return {};
  SF_INFO info{};
  SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!f) {
    *why = sf_strerror(nullptr);
    return {};
  }
  *why = speaker::Unplayable(info.samplerate, info.channels, info.frames);
  if (!why->empty()) {
    sf_close(f);
    return {};
  }
  std::vector<float> all(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<float> mono(static_cast<size_t>(got));
  for (sf_count_t i = 0; i < got; ++i) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += all[i * info.channels + c];
    mono[i] = sum / info.channels;
  }
  if (info.samplerate == rate || mono.empty()) return mono;
  size_t outLength = static_cast<size_t>(std::llround(mono.size() * rate / info.samplerate));
  if (outLength == 0) return {};  // too short to last one sample at this rate
  std::vector<float> out(outLength);
  size_t done = 0;
  soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  if (soxr_oneshot(info.samplerate, rate, 1, mono.data(), mono.size(), nullptr, out.data(), outLength, &done, nullptr,
                   &quality, nullptr)) {
    *why = "cannot convert its rate";
    return {};
  }
  out.resize(done);
  return out;
}

}  // namespace

Signal::Signal(double rate) : rate_(rate) {
  Parsed p;
  std::string why;
  if (!Parse(settings::Get("audio.mic"), &p, &why)) return;
  if (p.kind == "tone") toneHz_ = p.hz;
  if (p.kind == "file") {
    file_ = ReadFile(p.name, rate, &why);
    if (!why.empty()) {
      std::fprintf(stderr, "board: audio.mic: cannot read '%s': %s; the microphone is silent\n", p.name.c_str(),
                   why.c_str());
      trace::Log("wave", "microphone: cannot read '%s': %s", p.name.c_str(), why.c_str());
    }
  }
}

float Signal::At(uint64_t n) const {
  if (toneHz_ > 0) return 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * toneHz_ * n / rate_));
  return n < file_.size() ? file_[n] : 0.0f;
}

}  // namespace devices::microphone
