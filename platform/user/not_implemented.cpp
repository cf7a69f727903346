// Window-core calls declared for the programs but not provided yet. Each fails the way
// its documentation allows, with ERROR_CALL_NOT_IMPLEMENTED and a trace line.
#include <windows.h>

#include "kernel/entry.h"

BOOL WINAPI MessageBeep(UINT) {
  kernel::NotImplemented("win", "MessageBeep");
  return FALSE;
}
