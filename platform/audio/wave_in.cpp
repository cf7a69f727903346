// waveIn*: the wave-input devices. A running input hears the board's microphone and
// writes its samples into the queued buffers as board time passes.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "pcm.h"
#include "audio/wave_devices.h"
#include "calls.h"
#include "wave_stream.h"
#include "board/session.h"
#include "board/trace.h"
#include "devices/microphone.h"

namespace audio {
namespace {

// Fills the queued buffers from the microphone signal through the WaveStream hooks Passed and
// Finished.
class InStream : public WaveStream {
 public:
  InStream(UINT device, const WAVEFORMATEX& format)
      : WaveStream(device, format, false), signal_(format.nSamplesPerSec, format.nChannels) {}

 protected:
  // For each queued entry, writes every whole block that lies in both [from, to) and the entry's
  // byte range; a block cut off by `to` is left for a later call. Example: with nBlockAlign 4,
  // from 0, to 10 and entry [0, 16), blocks at 0 and 4 are written but not the one at 8.
  void Passed(uint64_t from, uint64_t to) override {
    const WAVEFORMATEX& f = Format();
    for (const Entry& e : Entries()) {
      uint64_t begin = std::max(from, e.start), end = std::min(to, e.end);
      for (uint64_t at = begin; at + f.nBlockAlign <= end; at += f.nBlockAlign) {
        // n counts frames from the stream's byte 0, not from the buffer's start, so the signal
        // runs on without a break from one buffer into the next.
        uint64_t n = at / f.nBlockAlign;
        auto* block = reinterpret_cast<uint8_t*>(e.header->lpData) + (at - e.start);
        // Each channel's sample sits at c times the bytes per sample; 16-bit stereo puts left at
        // offset 0 and right at 2.
        for (int c = 0; c < f.nChannels; ++c)
          PutSample(signal_.At(n, c), block + c * (f.wBitsPerSample / 8), f.wBitsPerSample);
      }
    }
  }
  // Records the bytes the buffer got and moves it from queued to done, keeping its other flags
  // such as WHDR_PREPARED.
  void Finished(const Entry& e, uint64_t bytes) override {
    e.header->dwBytesRecorded = static_cast<DWORD>(bytes);
    e.header->dwFlags = (e.header->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  }

 private:
  // The microphone signal at the stream's rate and channel count, read by frame number and
  // channel.
  devices::microphone::Signal signal_;
};

// Open inputs keyed by handle value. The map is heap-allocated and never destroyed, so it outlives
// static destruction.
std::map<uintptr_t, std::unique_ptr<InStream>>& Open() {
  static std::map<uintptr_t, std::unique_ptr<InStream>>& open = *new std::map<uintptr_t, std::unique_ptr<InStream>>;
  return open;
}

}  // namespace

// Destroys every open input; StartSession calls this.
void ResetInputs() { Open().clear(); }

void PinInputPosition(uint64_t bytes) {
  for (auto& [handle, stream] : Open()) stream->Pin(bytes);
}

namespace {

// An unknown or already closed handle gives null.
InStream* Find(HWAVEIN h) {
  auto it = Open().find(reinterpret_cast<uintptr_t>(h));
  return it == Open().end() ? nullptr : it->second.get();
}

// The calls on an open input share their entry: fault, handle, and the buffers brought
// up to the present.
template <class Body>
MMRESULT OnInput(Call call, HWAVEIN h, const std::string& args, Body body) {
  // Every outcome, the body's included, goes through Traced, so the log shows the handle and args
  // whatever the result.
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, call.Info().name, "%p%s", (void*)h, args.c_str()); };
  if (WaveEnter(call, &r)) return done(r);
  InStream* s = Find(h);
  if (!s) return done(MMSYSERR_INVALHANDLE);
  s->Sync();
  return done(body(*s));
}

// Trace text for the header calls: the header pointer and size, with a leading space so it follows
// the handle.
std::string HeaderArgs(const WAVEHDR* h, UINT size) {
  char text[64];
  std::snprintf(text, sizeof text, " %p %u", (const void*)h, size);
  return text;
}

}  // namespace
}  // namespace audio

using namespace audio;

UINT WINAPI waveInGetNumDevs(void) {
  MMRESULT r;
  // This call returns a count, not an MMRESULT, so a result from the board shows up as 0 devices.
  UINT n = WaveEnter("waveInGetNumDevs", &r) ? 0 : InputCount();
  board::trace::Log("wave", "waveInGetNumDevs -> %u", n);
  return n;
}

MMRESULT WINAPI waveInGetDevCaps(UINT_PTR uDeviceID, LPWAVEINCAPS pwic, UINT cbwic) {
  MMRESULT r;
  auto done = [&](MMRESULT result) { return Traced(result, "waveInGetDevCaps", "%lu %u", (unsigned long)uDeviceID, cbwic); };
  if (WaveEnter("waveInGetDevCaps", &r)) return done(r);
  UINT device;
  // Ids above 0xFFFF are clamped before the cast to UINT. Without the clamp, 0x100000001 would
  // become 1, a valid small id.
  if ((r = PickDevice(uDeviceID == WAVE_MAPPER ? WAVE_MAPPER : static_cast<UINT>(std::min<UINT_PTR>(uDeviceID, 0xFFFF)),
                      InputCount(), &device)))
    return done(r);
  // A buffer the program cannot reach and a zero size both give MMSYSERR_INVALPARAM.
  if (!devices::DeviceContext::Reachable(pwic, cbwic, 0, cbwic) || cbwic == 0) return done(MMSYSERR_INVALPARAM);
  WAVEINCAPS caps{};
  caps.wMid = 1;
  caps.wPid = 2;
  caps.vDriverVersion = 0x0100;
  std::u16string name = u"Board microphone";
  std::copy(name.begin(), name.end(), caps.szPname);
  caps.dwFormats = 0xFFF;
  caps.wChannels = 2;
  // Copies no more than the caller's size, so a shorter WAVEINCAPS gets only the leading fields.
  std::memcpy(pwic, &caps, std::min<size_t>(cbwic, sizeof caps));
  return done(MMSYSERR_NOERROR);
}

MMRESULT WINAPI waveInOpen(LPHWAVEIN phwi, UINT uDeviceID, LPCWAVEFORMATEX pwfx, DWORD_PTR dwCallback,
                           DWORD_PTR dwInstance, DWORD fdwOpen) {
  (void)dwCallback, (void)dwInstance;
  std::string device = uDeviceID == WAVE_MAPPER ? "WAVE_MAPPER" : std::to_string(uDeviceID);
  std::string format = FormatText(pwfx);
  auto done = [&](MMRESULT result, uintptr_t handle = 0) {
    if (handle) return Traced(result, "waveInOpen", "%s %s handle %#lx", device.c_str(), format.c_str(), (unsigned long)handle);
    return Traced(result, "waveInOpen", "%s %s flags %#x", device.c_str(), format.c_str(), fdwOpen);
  };
  MMRESULT r;
  if (WaveEnter("waveInOpen", &r)) return done(r);
  // Flags other than the callback type, WAVE_FORMAT_QUERY and WAVE_ALLOWSYNC are rejected before
  // the device or format is looked at.
  if (fdwOpen & ~(CALLBACK_TYPEMASK | WAVE_FORMAT_QUERY | WAVE_ALLOWSYNC)) return done(MMSYSERR_INVALFLAG);
  if ((fdwOpen & CALLBACK_TYPEMASK) != CALLBACK_NULL) return done(MMSYSERR_NOTSUPPORTED);  // no callbacks on this board
  UINT id;
  if ((r = PickDevice(uDeviceID, InputCount(), &id))) return done(r);
  if ((r = CheckFormat(pwfx))) return done(r);
  // A format query ends after the device and format checks, so phwi is neither needed nor written.
  if (fdwOpen & WAVE_FORMAT_QUERY) return done(MMSYSERR_NOERROR);
  if (!devices::DeviceContext::Reachable(phwi, sizeof *phwi, 0, sizeof *phwi)) return done(MMSYSERR_INVALPARAM);
  // An input device takes one open at a time; a second open of the same device gives
  // MMSYSERR_ALLOCATED.
  for (const auto& [h, s] : Open())
    if (s->Device() == id) return done(MMSYSERR_ALLOCATED);
  // The program gets back this handle value, cast to HWAVEIN, and it is also the map key.
  uintptr_t handle = NewHandleValue();
  Open()[handle] = std::make_unique<InStream>(id, *pwfx);
  *phwi = reinterpret_cast<HWAVEIN>(handle);
  return done(MMSYSERR_NOERROR, handle);
}

MMRESULT WINAPI waveInClose(HWAVEIN hwi) {
  return OnInput("waveInClose", hwi, "", [&](InStream& s) -> MMRESULT {
    // Closing while buffers are still queued fails and leaves the stream open.
    if (!s.Empty()) return WAVERR_STILLPLAYING;
    Open().erase(reinterpret_cast<uintptr_t>(hwi));
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  return OnInput("waveInPrepareHeader", hwi, HeaderArgs(pwh, cbwh), [&](InStream& s) -> MMRESULT {
    if (MMRESULT r = CheckHeader(pwh, cbwh)) return r;
    // A header that is in the queue can be neither prepared nor unprepared until it comes back.
    if (s.Queued(pwh)) return WAVERR_STILLPLAYING;
    pwh->dwFlags |= WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  return OnInput("waveInUnprepareHeader", hwi, HeaderArgs(pwh, cbwh), [&](InStream& s) -> MMRESULT {
    if (MMRESULT r = CheckHeader(pwh, cbwh)) return r;
    if (s.Queued(pwh)) return WAVERR_STILLPLAYING;
    pwh->dwFlags &= ~WHDR_PREPARED;
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR pwh, UINT cbwh) {
  return OnInput("waveInAddBuffer", hwi, HeaderArgs(pwh, cbwh), [&](InStream& s) -> MMRESULT {
    if (MMRESULT r = CheckHeader(pwh, cbwh)) return r;
    // A buffer must be prepared first. Clearing dwBytesRecorded and WHDR_DONE on a reused buffer
    // keeps its old result from showing until it is filled again.
    if (!(pwh->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
    if (s.Queued(pwh)) return WAVERR_STILLPLAYING;
    pwh->dwBytesRecorded = 0;
    pwh->dwFlags = (pwh->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
    s.Queue(pwh);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInStart(HWAVEIN hwi) {
  // Start and stop only set the running flag; queued buffers stay queued across a stop.
  return OnInput("waveInStart", hwi, "", [](InStream& s) {
    s.SetRunning(true);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInStop(HWAVEIN hwi) {
  return OnInput("waveInStop", hwi, "", [](InStream& s) {
    s.SetRunning(false);
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInReset(HWAVEIN hwi) {
  return OnInput("waveInReset", hwi, "", [](InStream& s) {
    s.SetRunning(false);
    // Stops recording before the queue is reset.
    s.Reset();
    return MMSYSERR_NOERROR;
  });
}

MMRESULT WINAPI waveInGetPosition(HWAVEIN hwi, LPMMTIME pmmt, UINT cbmmt) {
  // FillTime expresses the byte position in the caller's MMTIME format, using the stream's format.
  return OnInput("waveInGetPosition", hwi, "", [&](InStream& s) { return FillTime(s.Format(), s.Position(), pmmt, cbmmt); });
}
