// waveOut*: the wave-output devices. A device takes several opens at once, as a device
// with a software mixer does: every open output sounds on the board's one speaker in its
// own format, scaled by its own volume. The buffers stay the program's until they are
// done: the speaker reads the samples from the program's memory as they play, so the
// program must not free or change a buffer before it is done or the output is reset.
// An output at another rate than the speaker's is converted by libsoxr as it plays.
#include <soxr.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <vector>

#include "audio/wave_devices.h"
#include "calls.h"
#include "wave_stream.h"
#include "board/session.h"
#include "board/trace.h"
#include "devices/speaker.h"

namespace audio {
namespace {

constexpr int kMaxDevices = 4;
// The streams one device mixes; an open beyond them gives MMSYSERR_ALLOCATED.
constexpr int kMaxStreams = 6;

class OutStream;

// What an open output adds to the speaker.
class OutSound : public devices::speaker::Source {
 public:
  explicit OutSound(std::weak_ptr<OutStream> stream) : stream_(std::move(stream)) {}
  void Mix(int64_t from, int64_t to, float* mix) override;
  bool Done(int64_t) const override { return stream_.expired(); }

 private:
  std::weak_ptr<OutStream> stream_;
};

struct Outputs {
  std::map<uintptr_t, std::shared_ptr<OutStream>> open;
  DWORD volume[kMaxDevices] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
};

Outputs& O() {
  static Outputs& o = *new Outputs;
  return o;
}

class OutStream : public WaveStream {
  // Frames of the queued buffers by their number since the last reset, read from the
  // program's memory; a frame may straddle two buffers.
  class Reader {
   public:
    Reader(const std::deque<Entry>& entries, const WAVEFORMATEX& f) : entries_(entries), format_(f) {}
    void Frame(uint64_t index, float* l, float* r) {
      uint8_t bytes[4];
      uint64_t at = index * format_.nBlockAlign;
      for (unsigned b = 0; b < format_.nBlockAlign; ++b) bytes[b] = Byte(at + b);
      int size = format_.wBitsPerSample / 8;
      *l = Sample(bytes, size);
      *r = format_.nChannels > 1 ? Sample(bytes + size, size) : *l;
    }

    // The program's bytes from stream byte `at` to the end of its buffer (*bytes of them),
    // or null with *bytes 0 when no buffer holds it.
    const uint8_t* Span(uint64_t at, uint64_t* bytes) {
      Seek(at);
      if (it_ == entries_.end() || at < it_->start || at >= it_->end) {
        *bytes = 0;
        return nullptr;
      }
      *bytes = it_->end - at;
      return reinterpret_cast<const uint8_t*>(it_->header->lpData) + (at - it_->start);
    }

   private:
    void Seek(uint64_t at) {
      while (it_ != entries_.end() && at >= it_->end) ++it_;
      while (it_ != entries_.begin() && (it_ == entries_.end() || at < it_->start)) --it_;
    }
    static float Sample(const uint8_t* p, int size) {
      if (size == 1) return (p[0] - 128) / 128.0f;
      return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
    }
    uint8_t Byte(uint64_t at) {
      Seek(at);
      if (it_ == entries_.end() || at < it_->start || at >= it_->end) return format_.wBitsPerSample == 8 ? 128 : 0;
      return reinterpret_cast<const uint8_t*>(it_->header->lpData)[at - it_->start];
    }
    const std::deque<Entry>& entries_;
    const WAVEFORMATEX& format_;
    std::deque<Entry>::const_iterator it_ = entries_.begin();
  };

  // Converts an output to the speaker's rate as it plays, with libsoxr in its streaming
  // form: one resampler for the output, fed its frames in order, so that buffer edges make
  // no clicks and what sounds is the recording, not an approximation of it.
  //
  // The resampler works in blocks and so reads ahead of what sounds: the frames it took
  // ahead are kept, and each time it is asked for more they are compared with what the
  // buffers hold now. Where they differ (the program changed a buffer it had not got
  // back, or queued one where silence was read ahead), or the timeline went back (a
  // reset), it starts over at the frame that sounds, primed with the frames before it,
  // so the output still plays what the memory holds when it plays, and a buffer queued
  // before the last one runs out joins it seamlessly.
  //
  // A mono output is converted as one channel, which sounds on both sides: the resampler
  // treats each channel alone, so two equal ones would cost twice as much for the same.
  class Converter {
   public:
    Converter(uint32_t rate, int channels) : rate_(rate), channels_(channels) {
      uint64_t step = rate / std::gcd<uint64_t>(rate, devices::speaker::kRate);
      align_ = step <= 512 ? step : 1;
    }
    ~Converter() {
      if (soxr_) soxr_delete(soxr_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Samples a converted frame has: the output's channels.
    int Channels() const { return channels_; }

    // The converted frames [from, to) of the output's timeline (speaker frames since its
    // start), at least to - from of them; null when the resampler cannot be made.
    const float* Frames(int64_t from, int64_t to, Reader& reader, int64_t firstQueued) {
      if (!soxr_) {
        soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        soxr_error_t error = nullptr;
        soxr_ = soxr_create(rate_, devices::speaker::kRate, static_cast<unsigned>(channels_), &error, &io, &quality,
                            nullptr);
        if (error) soxr_ = nullptr;
        if (!soxr_) return nullptr;
      }
      int64_t sounding = InputAt(from);
      if (from < outStart_ || Changed(std::max(sounding, firstQueued), reader)) StartOver(sounding, reader);
      // What lies behind is let go, but a few frames for a timeline that steps back by a
      // rounding where a buffer is written or the output paused. Before more is made, so
      // that only what was made ahead moves down, not all that is made now.
      const int64_t behind = std::min(from, to - kKeep);
      Drop(&made_, &outStart_, behind);
      Drop(&heard_, &inStart_, InputAt(behind));
      while (MadeEnd() < to) {
        int64_t n = std::max<int64_t>(InputAt(to - MadeEnd()) + 1, 64);
        size_t at = heard_.size();
        heard_.resize(at + static_cast<size_t>(n * channels_));
        for (int64_t i = 0; i < n; ++i)
          Read(reader, HeardEnd() - n + i, &heard_[at + static_cast<size_t>(i * channels_)]);
        Process(heard_.data() + at, static_cast<size_t>(n));
      }
      // Where the timeline jumped past all that was made, what was fed on the way goes now.
      Drop(&made_, &outStart_, behind);
      Drop(&heard_, &inStart_, InputAt(behind));
      return made_.data() + (from - outStart_) * channels_;
    }

   private:
    static constexpr int64_t kPreRoll = 128;  // input frames: more than the filter reaches back
    static constexpr int64_t kKeep = 64;      // speaker frames kept behind what sounded

    int64_t InputAt(int64_t speakerFrames) const { return speakerFrames * rate_ / devices::speaker::kRate; }
    int64_t HeardEnd() const { return inStart_ + static_cast<int64_t>(heard_.size()) / channels_; }
    int64_t MadeEnd() const { return outStart_ + static_cast<int64_t>(made_.size()) / channels_; }

    // The output's frame `index` as the resampler takes it: its channels' samples.
    void Read(Reader& reader, int64_t index, float* to) const {
      float l, r;
      reader.Frame(static_cast<uint64_t>(index), &l, &r);
      to[0] = l;
      if (channels_ > 1) to[1] = r;
    }

    // Whether the frames read ahead from `from` on differ from what the buffers hold now.
    bool Changed(int64_t from, Reader& reader) const {
      for (int64_t i = std::max(from, inStart_); i < HeardEnd(); ++i) {
        float now[2];
        Read(reader, i, now);
        const float* then = &heard_[static_cast<size_t>((i - inStart_) * channels_)];
        if (now[0] != then[0] || (channels_ > 1 && now[1] != then[1])) return true;
      }
      return false;
    }

    // Starts the resampler over so that input frame `sounding` comes out where it belongs,
    // primed with the frames before it as the buffers hold them (silence where a buffer
    // is done). The first frame fed falls on a whole speaker frame where the rates allow
    // it within a few hundred frames.
    void StartOver(int64_t sounding, Reader& reader) {
      int64_t start = std::max<int64_t>(0, sounding - kPreRoll);
      start -= start % static_cast<int64_t>(align_);
      soxr_clear(soxr_);
      inStart_ = start;
      heard_.resize(static_cast<size_t>((sounding - start) * channels_));
      for (int64_t i = start; i < sounding; ++i) Read(reader, i, &heard_[static_cast<size_t>((i - start) * channels_)]);
      outStart_ = start * devices::speaker::kRate / rate_;
      made_.clear();
      Process(heard_.data(), static_cast<size_t>(sounding - start));
    }

    // Feeds `frames` input frames and keeps what comes out. (Never no input at all: to
    // the resampler that is the end of the stream.)
    void Process(const float* in, size_t frames) {
      constexpr size_t kRoom = 8192;
      for (bool more = frames > 0; more;) {
        size_t used = 0, made = 0, at = made_.size();
        made_.resize(at + kRoom * channels_);
        soxr_error_t error = soxr_process(soxr_, in, frames, &used, made_.data() + at, kRoom, &made);
        made_.resize(at + made * channels_);
        if (error || (!used && !made)) break;
        in += used * channels_;
        frames -= used;
        more = frames > 0 || made == kRoom;  // the room filled: more may be waiting
      }
    }

    void Drop(std::vector<float>* frames, int64_t* start, int64_t before) const {
      int64_t n = std::min<int64_t>(before - *start, static_cast<int64_t>(frames->size()) / channels_);
      if (n <= 0) return;
      frames->erase(frames->begin(), frames->begin() + n * channels_);
      *start += n;
    }

    const int64_t rate_;
    const int channels_;  // 1 or 2
    uint64_t align_;
    soxr_t soxr_ = nullptr;
    int64_t inStart_ = 0;       // the output's frame of heard_[0]
    std::vector<float> heard_;  // the frames fed from inStart_ on (those behind are let go)
    int64_t outStart_ = 0;      // the speaker frame (since the output's start) of made_[0]
    std::vector<float> made_;   // what the resampler gave, from outStart_
  };

 public:
  OutStream(UINT device, const WAVEFORMATEX& format, DWORD volume)
      : WaveStream(device, format, true), volume_(volume), converter_(format.nSamplesPerSec, format.nChannels) {}

  DWORD Volume() const { return volume_; }
  void SetVolume(DWORD volume) {
    devices::speaker::Render();  // what sounded so far keeps the old volume
    volume_ = volume;
  }

  void Write(WAVEHDR* h) {
    devices::speaker::Render();
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    Queue(h);
  }

  void ResetAll() {
    devices::speaker::Render();
    Reset();
    SetRunning(true);
  }

  // Adds the frames [from, to) of the speaker's timeline, read from the queued buffers.
  // Speaker frame f plays the stream's frame (f - f0 + k0) * rate / kRate: the rates
  // matching, frames go straight through; otherwise the converter gives them.
  void MixInto(int64_t from, int64_t to, float* mix) {
    if (!Running() || Entries().empty()) return;
    const WAVEFORMATEX& fmt = Format();
    const int64_t f0 = devices::speaker::FrameAt(Since());
    const uint64_t block = fmt.nBlockAlign, rate = fmt.nSamplesPerSec;
    const uint64_t frames = Total() / block;  // frames queued since the last reset
    const float left = devices::speaker::LeftGain(volume_), right = devices::speaker::RightGain(volume_);
    // Speaker frames from the start of this run to the stream frame where it began.
    const int64_t k0 = static_cast<int64_t>(Base() / block * devices::speaker::kRate / rate);
    Reader reader(Entries(), fmt);
    int64_t f = std::max(from, f0);
    if (rate == static_cast<uint64_t>(devices::speaker::kRate)) {
      uint64_t i = static_cast<uint64_t>(k0 + (f - f0));
      while (f < to && i < frames) {
        // A run of whole frames inside one buffer goes straight through.
        uint64_t left_in_buffer = 0;
        const uint8_t* p = reader.Span(i * block, &left_in_buffer);
        uint64_t n = std::min<uint64_t>({static_cast<uint64_t>(to - f), frames - i, left_in_buffer / block});
        float* out = mix + static_cast<size_t>(f - from) * 2;
        if (n > 0 && fmt.wBitsPerSample == 16 && fmt.nChannels == 2) {
          for (uint64_t j = 0; j < n; ++j, p += 4, out += 2) {
            out[0] += static_cast<int16_t>(p[0] | (p[1] << 8)) * (left / 32768.0f);
            out[1] += static_cast<int16_t>(p[2] | (p[3] << 8)) * (right / 32768.0f);
          }
        } else {
          n = std::max<uint64_t>(n, 1);
          for (uint64_t j = 0; j < n; ++j, out += 2) {
            float l, r;
            reader.Frame(i + j, &l, &r);
            out[0] += l * left;
            out[1] += r * right;
          }
        }
        f += static_cast<int64_t>(n);
        i += n;
      }
      return;
    }
    // Past the queued frames the converter gives what follows them: their filter's tail,
    // then silence.
    const int64_t first = k0 + (f - f0), last = k0 + (to - f0);
    if (first >= last) return;
    const float* in = converter_.Frames(first, last, reader, static_cast<int64_t>(Entries().front().start / block));
    if (!in) return;
    float* out = mix + static_cast<size_t>(f - from) * 2;
    const int channels = converter_.Channels();  // a mono output sounds on both sides
    for (int64_t n = last - first; n > 0; --n, in += channels, out += 2) {
      out[0] += in[0] * left;
      out[1] += in[channels - 1] * right;
    }
  }

 protected:
  // The speaker reads the buffers as they play: what has played is on the speaker before
  // a buffer goes back to the program.
  void Passed(uint64_t, uint64_t) override { devices::speaker::Render(); }
  void Finished(const Entry& e, uint64_t) override { e.header->dwFlags = (e.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE; }

 private:
  DWORD volume_;
  Converter converter_;
};

void OutSound::Mix(int64_t from, int64_t to, float* mix) {
  if (auto s = stream_.lock()) s->MixInto(from, to, mix);
}

}  // namespace

void ResetOutputs() { O() = Outputs{}; }

namespace {

uintptr_t Key(HWAVEOUT h) { return reinterpret_cast<uintptr_t>(h); }

OutStream* Find(HWAVEOUT h) {
  auto it = O().open.find(Key(h));
  return it == O().open.end() ? nullptr : it->second.get();
}

int StreamsOn(UINT device) {
  return static_cast<int>(
      std::count_if(O().open.begin(), O().open.end(), [&](const auto& e) { return e.second->Device() == device; }));
}

// A device named, cast to a handle, by its id.
bool VolumeDevice(HWAVEOUT h, UINT* device) {
  uintptr_t id = Key(h);
  if (id >= OutputCount() || id >= kMaxDevices) return false;
  *device = static_cast<UINT>(id);
  return true;
}

}  // namespace
}  // namespace audio

using namespace audio;

UINT WINAPI waveOutGetNumDevs(void) {
  MMRESULT r;
  UINT n = WaveEnter("waveOutGetNumDevs", &r) ? 0 : OutputCount();
  board::trace::Log("wave", "waveOutGetNumDevs -> %u", n);
  return n;
}

MMRESULT WINAPI waveOutGetDevCaps(UINT_PTR uDeviceID, LPWAVEOUTCAPS pwoc, UINT cbwoc) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutGetDevCaps", "%lu %u", (unsigned long)uDeviceID, cbwoc); };
  if (WaveEnter("waveOutGetDevCaps", &r)) return done(r);
  UINT device;
  if ((r = PickDevice(uDeviceID == WAVE_MAPPER ? WAVE_MAPPER : static_cast<UINT>(std::min<UINT_PTR>(uDeviceID, 0xFFFF)),
                      OutputCount(), &device)))
    return done(r);
  if (!devices::DeviceContext::Reachable(pwoc, cbwoc, 0, cbwoc) || cbwoc == 0) return done(MMSYSERR_INVALPARAM);
  WAVEOUTCAPS caps{};
  caps.wMid = 1;
  caps.wPid = 1;
  caps.vDriverVersion = 0x0100;
  std::u16string name = u"Board speaker";
  std::copy(name.begin(), name.end(), caps.szPname);
  caps.dwFormats = 0xFFF;
  caps.wChannels = 2;
  caps.dwSupport = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
  std::memcpy(pwoc, &caps, std::min<size_t>(cbwoc, sizeof caps));
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutOpen(LPHWAVEOUT phwo, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                            DWORD_PTR dwInstance, DWORD fdwOpen) {
  (void)dwCallback, (void)dwInstance;
  std::string device = uDeviceID == WAVE_MAPPER ? "WAVE_MAPPER" : std::to_string(uDeviceID);
  std::string format = FormatText(pwfx);
  auto done = [&](MMRESULT result, uintptr_t handle = 0) {
    if (handle) return Traced(result, "waveOutOpen", "%s %s handle %#lx", device.c_str(), format.c_str(), (unsigned long)handle);
    return Traced(result, "waveOutOpen", "%s %s flags %#x", device.c_str(), format.c_str(), fdwOpen);
  };
  MMRESULT r;
  if (WaveEnter("waveOutOpen", &r)) return done(r);
  bool query = fdwOpen & WAVE_FORMAT_QUERY;
  if (fdwOpen & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY | WAVE_ALLOWSYNC)) return done(MMSYSERR_INVALFLAG);
  if ((fdwOpen & CALLBACK_TYPEMASK) != CALLBACK_NULL) return done(MMSYSERR_NOTSUPPORTED);  // no callbacks on this board
  UINT id;
  if ((r = PickDevice(uDeviceID, OutputCount(), &id))) return done(r);
  if ((r = CheckFormat(pwfx))) return done(r);
  if (query) return done(MMSYSERR_NOERROR);
  if (!devices::DeviceContext::Reachable(phwo, sizeof *phwo, 0, sizeof *phwo)) return done(MMSYSERR_INVALPARAM);
  if (StreamsOn(id) >= kMaxStreams) return done(MMSYSERR_ALLOCATED);
  auto stream = std::make_shared<OutStream>(id, *pwfx, O().volume[id]);
  uintptr_t handle = NewHandleValue();
  O().open[handle] = stream;
  devices::speaker::Add(std::make_shared<OutSound>(stream));
  *phwo = reinterpret_cast<HWAVEOUT>(handle);
  return done(MMSYSERR_NOERROR, handle);
}

MMRESULT WINAPI waveOutClose(HWAVEOUT hwo) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutClose", "%p", (void*)hwo); };
  if (WaveEnter("waveOutClose", &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  s->Sync();
  if (!s->Empty()) return done(WAVERR_STILLPLAYING);
  devices::speaker::Render();
  O().open.erase(Key(hwo));
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutPrepareHeader", "%p %p %u", (void*)hwo, (void*)pwh, cbwh); };
  if (WaveEnter("waveOutPrepareHeader", &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  if ((r = CheckHeader(pwh, cbwh))) return done(r);
  if (s->Queued(pwh)) return done(WAVERR_STILLPLAYING);
  pwh->dwFlags |= WHDR_PREPARED;
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutUnprepareHeader", "%p %p %u", (void*)hwo, (void*)pwh, cbwh); };
  if (WaveEnter("waveOutUnprepareHeader", &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  if ((r = CheckHeader(pwh, cbwh))) return done(r);
  s->Sync();
  if (s->Queued(pwh)) return done(WAVERR_STILLPLAYING);
  pwh->dwFlags &= ~WHDR_PREPARED;
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutWrite(HWAVEOUT hwo, LPWAVEHDR pwh, UINT cbwh) {
  MMRESULT r;
  auto done = [&](MMRESULT result) {
    DWORD bytes = devices::DeviceContext::Reachable(pwh, cbwh, 0, sizeof(WAVEHDR)) ? pwh->dwBufferLength : 0;
    return Traced(result, "waveOutWrite", "%p %p %u bytes", (void*)hwo, (void*)pwh, bytes);
  };
  if (WaveEnter("waveOutWrite", &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  if ((r = CheckHeader(pwh, cbwh))) return done(r);
  if (!(pwh->dwFlags & WHDR_PREPARED)) return done(WAVERR_UNPREPARED);
  s->Sync();
  if (s->Queued(pwh)) return done(WAVERR_STILLPLAYING);
  s->Write(pwh);
  return done(MMSYSERR_NOERROR);
}

namespace {

MMRESULT RunOutput(HWAVEOUT hwo, Call call, bool run) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, call.Info().name, "%p", (void*)hwo); };
  if (WaveEnter(call, &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  devices::speaker::Render();
  s->SetRunning(run);
  return done(MMSYSERR_NOERROR);
}

}  // namespace

MMRESULT WINAPI waveOutPause(HWAVEOUT hwo) { return RunOutput(hwo, "waveOutPause", false); }
MMRESULT WINAPI waveOutRestart(HWAVEOUT hwo) { return RunOutput(hwo, "waveOutRestart", true); }

MMRESULT WINAPI waveOutReset(HWAVEOUT hwo) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutReset", "%p", (void*)hwo); };
  if (WaveEnter("waveOutReset", &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  s->ResetAll();
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutGetPosition(HWAVEOUT hwo, LPMMTIME pmmt, UINT cbmmt) {
  MMRESULT r;
  uint64_t position = 0;
  auto done = [&](MMRESULT result) {
    return Traced(result, "waveOutGetPosition", "%p = %llu bytes", (void*)hwo, (unsigned long long)position);
  };
  if (WaveEnter("waveOutGetPosition", &r)) return done(r);
  OutStream* s = Find(hwo);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  s->Sync();
  position = s->Position();
  return done(FillTime(s->Format(), position, pmmt, cbmmt));
}

MMRESULT WINAPI waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutSetVolume", "%p 0x%08x", (void*)hwo, dwVolume); };
  if (WaveEnter("waveOutSetVolume", &r)) return done(r);
  // A handle sets its own output's volume; a device id the device's, which every output
  // open on it and the system sounds take.
  if (OutStream* s = Find(hwo)) {
    s->SetVolume(dwVolume);
    return done(MMSYSERR_NOERROR);
  }
  UINT device;
  if (!VolumeDevice(hwo, &device)) return done(MMSYSERR_INVALHANDLE);
  devices::speaker::Render();  // what sounded so far keeps the old volume
  O().volume[device] = dwVolume;
  for (auto& [key, stream] : O().open)
    if (stream->Device() == device) stream->SetVolume(dwVolume);
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutGetVolume", "%p", (void*)hwo); };
  if (WaveEnter("waveOutGetVolume", &r)) return done(r);
  OutStream* s = Find(hwo);
  UINT device = 0;
  if (!s && !VolumeDevice(hwo, &device)) return done(MMSYSERR_INVALHANDLE);
  if (!devices::DeviceContext::Reachable(pdwVolume, sizeof *pdwVolume, 0, sizeof *pdwVolume)) return done(MMSYSERR_INVALPARAM);
  *pdwVolume = s ? s->Volume() : O().volume[device];
  return done(MMSYSERR_NOERROR);
}

namespace audio {

DWORD DeviceVolume(UINT device) { return device < kMaxDevices ? O().volume[device] : 0xFFFFFFFF; }

}  // namespace audio
