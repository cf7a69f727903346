#include "board/settings.h"

#include <cstdlib>
#include <map>
#include <sstream>

#include "board/screen.h"
#include "board/stream_buffers.h"

namespace board::settings {
namespace {

using Validator = bool (*)(const std::string& value, std::string* error);

struct Spec {
  const char* key;
  const char* defaultValue;
  Validator validate;
  const char* help;
};

bool IsNumber(const std::string& v, long min, long max, std::string* error) {
  char* end = nullptr;
  long n = std::strtol(v.c_str(), &end, 0);
  if (v.empty() || *end != '\0' || n < min || n > max) {
    *error = "'" + v + "' is not a number from " + std::to_string(min) + " to " + std::to_string(max);
    return false;
  }
  return true;
}

bool AnyMillis(const std::string& v, std::string* e) { return IsNumber(v, 0, 3600000, e); }

bool ScreenMode(const std::string& v, std::string* e) {
  ScreenConfig c;
  return ParseScreenConfig(v, &c, e);
}

bool StreamExtension(const std::string& v, std::string* e) {
  if (v == "none" || v == "stream" || v == "stream2" || v == "both") return true;
  *e = "'" + v + "' is not none, stream, stream2 or both";
  return false;
}

bool CaptureBuffers(const std::string& v, std::string* e) { return IsNumber(v, 0, stream::kMaxBuffers, e); }

bool CaptureSize(const std::string& v, std::string* e) {
  int w, h;
  if (stream::ParseSize(v, &w, &h)) return true;
  *e = "'" + v + "' is not WxH with each side from 1 to " + std::to_string(stream::kMaxSide);
  return false;
}

bool CaptureRate(const std::string& v, std::string* e) { return IsNumber(v, 1, 1000, e); }

bool CaptureCount(const std::string& v, std::string* e) { return v == "buffers" || IsNumber(v, 0, 1000000, e); }

// The graphics core's services (platform/services/).
bool DisplayCount(const std::string& v, std::string* e) { return IsNumber(v, 0, 1, e); }

bool DisplayName(const std::string& v, std::string* e) {
  bool printable = !v.empty() && v.size() <= 63;
  for (char c : v) printable = printable && c >= 0x20 && c < 0x7F;
  if (!printable) *e = "a display name is 1 to 63 printable ASCII characters";
  return printable;
}

bool DisplayFormat(const std::string& v, std::string* e) {
  return v == "screen" || IsNumber(v, 0, 0xFFFFFFFFL, e);
}

bool HeapIds(const std::string& v, std::string* e) {
  if (v == "none") return true;
  std::stringstream in(v);
  int n = 0;
  for (std::string item; std::getline(in, item, ',');)
    if (!IsNumber(item, 0, 0xFFFFFFFFL, e) || ++n > 32) {
      if (n > 32) *e = "at most 32 heaps";
      return false;
    }
  return n > 0 || (*e = "a list of heap ids, or none", false);
}

bool ClockStart(const std::string& v, std::string* e) { return IsNumber(v, 0, 0xFFFFFFFFL, e); }

// Wave audio (platform/audio/, the microphone and speaker of platform/devices/).
bool WaveDevices(const std::string& v, std::string* e) { return IsNumber(v, 0, 4, e); }

bool MicSource(const std::string& v, std::string* e) {
  std::istringstream in(v);
  std::string kind, arg, rest;
  in >> kind;
  if (kind == "silence" && !(in >> arg)) return true;
  if (kind == "tone" && (in >> arg) && !(in >> rest) && IsNumber(arg, 1, 20000, e)) return true;
  if (kind == "file" && std::getline(in >> std::ws, arg) && !arg.empty()) return true;
  *e = "'" + v + "' is not tone HZ (1 to 20000), silence or file NAME";
  return false;
}

// The audio decoder SNV0: (platform/devices/snv_driver.cpp).
bool DevicePresence(const std::string& v, std::string* e) {
  if (v == "present" || v == "missing") return true;
  *e = "'" + v + "' is not present or missing";
  return false;
}

bool DecoderAhead(const std::string& v, std::string* e) { return IsNumber(v, 0, 60000, e); }

// Every key the board knows. Subsystems add their rows here.
const Spec kSpecs[] = {
    {"screen", "800x480 rgb565", ScreenMode, "screen size and format: WxH [rgb565|argb8888]"},
    {"script.grace", "5000", AnyMillis, "board time a script's program has after the last line"},
    {"svc.displays", "1", DisplayCount, "display-class devices of the graphics core: 0 or 1"},
    {"svc.display.name", "Corvane LCD", DisplayName, "the display's name as the display class reports it"},
    {"svc.display.format", "screen", DisplayFormat, "the display's first format: screen, or a services format code"},
    {"svc.heaps", "0,1", HeapIds, "heap ids of a new memory context (id 0: the general heap), or none"},
    {"svc.blit.time", "2", AnyMillis, "board time a queued 2D command stays pending"},
    {"svc.clock.start", "0", ClockStart, "first value of the services clock (microseconds, wraps at 2^32)"},
    {"gfx.extension", "both", StreamExtension,
     "texture-stream names in the GL extension string: none|stream|stream2|both"},
    {"bce.buffers", "4", CaptureBuffers, "capture buffers of BCE1: (stream device 0)"},
    {"bce.size", "320x240", CaptureSize, "size of each capture buffer: WxH"},
    {"bce.rate", "30", CaptureRate, "capture rate of BCE1: in frames a second; faster fills are refused"},
    {"bce.count", "buffers", CaptureCount, "buffer count BCE1: reports: buffers (as many as it has) or a number"},
    {"snv.device", "present", DevicePresence, "the audio decoder SNV0: is present or missing"},
    {"snv.ahead", "500", DecoderAhead, "decoded audio (ms) SNV0: keeps ahead of playback before it asks for data"},
    {"audio.in", "1", WaveDevices, "wave-input devices (microphones): 0 for none"},
    {"audio.out", "1", WaveDevices, "wave-output devices (all sound on the one speaker): 0 for none"},
    {"audio.mic", "tone 440", MicSource, "what the microphone hears: tone HZ | silence | file NAME (a host audio file)"},
};

std::map<std::string, std::string>& Values() {
  static std::map<std::string, std::string>& values = *new std::map<std::string, std::string>;
  return values;
}

uint64_t generation = 0;

const Spec* Find(const std::string& key) {
  for (const auto& s : kSpecs)
    if (key == s.key) return &s;
  return nullptr;
}

}  // namespace

bool Set(const std::string& key, const std::string& value, std::string* error) {
  const Spec* spec = Find(key);
  if (!spec) {
    *error = "unknown setting '" + key + "'";
    return false;
  }
  std::string why;
  if (!spec->validate(value, &why)) {
    *error = key + ": " + why;
    return false;
  }
  Values()[key] = value;
  ++generation;
  return true;
}

std::string Get(const std::string& key) {
  auto it = Values().find(key);
  if (it != Values().end()) return it->second;
  const Spec* spec = Find(key);
  return spec ? spec->defaultValue : "";
}

long GetInt(const std::string& key) { return std::strtol(Get(key).c_str(), nullptr, 0); }

void Reset() {
  Values().clear();
  ++generation;
}

uint64_t Generation() { return generation; }

std::string Help() {
  std::ostringstream out;
  for (const auto& s : kSpecs) out << "  set " << s.key << " VALUE   " << s.help << " (default " << s.defaultValue << ")\n";
  return out.str();
}

}  // namespace board::settings
