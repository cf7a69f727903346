// The speaker's mixer and its WAV file. The file is written in large pieces as the run
// goes and its header is brought up to date after every piece, so the file is complete
// whenever the program ends, also through exit(). Once made, the file stays open for the
// whole session: whatever renders late (an output reset by a destructor after exit)
// appends to it, and nothing truncates what already sounded.
//
// Two programs on one board: the first to sound writes speaker.wav; one whose run
// overlaps that program's writes speaker-PID.wav beside it and says so on standard error.
// The overlap is judged over the programs' lives, not by who holds the file at the
// moment: the program writing speaker.wav holds a lock on BOARD_DIR/speaker.lock until it
// ends (the system drops it when a program is killed) and counts itself in that file.
// Each program notes both when it starts; at its first sound it takes speaker.wav only if
// nobody held it then, nobody holds it now and nobody took it since, and holds it from
// then on, though it writes the file only when it first renders what sounded.
#include "devices/speaker.h"

#include <fcntl.h>
#include <soxr.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xmmintrin.h>
#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/host_files.h"
#include "board/session.h"
#include "board/trace.h"

namespace devices::speaker {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = 4;  // 16-bit stereo
// The most data a WAV header can count, in whole frames.
constexpr uint64_t kMaxDataBytes = (0xFFFFFFFFull - kHeaderBytes) / kFrameBytes * kFrameBytes;

constexpr const char* kLockName = "speaker.lock";

struct Speaker {
  int64_t rendered = 0;  // frames of the timeline already in the file (or silent before it exists)
  std::vector<std::shared_ptr<Source>> sources;
  int fd = -1;
  std::string name;        // speaker.wav, or speaker-PID.wav when another program's run overlaps this one's
  uint64_t dataBytes = 0;  // sample bytes in the file, whole frames
  bool failed = false;     // the file could not be made or written: said once, then the speaker is mute
  int lockFd = -1;             // speaker.lock, locked while this program writes speaker.wav
  bool heldAtStart = false;    // another program was writing speaker.wav when this session began
  std::string claimsAtStart;   // how many programs had taken speaker.wav then
  std::vector<float> mix;
  std::vector<int16_t> pcm;
};

Speaker& S() {
  static Speaker& s = *new Speaker;
  return s;
}

void CloseFile() {
  if (S().fd >= 0) ::close(S().fd);
  S().fd = -1;
}

void AtExit() { Render(); }

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// The header for `dataBytes` of samples.
bool WriteHeader(int fd, uint64_t dataBytes) {
  uint8_t h[kHeaderBytes];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, static_cast<uint32_t>(dataBytes + kHeaderBytes - 8));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);  // PCM
  Put16(h + 22, 2);
  Put32(h + 24, kRate);
  Put32(h + 28, kRate * kFrameBytes);
  Put16(h + 32, kFrameBytes);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, static_cast<uint32_t>(dataBytes));
  return ::pwrite(fd, h, kHeaderBytes, 0) == static_cast<ssize_t>(kHeaderBytes);
}

// BOARD_DIR itself, opened as a folder; -1 with errno when it cannot be.
int OpenBoardDir() { return ::open(BoardDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The lock on speaker.lock: held by one open of it at a time, across programs, and
// dropped when that open is closed or its program dies.
bool TakeLock(int fd) {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}
bool LockHeld(int fd) {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// The count in speaker.lock, as it stands: only compared, so anything unreadable is as
// good as a number.
std::string Claims(int fd) {
  char text[32];
  ssize_t n = ::pread(fd, text, sizeof text, 0);
  return n > 0 ? std::string(text, static_cast<size_t>(n)) : std::string();
}

// Notes, as a session begins, whether another program is writing speaker.wav and how
// many have taken it so far.
void NoteOtherPrograms() {
  auto& s = S();
  int dir = OpenBoardDir();
  if (dir < 0) return;
  int fd = OpenPlainFileAt(dir, kLockName, O_RDONLY | O_NOFOLLOW);
  ::close(dir);
  if (fd < 0) return;
  s.heldAtStart = LockHeld(fd);
  s.claimsAtStart = Claims(fd);
  ::close(fd);
}

// Takes speaker.wav for this program, or says why another program's run keeps it.
bool ClaimSpeakerFile(int dir, std::string* why) {
  auto& s = S();
  if (s.heldAtStart) {
    *why = "another program on this board is writing speaker.wav";
    return false;
  }
  int fd = OpenPlainFileAt(dir, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW, 0644, why);
  if (fd < 0) {
    *why = "cannot use " + BoardDir().string() + "/" + kLockName + ": " + *why;
    return false;
  }
  if (!TakeLock(fd)) {
    ::close(fd);
    *why = "another program on this board is writing speaker.wav";
    return false;
  }
  std::string claims = Claims(fd);
  if (claims != s.claimsAtStart) {
    ::close(fd);
    *why = "another program on this board wrote speaker.wav while this one ran";
    return false;
  }
  // Counted for the programs running now; one that cannot be counted (a full disk) still
  // writes, as the file's own writes will show whether anything can be.
  std::string next = std::to_string(std::strtoull(claims.c_str(), nullptr, 10) + 1) + "\n";
  if (::pwrite(fd, next.data(), next.size(), 0) == static_cast<ssize_t>(next.size()) &&
      ::ftruncate(fd, static_cast<off_t>(next.size())) != 0) {}
  s.lockFd = fd;
  return true;
}

// Chooses, at the first sound, the file this program's sound goes to: speaker.wav when
// it may take it, speaker-PID.wav otherwise. (The file itself is made when the sound is
// first written, which may be much later.)
void ChooseFile() {
  auto& s = S();
  if (!s.name.empty()) return;
  s.name = "speaker.wav";
  int dir = OpenBoardDir();
  if (dir < 0) return;  // the file's own open says why
  std::string why;
  if (!ClaimSpeakerFile(dir, &why)) {
    s.name = "speaker-" + std::to_string(::getpid()) + ".wav";
    std::fprintf(stderr, "board: %s; this one's sound goes to %s\n", why.c_str(), s.name.c_str());
  }
  ::close(dir);
}

// Makes the speaker's file. Its header is written over what the file held before it is
// cut to the header, so that on a full disk an earlier file still has a header to count
// with; where not even a header can be written, the earlier file stays as it was and a
// new one is not left behind empty.
bool OpenFile() {
  auto& s = S();
  if (s.fd >= 0) return true;
  if (s.failed) return false;
  ChooseFile();
  int dir = OpenBoardDir();
  std::string why;
  int fd = dir < 0 ? -1 : OpenPlainFileAt(dir, s.name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, 0644, &why);
  if (dir < 0) why = std::strerror(errno);
  struct stat st{};
  if (fd >= 0 && ::fstat(fd, &st) == 0) {
    errno = ENOSPC;  // what a short write means
    if (WriteHeader(fd, 0) && ::ftruncate(fd, kHeaderBytes) == 0) {
      ::close(dir);
      s.fd = fd;
      s.dataBytes = 0;
      return true;
    }
    why = std::strerror(errno);
    if (st.st_size == 0) ::unlinkat(dir, s.name.c_str(), 0);
  }
  if (fd >= 0) ::close(fd);
  if (dir >= 0) ::close(dir);
  std::fprintf(stderr, "board: cannot write %s/%s: %s; the speaker stays mute\n", BoardDir().c_str(), s.name.c_str(),
               why.c_str());
  s.failed = true;
  return false;
}

// A write that failed: the file keeps the whole frames written, its header says so, and
// the speaker is mute from here on.
void WriteFailed(int error) {
  auto& s = S();
  if (::ftruncate(s.fd, static_cast<off_t>(kHeaderBytes + s.dataBytes)) != 0) {}
  WriteHeader(s.fd, s.dataBytes);
  std::fprintf(stderr, "board: cannot write %s/%s: %s; the speaker stops at %.3f s\n", BoardDir().c_str(),
               s.name.c_str(), error ? std::strerror(error) : "a WAV file holds at most 4 GB",
               static_cast<double>(s.dataBytes / kFrameBytes) / kRate);
  trace::Log("wave", "speaker: cannot write %s: %s", s.name.c_str(), error ? std::strerror(error) : "a WAV file holds at most 4 GB");
  CloseFile();
  s.failed = true;
  s.sources.clear();
}

// The mix as 16-bit samples, rounded to nearest and clipped. Scaled as samples are read
// (x / 32768), so 16-bit audio at the speaker's rate goes through unchanged. Eight at a
// time: this runs over every sample of every run.
void ToPcm(const float* in, int16_t* out, size_t n) {
  size_t i = 0;
  const __m128 scale = _mm_set1_ps(32768.0f), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  for (; i + 8 <= n; i += 8) {
    __m128 a = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i), scale), lo), hi);
    __m128 b = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(in + i + 4), scale), lo), hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
  }
  for (; i < n; ++i) out[i] = static_cast<int16_t>(std::lrint(std::clamp(in[i] * 32768.0f, -32768.0f, 32767.0f)));
}

// Appends `frames` frames of the mix to the file; false once it could not.
bool WriteFrames(const float* mix, int64_t frames) {
  auto& s = S();
  s.pcm.resize(static_cast<size_t>(frames) * 2);
  ToPcm(mix, s.pcm.data(), s.pcm.size());
  const auto* p = reinterpret_cast<const uint8_t*>(s.pcm.data());
  size_t bytes = s.pcm.size() * sizeof(int16_t);
  if (s.dataBytes + bytes > kMaxDataBytes) {
    WriteFailed(0);
    return false;
  }
  uint64_t at = s.dataBytes;
  while (bytes > 0) {
    ssize_t n = ::pwrite(s.fd, p, bytes, static_cast<off_t>(kHeaderBytes + at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      s.dataBytes = at / kFrameBytes * kFrameBytes;  // a frame cut short is taken off again
      WriteFailed(n < 0 ? errno : ENOSPC);
      return false;
    }
    at += static_cast<uint64_t>(n);
    p += n;
    bytes -= static_cast<size_t>(n);
  }
  s.dataBytes = at;
  return true;
}

}  // namespace

void StartSession() {
  CloseFile();
  auto& s = S();
  if (s.lockFd >= 0) ::close(s.lockFd);
  s = Speaker{};
  NoteOtherPrograms();
}

void Render() {
  auto& s = S();
  int64_t now = FrameAt(Now());
  if (now <= s.rendered) return;
  if (s.sources.empty() && s.fd < 0) {  // silence before the first sound is written when it comes
    s.rendered = now;
    return;
  }
  if (s.fd < 0) {
    if (!OpenFile()) {
      s.rendered = now;
      s.sources.clear();
      return;
    }
    s.rendered = 0;  // the file starts at board time 0, silent up to the first sound
  }
  constexpr int64_t kChunk = kRate;  // one second at a time
  bool wrote = false;
  while (s.rendered < now) {
    int64_t to = std::min(now, s.rendered + kChunk);
    s.mix.assign(static_cast<size_t>(to - s.rendered) * 2, 0.0f);
    for (auto& source : s.sources) source->Mix(s.rendered, to, s.mix.data());
    if (!WriteFrames(s.mix.data(), to - s.rendered)) {
      s.rendered = now;
      return;
    }
    wrote = true;
    s.rendered = to;
  }
  if (wrote && !WriteHeader(s.fd, s.dataBytes)) WriteFailed(errno);
  std::erase_if(s.sources, [&](const auto& source) { return source->Done(now); });
}

void Add(std::shared_ptr<Source> source) {
  // From the first sound on, the end of the process renders what has sounded until then.
  static const bool exitHook = (std::atexit(AtExit), true);
  (void)exitHook;
  Render();
  if (S().failed) return;
  ChooseFile();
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

std::string Unplayable(double rate, int channels, int64_t frames) {
  if (!(rate >= kMinSoundRate && rate <= kMaxSoundRate)) return "its rate is outside 1000-192000 Hz";
  if (channels < 1 || channels > kMaxSoundChannels) return "it has more channels than 8, or none";
  if (frames < 0 || frames > static_cast<int64_t>(rate) * kMaxSoundSeconds) return "it is longer than five minutes";
  if (frames * channels > kMaxSoundSamples) return "it holds more samples than five minutes of 48000 Hz stereo";
  return {};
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
  if (outFrames == 0) return {};  // too short to last one frame of the speaker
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
