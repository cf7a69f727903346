// What every kernel entry point does first.
#pragma once

#include <windef.h>
#include <winerror.h>

#include "board/calls.h"

namespace kernel {

// The entry of every call that reports failure through the last error (kernel, window
// core, GDI): board::Enter, and on a fault the last error is set to the fault's code,
// which *code receives too.
bool Enter(board::Call call, DWORD* code = nullptr);

// For a call the platform declares but does not provide yet: traces "NAME not
// implemented" on the call's channel and sets ERROR_CALL_NOT_IMPLEMENTED. The call then
// returns its failure value, so a program meets a refusal it can handle, not a missing
// symbol.
void NotImplemented(const char* channel, const char* call);

}  // namespace kernel

namespace kernel {

// The program's instance handle, as WinMain and GetModuleHandleW(NULL) give it.
HMODULE ProgramInstance();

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
