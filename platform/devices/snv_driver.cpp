// SNV0:, the audio decoder. A stream is opened with its data length, fed chunk by chunk,
// and played on the speaker from the moment the program says "play": the driver keeps
// about Config::ahead of decoded audio before the play position and asks for the next
// chunk when less is left. Once the program has handed over the whole stream (or says it
// has nothing more with an empty chunk), the rest plays out and the driver says so.
//
// Trace "snv": one line per request and per message posted.
#include "devices/snv_driver.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include <winerror.h>

#include "board/settings.h"
#include "devices/device_context.h"
#include "snv_decoder.h"
#include "devices/speaker.h"
#include "user/api.h"

namespace devices {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace snv {
namespace {

constexpr int64_t kFramesPerSecond = speaker::kRate;
// Played audio older than this is dropped from memory.
constexpr int64_t kKeepPlayedFrames = 10 * kFramesPerSecond;

const char* RequestName(uint32_t code) {
  switch (code) {
    case kInit: return "IOCTL_AUDIO_INIT";
    case kOpen: return "IOCTL_AUDIO_OPEN";
    case kWrite: return "IOCTL_AUDIO_WRITE";
    case kPlay: return "IOCTL_AUDIO_PLAY";
    case kPause: return "IOCTL_AUDIO_PAUSE";
    case kStop: return "IOCTL_AUDIO_STOP";
    case kSetup: return "IOCTL_AUDIO_SETUP";
    case kCommbox: return "IOCTL_AUDIO_COMMBOX";
    default: return "unknown request";
  }
}

uint32_t ToMs(int64_t frames) { return static_cast<uint32_t>(frames * 1000 / kFramesPerSecond); }

// The decoded audio of the open stream on the speaker's timeline. Frame numbers count
// from the stream's open; frames before `dropped` are no longer held.
struct Audio {
  std::vector<float> samples;  // stereo, from frame `dropped`
  int64_t dropped = 0;
  bool running = false;
  board::Millis since = 0;  // board time the play position was `base`
  int64_t base = 0;

  int64_t End() const { return dropped + static_cast<int64_t>(samples.size() / 2); }
  int64_t Position(board::Millis now) const {
    if (!running) return base;
    return std::min(End(), base + (speaker::FrameAt(now) - speaker::FrameAt(since)));
  }
  // Keeps the position and restarts its count from now, so that audio arriving after
  // the decoder ran dry plays from now instead of being skipped.
  void Rebase(board::Millis now) {
    base = Position(now);
    since = now;
    if (base - dropped > kKeepPlayedFrames) {
      samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>((base - dropped) * 2));
      dropped = base;
    }
  }
  // Silences what is decoded and not yet played.
  void Flush() {
    samples.clear();
    dropped = base;
  }
};

class Sound : public speaker::Source {
 public:
  explicit Sound(std::weak_ptr<Audio> audio) : audio_(std::move(audio)) {}
  void Mix(int64_t from, int64_t to, float* mix) override {
    auto a = audio_.lock();
    if (!a || !a->running) return;
    int64_t f0 = speaker::FrameAt(a->since);
    int64_t begin = std::max(from, f0), end = std::min(to, f0 + (a->End() - a->base));
    if (begin >= end) return;
    const float* in = a->samples.data() + static_cast<size_t>(a->base + (begin - f0) - a->dropped) * 2;
    float* out = mix + static_cast<size_t>(begin - from) * 2;
    for (size_t i = 0, n = static_cast<size_t>(end - begin) * 2; i < n; ++i) out[i] += in[i];
  }
  bool Done(int64_t) const override { return audio_.expired(); }

 private:
  std::weak_ptr<Audio> audio_;
};

// What outlives the device instance for the test backend: the session's requests.
struct Shared {
  std::vector<Request> requests;
};

Shared& S() {
  static Shared& s = *new Shared;
  return s;
}

class SnvDriver;
SnvDriver* loadedDevice = nullptr;

class SnvDriver : public Device {
 public:
  SnvDriver() : Device("snv"), audio_(std::make_shared<Audio>()) {
    S() = Shared{};
    config.ahead = static_cast<board::Millis>(settings::GetInt("snv.ahead"));
    loadedDevice = this;
  }
  ~SnvDriver() override {
    if (loadedDevice == this) loadedDevice = nullptr;
  }

  void Unload() override {
    context().Trace("SNV0: unloaded after %llu bytes", static_cast<unsigned long long>(state.bytesReceived));
  }

  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                 uint32_t* error) override {
    (void)out, (void)outSize;  // nothing is answered in an out-buffer
    if (returned) *returned = 0;
    Request request{code, inSize, 0, 0};
    auto refuse = [&](uint32_t why, const char* text) {
      request.error = why;
      S().requests.push_back(request);
      context().Trace("SNV0: %s refused: %s", RequestName(code), text);
      *error = why;
      return false;
    };
    if (forcedFailures > 0) {
      --forcedFailures;
      return refuse(forcedError, "forced failure");
    }
    uint32_t wanted = 0;
    switch (code) {
      case kInit: wanted = sizeof(InitRecord); break;
      case kOpen: wanted = sizeof(OpenRecord); break;
      case kWrite: wanted = sizeof(WriteRecord); break;
      case kPlay: case kPause: case kStop: case kSetup: case kCommbox: wanted = 0; break;
      default: return refuse(ERROR_INVALID_FUNCTION, "unknown code");
    }
    if (inSize != wanted) {
      char text[96];
      std::snprintf(text, sizeof text, "in-buffer of %u bytes (wants %u)", inSize, wanted);
      return refuse(ERROR_INVALID_PARAMETER, text);
    }
    const char* why = nullptr;
    uint32_t failure = ERROR_INVALID_PARAMETER;
    switch (code) {
      case kInit: why = Init(in, inSize); break;
      case kOpen: why = Open(in, inSize, &failure); break;
      case kWrite: why = Write(in, inSize, &request.words, &failure); break;
      case kPlay: why = Play(&failure); break;
      case kPause: why = Pause(&failure); break;
      case kStop: Stop(); break;
      case kSetup: context().Trace("SNV0: IOCTL_AUDIO_SETUP"); break;
      case kCommbox: context().Trace("SNV0: IOCTL_AUDIO_COMMBOX: mailbox empty"); break;
    }
    if (why) return refuse(failure, why);
    S().requests.push_back(request);
    WriteProfile();
    return true;
  }

  void SetWindow(HWND window) { state.window = window; }

  Config config;
  State state;
  int forcedFailures = 0;
  uint32_t forcedError = ERROR_GEN_FAILURE;

 private:
  // The driver learns the program's window from the program's newest top-level window
  // when it is initialised and when a stream opens: by then the program's dialog is up
  // and any file chooser it ran is gone.
  void FindWindow() {
    if (HWND newest = user::NewestTopLevelWindow()) state.window = newest;
  }

  const char* Init(const void* in, uint32_t inSize) {
    InitRecord record;
    if (!context().ReadRecord(in, inSize, &record)) return "the record cannot be reached";
    // The third word is followed by the profile figures, which the driver writes back.
    if (!DeviceContext::Reachable(record.driverA, 4, 0, 4) || !DeviceContext::Reachable(record.driverB, 4, 0, 4) ||
        !DeviceContext::Reachable(record.driverC, 4 + sizeof(Profile), 0, 4 + sizeof(Profile)))
      return "a driver word cannot be reached";
    init_ = record;
    state.initialised = true;
    FindWindow();
    context().Trace("SNV0: IOCTL_AUDIO_INIT, messages to %p", static_cast<void*>(state.window));
    return nullptr;
  }

  const char* Open(const void* in, uint32_t inSize, uint32_t* failure) {
    OpenRecord record;
    uint32_t format = 0, length = 0;
    if (!context().ReadRecord(in, inSize, &record)) return "the record cannot be reached";
    if (!context().Read(record.format, 4, 0, &format, 4)) return "the format word cannot be reached";
    if (!context().Read(record.dataLength, 4, 0, &length, 4)) return "the data length cannot be reached";
    if (format != kFormatMpegAudio) {
      *failure = ERROR_NOT_SUPPORTED;
      return "not an MPEG audio stream";
    }
    // A new stream ends the one before, whatever it was doing.
    Halt();
    *audio_ = Audio{};
    decoder_.Reset();
    State fresh;
    fresh.initialised = state.initialised;
    fresh.window = state.window;
    fresh.playback = Playback::Opened;
    fresh.dataLength = length;
    fresh.digest = kDigestStart;
    state = fresh;
    periodSum_ = normalSum_ = 0;
    chunks_ = 0;
    FindWindow();
    context().Trace("SNV0: IOCTL_AUDIO_OPEN %u bytes", length);
    if (!decoder_.Ok()) {
      *failure = ERROR_OUTOFMEMORY;
      state.playback = Playback::Closed;
      return "the decoder cannot start";
    }
    return nullptr;
  }

  const char* Write(const void* in, uint32_t inSize, uint32_t* words, uint32_t* failure) {
    WriteRecord record;
    uint32_t count = 0;
    if (!context().ReadRecord(in, inSize, &record)) return "the record cannot be reached";
    if (!context().Read(record.wordCount, 4, 0, &count, 4)) return "the word count cannot be reached";
    *words = count;
    if (count > kMaxChunkWords) return "more words than a chunk holds";
    if (!DeviceContext::Reachable(record.scratch, 4, 0, 4)) return "the scratch word cannot be reached";
    size_t bytes = static_cast<size_t>(count) * 4;
    // An empty chunk carries no data, so its address is not looked at.
    if (bytes && !DeviceContext::Reachable(record.data, bytes, 0, bytes)) return "the chunk cannot be reached";
    if (state.playback == Playback::Closed) {
      *failure = ERROR_NOT_READY;
      return "no stream is open";
    }
    Rebase();
    state.awaitingData = false;
    state.digest = Digest(state.digest, record.data, bytes);
    // Data comes in whole words: the last word may carry up to 3 bytes of padding past
    // the stream's length, which are not decoded.
    uint64_t useful = state.bytesReceived >= state.dataLength ? 0 : std::min<uint64_t>(bytes, state.dataLength - state.bytesReceived);
    state.bytesReceived += bytes;
    int64_t before = audio_->End();
    if (useful) decoder_.Feed(record.data, static_cast<size_t>(useful), &audio_->samples);
    if (!state.endOfData && (count == 0 || state.bytesReceived >= state.dataLength)) {
      state.endOfData = true;
      decoder_.Finish(&audio_->samples);
    }
    int64_t decoded = audio_->End() - before;
    state.framesDecoded += static_cast<uint64_t>(decoded);
    UpdateNormalTime(ToMs(decoded));
    context().WriteRecord(record.scratch, 4, count);  // the words taken
    context().Trace("SNV0: IOCTL_AUDIO_WRITE %u words, %u ms decoded%s", count, ToMs(decoded),
                    state.endOfData ? ", end of data" : "");
    Schedule();
    return nullptr;
  }

  const char* Play(uint32_t* failure) {
    if (state.playback == Playback::Closed) {
      *failure = ERROR_NOT_READY;
      return "no stream is open";
    }
    context().Trace("SNV0: IOCTL_AUDIO_PLAY");
    if (state.playback == Playback::Playing) return nullptr;
    if (!soundAdded_) {
      speaker::Add(std::make_shared<Sound>(audio_));
      soundAdded_ = true;
    }
    Rebase();
    audio_->running = true;
    state.playback = Playback::Playing;
    Schedule();
    return nullptr;
  }

  const char* Pause(uint32_t* failure) {
    if (state.playback == Playback::Closed) {
      *failure = ERROR_NOT_READY;
      return "no stream is open";
    }
    context().Trace("SNV0: IOCTL_AUDIO_PAUSE");
    if (state.playback == Playback::Playing || state.playback == Playback::Opened) {
      Halt();
      state.playback = Playback::Paused;
    }
    return nullptr;
  }

  // Silence now; the stream stays open for what the program sends next, which follows on
  // from what it sent before.
  void Stop() {
    context().Trace("SNV0: IOCTL_AUDIO_STOP");
    if (state.playback == Playback::Closed) return;
    Halt();
    audio_->Flush();  // the decoder goes on with the stream's next bytes
    state.awaitingData = false;
    state.endOfData = false;
    state.endPosted = false;
    state.playback = Playback::Stopped;
  }

  // Stops the play position where it is and forgets what was scheduled.
  void Halt() {
    Rebase();
    audio_->running = false;
    if (next_) context().Cancel(next_);
    next_ = 0;
  }

  void Rebase() {
    speaker::Render();  // the speaker mixes what sounded until now with the state that held
    audio_->Rebase(context().Now());
    state.framesPlayed = static_cast<uint64_t>(audio_->base);
  }

  // The next thing the playing stream will do: ask for data once what is decoded ahead
  // runs low, or, when all data is in, say that it has been played out.
  void Schedule() {
    if (next_) context().Cancel(next_);
    next_ = 0;
    if (state.playback != Playback::Playing) return;
    board::Millis now = context().Now();
    int64_t ahead = audio_->End() - audio_->Position(now);
    if (state.endOfData) {
      if (state.endPosted) return;
      board::Millis left = static_cast<board::Millis>((ahead * 1000 + kFramesPerSecond - 1) / kFramesPerSecond);
      next_ = context().After(left, [this] {
        next_ = 0;
        PlayedOut();
      });
      return;
    }
    if (state.awaitingData) return;
    int64_t low = static_cast<int64_t>(config.ahead) * kFramesPerSecond / 1000;
    board::Millis wait = ahead > low ? static_cast<board::Millis>(((ahead - low) * 1000 + kFramesPerSecond - 1) /
                                                                   kFramesPerSecond)
                                     : 0;
    wait = std::max(wait, config.minPeriod);
    next_ = context().After(wait, [this] {
      next_ = 0;
      NeedData();
    });
  }

  void NeedData() {
    Rebase();
    board::Millis now = context().Now();
    Profile& p = state.profile;
    if (p.intrTotal > 0) {
      uint32_t period = static_cast<uint32_t>(now - lastRequestAt_);
      p.intrPeriod = period;
      p.intrPeriodMax = std::max(p.intrPeriodMax, period);
      p.intrPeriodMin = p.intrTotal == 1 ? period : std::min(p.intrPeriodMin, period);
      periodSum_ += period;
      p.intrPeriodAvg = static_cast<uint32_t>(periodSum_ / p.intrTotal);
    }
    ++p.intrTotal;
    lastRequestAt_ = now;
    state.awaitingData = true;
    context().Trace("SNV0: WM_USER+1000 (need data) #%u", p.intrTotal);
    if (!context().Post(state.window, kNeedData, 0, 0)) state.awaitingData = false;
  }

  void PlayedOut() {
    Rebase();
    state.endPosted = true;
    context().Trace("SNV0: WM_USER+1001 (played out) after %llu bytes",
                    static_cast<unsigned long long>(state.bytesReceived));
    context().Post(state.window, kEnd, 0, 0);
  }

  void UpdateNormalTime(uint32_t ms) {
    Profile& p = state.profile;
    ++chunks_;
    p.normalTime = ms;
    p.normalTimeMax = std::max(p.normalTimeMax, ms);
    p.normalTimeMin = chunks_ == 1 ? ms : std::min(p.normalTimeMin, ms);
    normalSum_ += ms;
    p.normalTimeAvg = static_cast<uint32_t>(normalSum_ / chunks_);
  }

  // The figures after the third init word, as of now: only during a request, while the
  // program's memory is known to be there.
  void WriteProfile() {
    if (!state.initialised) return;
    Profile& p = state.profile;
    p.totalPlay = ToMs(static_cast<int64_t>(state.framesPlayed));
    p.totalNormal = ToMs(static_cast<int64_t>(state.framesDecoded));
    p.ratio = state.framesDecoded ? static_cast<float>(100.0 * static_cast<double>(state.framesPlayed) /
                                                       static_cast<double>(state.framesDecoded))
                                  : 0.0f;
    context().Write(init_.driverC, 4 + sizeof(Profile), 4, &p, sizeof p);
  }

  std::shared_ptr<Audio> audio_;
  Mp3Feed decoder_;
  InitRecord init_{};
  bool soundAdded_ = false;
  EventId next_ = 0;
  board::Millis lastRequestAt_ = 0;
  uint64_t periodSum_ = 0, normalSum_ = 0;
  uint32_t chunks_ = 0;
};

}  // namespace

uint64_t Digest(uint64_t digest, const uint8_t* bytes, size_t size) {
  for (size_t i = 0; i < size; ++i) digest = (digest ^ bytes[i]) * 0x100000001b3ull;
  return digest;
}

Config* LoadedConfig() { return loadedDevice ? &loadedDevice->config : nullptr; }
const State* LoadedState() { return loadedDevice ? &loadedDevice->state : nullptr; }
const std::vector<Request>& Requests() { return S().requests; }
void ClearRequests() { S().requests.clear(); }

void SetWindow(HWND window) {
  if (loadedDevice) loadedDevice->SetWindow(window);
}

void FailRequests(uint32_t error, int count) {
  if (!loadedDevice) return;
  loadedDevice->forcedError = error;
  loadedDevice->forcedFailures = count;
}

}  // namespace snv

// The board has the decoder unless its settings leave it out.
std::unique_ptr<kernel::StreamDriver> NewSnvDevice() {
  if (settings::Get("snv.device") == "missing") return nullptr;
  return std::make_unique<snv::SnvDriver>();
}

}  // namespace devices
