#include "board/calls.h"

#include <cstdio>
#include <string>

#include "board/clock.h"
#include "board/faults.h"
#include "board/trace.h"

namespace board {

namespace {

bool Faulted(Call call, uint32_t* code) {
  const CallInfo& info = call.Info();
  if (info.failure == Failure::Never) return false;
  uint32_t c = info.defaultCode;
  if (!faults::CallFails(call.Index(), &c)) return false;
  if (code) *code = c;
  return true;
}

}  // namespace

bool Enter(Call call, uint32_t* code) {
  RunDue();  // what is due happens before any platform call
  return Faulted(call, code);
}

bool Enter(Call call, uint32_t* code, const char* channel, const std::string& args) {
  RunDue();
  trace::Log(channel, "%s(%s)", call.Info().name, args.c_str());
  return Faulted(call, code);
}

const CallInfo* FindCall(std::string_view name) {
  size_t i = calls::IndexOf(name);
  return i == calls::kCount ? nullptr : &calls::kTable[i];
}

std::string FaultableCalls() {
  std::string out;
  for (const auto& c : calls::kTable) {
    const char* how = nullptr;
    switch (c.failure) {
      case Failure::LastError: how = "last error"; break;
      case Failure::Status: how = "services status"; break;
      case Failure::EglError: how = "EGL error"; break;
      case Failure::GlError: how = "GL error"; break;
      case Failure::NoCode: how = "no code"; break;
      case Failure::Never: continue;
    }
    char line[128];
    if (c.failure == Failure::NoCode)
      std::snprintf(line, sizeof line, "  %-36s %s\n", c.name, how);
    else
      std::snprintf(line, sizeof line, "  %-36s %s, default %u (0x%X)\n", c.name, how, c.defaultCode, c.defaultCode);
    out += line;
  }
  return out;
}

}  // namespace board
