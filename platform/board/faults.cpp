#include "board/faults.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <vector>

#include "board/calls.h"
#include "board/session.h"
#include "board/trace.h"

namespace board::faults {
namespace {

enum class Kind { Open, Ioctl, Call };
enum class Mode { Times, Nth, Always };

struct Fault {
  Kind kind;
  std::string target;  // device or call name
  size_t call = 0;     // the call's place among every registered call
  uint32_t ioctl = 0;
  bool hasCode = false;
  uint32_t code = 0;
  Mode mode = Mode::Times;
  uint64_t n = 1;      // times N, or nth K
  uint64_t seen = 0;   // matching attempts so far
  uint64_t fired = 0;
};

std::vector<Fault>& Faults() {
  static std::vector<Fault>& faults = *new std::vector<Fault>;
  return faults;
}

// The faultable calls this session has entered: the first entry of each is traced on
// "call", so a fault walk learns which calls a run reaches.
// Bytes rather than bits: every faultable call reads its own.
std::vector<uint8_t>& Reached() {
  static std::vector<uint8_t>& reached = *new std::vector<uint8_t>;
  return reached;
}

// The devices a fault may name, upper case, in name order; they outlive sessions.
std::set<std::string>& Devices() {
  static std::set<std::string>& devices = *new std::set<std::string>;
  return devices;
}

// A whole number that fits 64 bits; a sign, a blank or an overflow is no number.
bool ParseNumber(const std::string& text, uint64_t* out) {
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}

// The codes a call's failure can carry: never 0, which would report success.
bool CodeFits(Failure failure, uint64_t code, std::string* why) {
  switch (failure) {
    case Failure::LastError:
      if (code >= 1 && code <= 0xFFFFFFFFu) return true;
      *why = "an error code from 1 to 0xFFFFFFFF";
      return false;
    case Failure::Status:
      if (code >= 1 && code <= 0x7FFFFFFFu) return true;
      *why = "a services status from 1 to 0x7FFFFFFF";
      return false;
    case Failure::MmResult:
      // MMSYSERR_ERROR to MMSYSERR_INVALPARAM, WAVERR_BADFORMAT to WAVERR_SYNC
      if ((code >= 1 && code <= 11) || (code >= 32 && code <= 35)) return true;
      *why = "an MMRESULT from 1 to 11 or 32 to 35";
      return false;
    case Failure::EglError:
      if (code >= 0x3001 && code <= 0x300E) return true;
      *why = "an EGL error from 0x3001 to 0x300E";
      return false;
    case Failure::GlError:
      if (code >= 0x0500 && code <= 0x0506) return true;
      *why = "a GL error from 0x0500 to 0x0506";
      return false;
    case Failure::NoCode:
    case Failure::Never:
      break;
  }
  *why = "no error code";
  return false;
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A device the board has, or why not: a fault on any other would be accepted and never fire.
bool KnownDevice(const std::string& name, std::string* why) {
  if (Devices().count(Upper(name))) return true;
  std::string list;
  for (const auto& d : Devices()) list += (list.empty() ? "" : ", ") + d;
  *why = "unknown device '" + name + "' (the board has " + (list.empty() ? "none" : list) + ")";
  return false;
}

bool Fire(Fault& f) {
  ++f.seen;
  bool fail = false;
  switch (f.mode) {
    case Mode::Times: fail = f.fired < f.n; break;
    case Mode::Nth: fail = f.seen == f.n; break;
    case Mode::Always: fail = true; break;
  }
  if (fail) ++f.fired;
  return fail;
}

}  // namespace

std::string Help() {
  return "fault forms (BOARD_FAULTS is a ';'-separated list of them):\n"
         "  open DEVICE                     the device is missing (e.g. open BCE1:)\n"
         "  ioctl DEVICE CODE [MODE]        a device request fails (e.g. ioctl BCE1: 0x801)\n"
         "  call NAME [error CODE] [MODE]   a platform call fails (e.g. call eglCreateContext error 0x3005)\n"
         "  MODE: once (default) | times N | nth K | always\n"
         "calls that 'fault call' can fail, how each reports it, and the code of a fault that names none:\n" +
         FaultableCalls();
}

namespace {

bool Parse(const std::string& spec, Fault* out, std::string* error) {
  std::istringstream in(spec);
  std::vector<std::string> w;
  for (std::string t; in >> t;) w.push_back(t);
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (w.empty()) return fail("empty fault");
  Fault f;
  size_t i = 0;
  if (w[0] == "open") {
    if (w.size() != 2) return fail("'fault open' takes one device name");
    std::string why;
    if (!KnownDevice(w[1], &why)) return fail(why);
    f.kind = Kind::Open;
    f.target = Upper(w[1]);
    *out = f;
    return true;
  }
  if (w[0] == "ioctl") {
    uint64_t code;
    if (w.size() < 3 || !ParseNumber(w[2], &code) || code > 0xFFFFFFFFu)
      return fail("'fault ioctl' takes a device and a request code");
    std::string why;
    if (!KnownDevice(w[1], &why)) return fail(why);
    f.kind = Kind::Ioctl;
    f.target = Upper(w[1]);
    f.ioctl = static_cast<uint32_t>(code);
    i = 3;
  } else if (w[0] == "call") {
    if (w.size() < 2) return fail("'fault call' takes a call name");
    f.kind = Kind::Call;
    f.target = w[1];
    const CallInfo* call = FindCall(w[1], &f.call);
    if (!call) return fail("unknown call '" + w[1] + "' (BOARD_FAULTS=help lists the calls)");
    if (call->failure == Failure::Never) return fail("'" + w[1] + "' cannot fail");
    i = 2;
    if (i < w.size() && w[i] == "error") {
      uint64_t code;
      if (i + 1 >= w.size() || !ParseNumber(w[i + 1], &code)) return fail("'error' takes a number");
      std::string fits;
      if (!CodeFits(call->failure, code, &fits)) return fail("'" + w[1] + "' fails with " + fits);
      f.hasCode = true;
      f.code = static_cast<uint32_t>(code);
      i += 2;
    }
  } else {
    return fail("unknown fault '" + w[0] + "' (open, ioctl or call)");
  }
  if (i < w.size()) {
    const std::string& m = w[i];
    uint64_t n = 0;
    if (m == "once" && i + 1 == w.size()) {
      f.mode = Mode::Times;
      f.n = 1;
    } else if (m == "always" && i + 1 == w.size()) {
      f.mode = Mode::Always;
    } else if ((m == "times" || m == "nth") && i + 2 == w.size() && ParseNumber(w[i + 1], &n) && n > 0) {
      f.mode = m == "times" ? Mode::Times : Mode::Nth;
      f.n = n;
    } else {
      return fail("bad fault mode (once, times N, nth K or always)");
    }
  }
  *out = f;
  return true;
}

}  // namespace

bool Add(const std::string& spec, std::string* error) {
  Fault f;
  if (!Parse(spec, &f, error)) return false;
  Faults().push_back(f);
  return true;
}

bool Validate(const std::string& spec, std::string* error) {
  Fault f;
  return Parse(spec, &f, error);
}

bool AddList(const std::string& specs, std::string* error) {
  std::istringstream in(specs);
  for (std::string one; std::getline(in, one, ';');) {
    if (one.find_first_not_of(" \t") == std::string::npos) continue;
    if (!Add(one, error)) return false;
  }
  return true;
}

void Clear() {
  Faults().clear();
  Reached().assign(CallCount(), 0);
}

void RegisterDevice(const std::string& name) { Devices().insert(Upper(name)); }

bool CallFails(const CallList& list, size_t index, uint32_t* code) {
  // The usual case, first: a call reached before in an open session, with no fault set.
  const size_t base = list.Base();
  if (base != CallList::kUnregistered && Faults().empty()) {
    const auto& reached = Reached();
    const size_t call = base + index;
    if (call < reached.size() && reached[call] && SessionPhase() == Phase::Open) return false;
  }
  const char* name = list[index].name;
  // Outside the session: before it opens there is no board to act on, so the call fails
  // with its default code; once it closed, faults are over and the call goes through.
  switch (SessionPhase()) {
    case Phase::BeforeOpen:
      trace::Log("script", "%s called before the board session opened; it fails", name);
      return true;
    case Phase::Closed:
      return false;
    case Phase::Open:
      break;
  }
  // A list that was never registered has no counters, and no fault can name its calls.
  if (list.Base() == CallList::kUnregistered) return false;
  const size_t call = list.Base() + index;
  auto& reached = Reached();
  if (reached.size() < CallCount()) reached.resize(CallCount());
  if (!reached[call]) {
    reached[call] = 1;
    trace::Log("call", "%s", name);
  }
  auto& all = Faults();
  if (all.empty()) return false;
  bool fail = false;
  for (auto& f : all) {
    if (f.kind != Kind::Call || f.call != call) continue;
    if (Fire(f)) {
      fail = true;
      if (f.hasCode && code) *code = f.code;
      break;
    }
  }
  if (fail) trace::Log("script", "fault: %s fails", name);
  return fail;
}

bool Open(const std::string& device) {
  std::string dev = Upper(device);
  for (auto& f : Faults())
    if (f.kind == Kind::Open && f.target == dev) {
      trace::Log("script", "fault: %s is missing", dev.c_str());
      return true;
    }
  return false;
}

bool Ioctl(const std::string& device, uint32_t ioctl, uint32_t* code) {
  std::string dev = Upper(device);
  for (auto& f : Faults()) {
    if (f.kind != Kind::Ioctl || f.target != dev || f.ioctl != ioctl) continue;
    if (Fire(f)) {
      if (f.hasCode && code) *code = f.code;
      trace::Log("script", "fault: %s request 0x%X fails", dev.c_str(), ioctl);
      return true;
    }
  }
  return false;
}

}  // namespace board::faults
