// What every kernel entry point does first.
#pragma once

#include <windef.h>
#include <winerror.h>

namespace kernel {

// Runs the board's due events, then counts the call against the faults. True when a
// fault makes `call` fail: *code is then the fault's error code (or defaultCode) and the
// last error is set to it.
bool EnterCall(const char* call, DWORD* code, DWORD defaultCode = ERROR_GEN_FAILURE);

// The same for calls that report failure only through the last error.
inline bool Entered(const char* call, DWORD defaultCode = ERROR_GEN_FAILURE) {
  DWORD code;
  return EnterCall(call, &code, defaultCode);
}

}  // namespace kernel

namespace kernel {

// The program's instance handle, as WinMain and GetModuleHandleW(NULL) give it.
HMODULE ProgramInstance();

// How each kernel module starts over for a new session. entry.cpp runs them in this
// order when the board opens a session.
void ResetErrors();
void ResetDevices();  // after the handles are closed; creates the boot devices
void ResetPower();
void LoadRegistry();  // from the new BOARD_DIR
void PrepareFileSystem();  // the files a fresh device has

}  // namespace kernel
