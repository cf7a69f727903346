// PlaySoundW and MessageBeep: sounds the system plays on the speaker through wave-output
// device 0, at its volume. A synchronous sound returns once it has sounded on the board
// clock; an asynchronous one (and every beep) cuts short the asynchronous sound before it.
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "audio/wave_devices.h"
#include "calls.h"
#include "board/clock.h"
#include "board/session.h"
#include "board/trace.h"
#include "devices/speaker.h"
#include "kernel/errors.h"
#include "kernel/strings.h"
#include "kernel/system_files.h"

namespace audio {
namespace {

std::shared_ptr<devices::speaker::Clip>& Pending() {  // the asynchronous sound still sounding
  static std::shared_ptr<devices::speaker::Clip>& clip = *new std::shared_ptr<devices::speaker::Clip>;
  return clip;
}

}  // namespace

void ResetSystemSounds() { Pending().reset(); }

namespace {

// The device's beep: 150 ms of 1 kHz at half of full scale.
std::vector<float> Beep() {
  constexpr int kFrames = devices::speaker::kRate * 150 / 1000;
  std::vector<float> out(kFrames * 2);
  for (int i = 0; i < kFrames; ++i)
    out[2 * i] = out[2 * i + 1] =
        0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * i / devices::speaker::kRate));
  return out;
}

bool KnownAlias(std::u16string_view name) {
  for (std::u16string_view alias : {u"SystemDefault", u"SystemAsterisk", u"SystemExclamation", u"SystemHand",
                                    u"SystemQuestion", u"SystemStart", u"SystemExit"})
    if (kernel::EqualsNoCase(name, alias)) return true;
  return false;
}

enum class Read { kOk, kMissing, kRefused };

// A WAV (or any file libsndfile reads) of the board's file system, as the speaker plays it.
// A sound the device's output cannot take (Unplayable) is refused, not replaced.
Read ReadSound(LPCWSTR name, std::vector<float>* out, std::string* why) {
  DWORD error = 0;
  int fd = kernel::OpenBoardFileForReading(name, &error);
  if (fd < 0) {
    *why = kernel::ErrorName(error);
    return Read::kMissing;
  }
  SF_INFO info{};
  // libsndfile owns the descriptor from here on, and closes it itself when the open fails.
  SNDFILE* f = sf_open_fd(fd, SFM_READ, &info, SF_TRUE);
  if (!f) {
    *why = "not a sound file";
    return Read::kMissing;
  }
  *why = devices::speaker::Unplayable(info.samplerate, info.channels, info.frames);
  if (!why->empty()) {
    sf_close(f);
    return Read::kRefused;
  }
  std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
  sf_count_t got = sf_readf_float(f, samples.data(), info.frames);
  sf_close(f);
  samples.resize(static_cast<size_t>(got) * info.channels);
  *out = devices::speaker::ToSpeakerFormat(samples, info.channels, info.samplerate);
  if (out->empty() && !samples.empty()) {
    *why = "it is shorter than one frame of the speaker";
    return Read::kRefused;
  }
  return Read::kOk;
}

// Puts a sound on the speaker from now; returns the board time at which it has sounded.
board::Millis Sound(std::vector<float> samples, bool async) {
  if (Pending()) devices::speaker::Remove(Pending().get());
  Pending().reset();
  DWORD volume = DeviceVolume(0);
  int64_t start = devices::speaker::FrameAt(board::Now());
  auto clip = std::make_shared<devices::speaker::Clip>(std::move(samples), start, devices::speaker::LeftGain(volume),
                                                     devices::speaker::RightGain(volume));
  int64_t frames = clip->End() - start;
  devices::speaker::Add(clip);
  if (async) Pending() = clip;
  return board::Now() + (frames * 1000 + devices::speaker::kRate - 1) / devices::speaker::kRate;
}

}  // namespace
}  // namespace audio

using namespace audio;

BOOL WINAPI PlaySoundW(LPCWSTR pszSound, HMODULE hmod, DWORD fdwSound) {
  (void)hmod;
  std::string name = pszSound ? kernel::Utf16ToUtf8(std::u16string(pszSound)) : "(none)";
  auto done = [&](BOOL result, const char* what) {
    board::trace::Log("wave", "PlaySoundW \"%s\" %#x -> %s (%s)", name.c_str(), fdwSound, result ? "TRUE" : "FALSE", what);
    return result;
  };
  MMRESULT r;
  if (WaveEnter("PlaySoundW", &r)) return done(FALSE, "fault");
  if (!pszSound) {  // stops the asynchronous sound
    if (Pending()) devices::speaker::Remove(Pending().get());
    Pending().reset();
    return done(TRUE, "stopped");
  }
  if (fdwSound & (SND_MEMORY | SND_LOOP | (SND_RESOURCE & ~SND_ASYNC))) return done(FALSE, "not supported");
  if (OutputCount() == 0) return done(FALSE, "no output device");
  bool async = fdwSound & SND_ASYNC;
  std::vector<float> samples;
  std::string why;
  const char* what = "file";
  bool alias = !(fdwSound & SND_FILENAME) && KnownAlias(pszSound);
  if (alias) {
    samples = Beep();
    what = "alias";
  } else if (Read read = (fdwSound & SND_ALIAS) ? Read::kMissing : ReadSound(pszSound, &samples, &why);
             read != Read::kOk) {
    if (read == Read::kRefused) return done(FALSE, why.c_str());
    if (fdwSound & SND_NODEFAULT) return done(FALSE, (fdwSound & SND_ALIAS) ? "unknown alias" : why.c_str());
    samples = Beep();
    what = "default sound";
  }
  board::Millis end = Sound(std::move(samples), async);
  BOOL result = done(TRUE, what);
  if (!async) board::WaitUntil([end] { return board::Now() >= end; }, end, board::WaitKind::Plain);
  return result;
}

BOOL WINAPI MessageBeep(UINT uType) {
  MMRESULT r;
  auto done = [&](BOOL result, const char* what) {
    board::trace::Log("wave", "MessageBeep %#x -> %s%s", uType, result ? "TRUE" : "FALSE", what);
    return result;
  };
  if (WaveEnter("MessageBeep", &r)) return done(FALSE, " (fault)");
  if (OutputCount() == 0) return done(FALSE, " (no output device)");
  Sound(Beep(), true);
  return done(TRUE, "");
}
