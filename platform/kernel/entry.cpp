// The entry of every kernel call, and the kernel's start-over for a new session.
#include "kernel/entry.h"

#include <windows.h>

#include "board/clock.h"
#include "board/faults.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/handles.h"

namespace kernel {

bool EnterSettingLastError(const board::CallList& list, size_t index, DWORD* code) {
  uint32_t c;
  if (!board::Enter(list, index, &c)) return false;
  if (code) *code = c;
  SetLastError(c);
  return true;
}

void StartSession() {
  ResetHandles();  // closes what the last session left open (files, device opens, keys)
  ResetDevices();
  ResetPower();
  LoadRegistry();
  PrepareFileSystem();
  ResetErrors();
}
}  // namespace kernel
