// waveOut*: the wave-output devices. Every output sounds on the board's one speaker,
// scaled by its device's volume. What a program writes is copied when it is written, so
// the speaker never reads memory the program has since freed.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "pcm.h"
#include "audio/wave_devices.h"
#include "wave_stream.h"
#include "board/session.h"
#include "board/trace.h"
#include "devices/speaker.h"

namespace audio {
namespace {

constexpr int kMaxDevices = 4;

class OutStream;

// What an open output adds to the speaker: the samples written, from the position the
// output had when the current run began.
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
 public:
  using WaveStream::WaveStream;

  void Write(WAVEHDR* h) {
    devices::speaker::Render();
    std::vector<float> samples = PcmToFloat(h->lpData, h->dwBufferLength, Format());
    std::vector<float> stereo = devices::speaker::ToSpeakerFormat(samples, Format().nChannels, Format().nSamplesPerSec);
    if (sound_.empty()) sound_ = std::move(stereo);  // a long recording is not copied again
    else sound_.insert(sound_.end(), stereo.begin(), stereo.end());
    h->dwFlags = (h->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    Queue(h);
  }

  void ResetAll() {
    devices::speaker::Render();
    Reset();
    sound_.clear();
    SetRunning(true);
  }

  void MixInto(int64_t from, int64_t to, float* mix) const {
    if (!Running()) return;
    int64_t f0 = devices::speaker::FrameAt(Since());
    int64_t k0 = SpeakerFrame(Base());
    int64_t end = std::min<int64_t>(sound_.size() / 2, SpeakerFrame(Total()));
    DWORD volume = O().volume[Device()];
    float left = devices::speaker::LeftGain(volume), right = devices::speaker::RightGain(volume);
    for (int64_t f = std::max(from, f0); f < to; ++f) {
      int64_t k = k0 + (f - f0);
      if (k >= end) break;
      size_t out = static_cast<size_t>(f - from) * 2, in = static_cast<size_t>(k) * 2;
      mix[out] += sound_[in] * left;
      mix[out + 1] += sound_[in + 1] * right;
    }
  }

 protected:
  void Passed(uint64_t, uint64_t) override {}
  void Finished(const Entry& e, uint64_t) override { e.header->dwFlags = (e.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE; }

 private:
  int64_t SpeakerFrame(uint64_t bytes) const {
    return static_cast<int64_t>(bytes / Format().nBlockAlign * devices::speaker::kRate / Format().nSamplesPerSec);
  }
  std::vector<float> sound_;  // everything written since the last reset, as the speaker plays it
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

bool DeviceOpen(UINT device) {
  return std::any_of(O().open.begin(), O().open.end(), [&](const auto& e) { return e.second->Device() == device; });
}

// A device named by an open output or, cast to a handle, by its id.
bool VolumeDevice(HWAVEOUT h, UINT* device) {
  if (OutStream* s = Find(h)) {
    *device = s->Device();
    return true;
  }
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
  if (DeviceOpen(id)) return done(MMSYSERR_ALLOCATED);
  auto stream = std::make_shared<OutStream>(id, *pwfx, true);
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

MMRESULT RunOutput(HWAVEOUT hwo, board::Call call, bool run) {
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
  UINT device;
  if (!VolumeDevice(hwo, &device)) return done(MMSYSERR_INVALHANDLE);
  devices::speaker::Render();  // what sounded so far keeps the old volume
  O().volume[device] = dwVolume;
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveOutGetVolume", "%p", (void*)hwo); };
  if (WaveEnter("waveOutGetVolume", &r)) return done(r);
  UINT device;
  if (!VolumeDevice(hwo, &device)) return done(MMSYSERR_INVALHANDLE);
  if (!devices::DeviceContext::Reachable(pdwVolume, sizeof *pdwVolume, 0, sizeof *pdwVolume)) return done(MMSYSERR_INVALPARAM);
  *pdwVolume = O().volume[device];
  return done(MMSYSERR_NOERROR);
}

namespace audio {

DWORD DeviceVolume(UINT device) { return device < kMaxDevices ? O().volume[device] : 0xFFFFFFFF; }

}  // namespace audio
