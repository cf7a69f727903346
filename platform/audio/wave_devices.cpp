/*
 * Shared helpers for the wave devices. A session start clears the handle numbering and the output,
 * input and system-sound state. Each call uses the entry check, the tracing and the handle
 * allocation. Handles come from one counter that starts at 0x5700 and only grows within a session.
 */
#include "audio/wave_devices.h"

#include <cstdio>

#include "wave_stream.h"
#include "board/settings.h"
#include "board/session.h"
#include "board/trace.h"
#include "calls.h"

namespace audio {
namespace {

uintptr_t& NextHandle() {
  static uintptr_t& next = *new uintptr_t(0);
  return next;
}

}  // namespace

void ResetHandles() { NextHandle() = 0x5700; }

namespace {

}  // namespace

void StartSession() {
  ResetHandles();
  ResetOutputs();
  ResetInputs();
  ResetSystemSounds();
}

UINT OutputCount() { return static_cast<UINT>(board::settings::GetInt("audio.out")); }
UINT InputCount() { return static_cast<UINT>(board::settings::GetInt("audio.in")); }

bool WaveEnter(Call call, MMRESULT* result) {
  uint32_t code;
  // True means the board supplies a result for this call; the caller returns that result instead
  // of running. False leaves *result unset.
  if (!board::Enter(Calls(), call.Index(), &code)) return false;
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
  // A counter below 0x5700 is raised first, so a handle never equals a small device id.
  // waveOutSetVolume accepts such an id in place of a handle.
  if (NextHandle() < 0x5700) NextHandle() = 0x5700;
  return NextHandle()++;
}

}  // namespace audio
