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
