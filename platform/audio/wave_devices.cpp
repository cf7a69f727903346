#include "audio/wave_devices.h"

#include <cstdio>

#include "audio/wave_stream.h"
#include "board/settings.h"
#include "board/session.h"
#include "board/trace.h"
#include "kernel/entry.h"

namespace audio {
namespace {

uintptr_t& NextHandle() {
  static uintptr_t next;
  return next;
}

const bool registered = (board::OnSessionOpen([] { NextHandle() = 0x5700; }), true);

}  // namespace

UINT OutputCount() { return static_cast<UINT>(board::settings::GetInt("audio.out")); }
UINT InputCount() { return static_cast<UINT>(board::settings::GetInt("audio.in")); }

bool EnterWaveCall(const char* call, MMRESULT* result) {
  DWORD code;
  if (!kernel::EnterCall(call, &code, MMSYSERR_ERROR)) return false;
  *result = code;
  return true;
}

MMRESULT Traced(MMRESULT result, const char* call, const char* format, ...) {
  char args[256];
  va_list list;
  va_start(list, format);
  std::vsnprintf(args, sizeof args, format, list);
  va_end(list);
  board::trace::Log("wave", "%s %s -> %s", call, args, ResultName(result));
  return result;
}

uintptr_t NewHandleValue() {
  if (NextHandle() < 0x5700) NextHandle() = 0x5700;
  return NextHandle()++;
}

}  // namespace audio
