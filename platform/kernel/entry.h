// What every kernel entry point does first.
#pragma once

#include <windef.h>
#include <winerror.h>

namespace kernel {

// Runs the board's due events, then counts the call against the faults. True when a
// fault makes `call` fail: *code is then the fault's error code (or defaultCode) and the
// last error is set to it.
bool EnterCall(const char* call, DWORD* code, DWORD defaultCode = ERROR_GEN_FAILURE);

// For a call the platform declares but does not provide yet: traces "NAME not
// implemented" on the call's channel and sets ERROR_CALL_NOT_IMPLEMENTED. The call then
// returns its failure value, so a program meets a refusal it can handle, not a missing
// symbol.
void NotImplemented(const char* channel, const char* call);

// The same for calls that report failure only through the last error.
inline bool Entered(const char* call, DWORD defaultCode = ERROR_GEN_FAILURE) {
  DWORD code;
  return EnterCall(call, &code, defaultCode);
}

}  // namespace kernel

namespace kernel {

// Starts the kernel over for a new board session: closes what the last one left open,
// then starts each module below in turn.
void StartSession();

// How each kernel module starts over for a new session, in StartSession's order.
void ResetErrors();
void ResetDevices();  // after the handles are closed; creates the boot devices
void ResetPower();
void LoadRegistry();  // from the new BOARD_DIR
void PrepareFileSystem();  // the files a fresh device has

}  // namespace kernel
