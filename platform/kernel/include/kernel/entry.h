// What every call that reports failure through the last error does first, and the
// kernel's start-over for a new session.
#pragma once

#include <windef.h>
#include <winerror.h>

#include "board/calls.h"

namespace kernel {

// A row of a part's call list for a call whose failure is its failure result and `code`
// as the last error.
constexpr board::CallInfo Win32(const char* name, uint32_t code = ERROR_GEN_FAILURE) {
  return {name, board::Failure::LastError, code};
}

// The entry of every call that reports failure through the last error (kernel, window
// core, GDI, the shell): board::Enter, and on a fault the last error is set to the
// fault's code, which *code receives too.
bool EnterSettingLastError(const board::CallList& list, size_t index, DWORD* code);

// The kernel's faultable calls, as startup registers them.
board::CallList& Calls();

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
