// TVD0:, the TV-out encoder. Every record is read through the device context, which
// checks the caller's address and size; the state lives in the device, not the handle.
#include "devices/tvd_driver.h"

#include <cstdio>
#include <cstring>

#include <winerror.h>

#include "devices/device_context.h"

namespace devices {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace tvd {
namespace {

// Builds a request code by shifting the function number up two bits, which keeps the low two bits
// zero, and then setting the fixed high bits. For example, Code(101) is 0xB0000000 | 0x194, which
// is 0xB0000194.
constexpr uint32_t Code(uint32_t function) { return 0xB0000000u | (function << 2); }

enum : uint32_t {
  kRequestResource = Code(101),
  kReleaseResource = Code(102),
  kRequestSourceResource = Code(105),
  kReleaseSourceResource = Code(106),
  kConfigureOutput = Code(201),
  kStartDisplay = Code(202),
  kStopDisplay = Code(203),
  kSetSourceParams = Code(401),
  kStartSource = Code(402),
  kStopSource = Code(403),
  kHdmiControlB = Code(803),
};

constexpr uint32_t kModeTv = 0x1005;
constexpr uint32_t kModeHdmi = 0x1004;
constexpr uint32_t kOutputSecondWord = 3;
constexpr uint32_t kSourceParamsSize = 72;
// No record is larger than kSourceParamsSize, so this is the largest input IoControl copies into
// the request log.
constexpr uint32_t kLargestRecord = kSourceParamsSize;
// The HDMI control word is a switch.
constexpr uint32_t kHdmiControlLast = 1;
// The source's picture: its frame buffer (word 8) on a word boundary, and its three sizes
// (words 9 to 11, in pixels) within what the encoder can scan out.
constexpr int kSourceAddressWord = 8;
constexpr int kSourceFirstSizeWord = 9, kSourceLastSizeWord = 11;
// Each of the three source sizes must lie between 1 and this value, both included.
constexpr uint32_t kSourceLargestSize = 2048;

// Shared by every TvdDevice. It points at the newest device's state and keeps the log of requests
// that device has received.
struct Session {
  State* state = nullptr;  // the live device's, while one exists
  std::vector<Request> requests;
};

// Allocated once and never destroyed, so a device destroyed during static teardown can still reach
// the session.
Session& S() {
  static Session& s = *new Session;
  return s;
}

class TvdDevice : public Device {
 public:
  // A new device takes over the session and empties the log, so the log holds only this device's
  // requests.
  TvdDevice() : Device("tvd") {
    S().state = &state_;
    S().requests.clear();
  }
  ~TvdDevice() override {
    // The pointer is cleared only if it still points at this device. If a newer device has taken
    // over, destroying an older one leaves the newer device's state in place.
    if (S().state == &state_) S().state = nullptr;
  }

  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                 uint32_t* error) override {
    (void)out, (void)outSize;
    *returned = 0;
    // The record as it came, before the device acts on it.
    std::vector<uint8_t> input;
    // Records longer than kLargestRecord are not copied, so the log keeps an empty input for them
    // but still records inSize. Carry refuses such records anyway, since none of its cases accepts
    // more than 72 bytes.
    if (inSize <= kLargestRecord) {
      input.resize(inSize);
      // If the read fails, the log keeps an empty input. Carry reads the caller's record again on
      // its own, so the failed read here does not decide whether the request succeeds.
      if (!context().Read(in, inSize, 0, input.data(), inSize)) input.clear();
    }
    uint32_t why = Carry(code, in, inSize);
    S().requests.push_back({RequestName(code), inSize, std::move(input), why == ERROR_SUCCESS});
    // The source's frame buffer is what a reader of the trace wants to see of its record.
    std::string what;
    // This runs only on success, so sourceParams already holds the record just accepted, and word
    // 8 is its frame buffer.
    if (code == kSetSourceParams && why == ERROR_SUCCESS) {
      char text[40];
      std::snprintf(text, sizeof text, " (frame buffer 0x%08X)", state_.sourceParams[8]);
      what = text;
    }
    context().Trace("%s in %u%s -> %s", RequestName(code).c_str(), inSize, what.c_str(),
                    why == ERROR_SUCCESS ? "done" : Why(why));
    // *error is written only when the request is refused. On success it keeps whatever the caller
    // put there.
    if (why != ERROR_SUCCESS) *error = why;
    return why == ERROR_SUCCESS;
  }

 private:
  // Any error code not listed here reads simply "refused".
  static const char* Why(uint32_t error) {
    switch (error) {
      case ERROR_BUSY: return "refused: busy";
      case ERROR_NOT_READY: return "refused: not ready";
      case ERROR_INVALID_PARAMETER: return "refused: bad record";
      case ERROR_NOT_SUPPORTED: return "refused: unknown request";
      default: return "refused";
    }
  }

  // A request without a record must come without one.
  static bool NoInput(const void* in, uint32_t inSize) { return in == nullptr && inSize == 0; }

  // Carries out one request; ERROR_SUCCESS or why it was refused.
  uint32_t Carry(uint32_t code, const void* in, uint32_t inSize) {
    // Each case checks in the same order: the record's shape first, then what must already be
    // held, then BUSY. A malformed record therefore reports a bad record even when the device is
    // not ready. Display requests go request resource, configure, then start; source requests go
    // request source resource, set params, then start.
    State& s = state_;
    switch (code) {
      case kRequestResource:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (s.resourceHeld) return ERROR_BUSY;
        s.resourceHeld = true;
        return ERROR_SUCCESS;
      case kReleaseResource:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (!s.resourceHeld) return ERROR_NOT_READY;
        if (s.displayStarted) return ERROR_BUSY;  // the display runs on it
        s.resourceHeld = false;
        s.outputMode = 0;
        return ERROR_SUCCESS;
      case kConfigureOutput: {
        uint32_t words[2];
        if (inSize != sizeof words || !context().Read(in, inSize, 0, words, sizeof words))
          return ERROR_INVALID_PARAMETER;
        // The record must be exactly two words: a mode equal to kModeTv or kModeHdmi, followed by
        // kOutputSecondWord.
        if ((words[0] != kModeTv && words[0] != kModeHdmi) || words[1] != kOutputSecondWord)
          return ERROR_INVALID_PARAMETER;
        if (!s.resourceHeld) return ERROR_NOT_READY;
        if (s.displayStarted) return ERROR_BUSY;  // no reconfiguring a running output
        s.outputMode = words[0];
        return ERROR_SUCCESS;
      }
      case kStartDisplay:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        // An outputMode of zero means the output has not been configured since the resource was
        // taken.
        if (!s.resourceHeld || !s.outputMode) return ERROR_NOT_READY;
        if (s.displayStarted) return ERROR_BUSY;
        s.displayStarted = true;
        return ERROR_SUCCESS;
      case kStopDisplay:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (!s.displayStarted) return ERROR_NOT_READY;
        s.displayStarted = false;
        return ERROR_SUCCESS;
      case kHdmiControlB: {
        uint32_t word;
        if (inSize != sizeof word || !context().Read(in, inSize, 0, &word, sizeof word))
          return ERROR_INVALID_PARAMETER;
        if (word > kHdmiControlLast) return ERROR_INVALID_PARAMETER;
        if (!s.resourceHeld) return ERROR_NOT_READY;
        // hdmiControl is not reset when the resource is released, so the value stays in the state
        // afterwards.
        s.hdmiControl = word;
        return ERROR_SUCCESS;
      }
      case kRequestSourceResource:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (s.sourceResourceHeld) return ERROR_BUSY;
        s.sourceResourceHeld = true;
        return ERROR_SUCCESS;
      case kReleaseSourceResource:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (!s.sourceResourceHeld) return ERROR_NOT_READY;
        if (s.sourceStarted) return ERROR_BUSY;
        s.sourceResourceHeld = false;
        // The stored parameters remain, but the source must be configured again before it can
        // start.
        s.sourceConfigured = false;
        return ERROR_SUCCESS;
      case kSetSourceParams: {
        uint32_t words[kSourceParamsSize / 4];
        if (inSize != kSourceParamsSize || !context().Read(in, inSize, 0, words, sizeof words))
          return ERROR_INVALID_PARAMETER;
        // The frame buffer address must be a multiple of 4. For example, 0x1002 is refused and
        // 0x1004 is accepted.
        if (words[kSourceAddressWord] % 4) return ERROR_INVALID_PARAMETER;
        for (int i = kSourceFirstSizeWord; i <= kSourceLastSizeWord; ++i)
          if (words[i] == 0 || words[i] > kSourceLargestSize) return ERROR_INVALID_PARAMETER;
        if (!s.sourceResourceHeld) return ERROR_NOT_READY;
        if (s.sourceStarted) return ERROR_BUSY;
        // All 72 bytes are copied, so State::sourceParams must hold at least 18 words.
        std::memcpy(s.sourceParams, words, sizeof words);
        s.sourceConfigured = true;
        return ERROR_SUCCESS;
      }
      case kStartSource:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (!s.sourceResourceHeld || !s.sourceConfigured) return ERROR_NOT_READY;
        if (s.sourceStarted) return ERROR_BUSY;
        s.sourceStarted = true;
        return ERROR_SUCCESS;
      case kStopSource:
        if (!NoInput(in, inSize)) return ERROR_INVALID_PARAMETER;
        if (!s.sourceStarted) return ERROR_NOT_READY;
        s.sourceStarted = false;
        return ERROR_SUCCESS;
      default:
        return ERROR_NOT_SUPPORTED;
    }
  }

  State state_;
};

}  // namespace

// Returns null when no device exists.
const State* CurrentState() { return S().state; }
const std::vector<Request>& Requests() { return S().requests; }

std::string RequestName(uint32_t code) {
  switch (code) {
    case kRequestResource: return "IOCTL_TVD_REQUEST_RESOURCE";
    case kReleaseResource: return "IOCTL_TVD_RELEASE_RESOURCE";
    case kRequestSourceResource: return "IOCTL_TVD_REQUEST_SOURCE_RESOURCE";
    case kReleaseSourceResource: return "IOCTL_TVD_RELEASE_SOURCE_RESOURCE";
    case kConfigureOutput: return "IOCTL_TVD_CONFIGURE_OUTPUT";
    case kStartDisplay: return "IOCTL_TVD_START_DISPLAY";
    case kStopDisplay: return "IOCTL_TVD_STOP_DISPLAY";
    case kSetSourceParams: return "IOCTL_TVD_SET_SOURCE_PARAMS";
    case kStartSource: return "IOCTL_TVD_START_SOURCE";
    case kStopSource: return "IOCTL_TVD_STOP_SOURCE";
    case kHdmiControlB: return "IOCTL_TVD_HDMI_CONTROL_B";
  }
  // Unknown codes are shown as eight hex digits; for example, 0x12 becomes "0x00000012".
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", code);
  return hex;
}

}  // namespace tvd

// Each call makes a device that takes over the shared session and empties the request log.
std::unique_ptr<kernel::StreamDriver> NewTvdDevice() { return std::make_unique<tvd::TvdDevice>(); }

}  // namespace devices
