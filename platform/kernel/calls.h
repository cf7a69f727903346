// The kernel's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <windef.h>
#include <winerror.h>

#include "board/calls.h"
#include "kernel/entry.h"

namespace kernel {

using board::NeverFails;

inline constexpr board::CallInfo kCalls[] = {
    // files
    Win32("CreateFileW"), Win32("ReadFile"), Win32("WriteFile"), Win32("SetFilePointer"), Win32("GetFileSize"),
    Win32("FlushFileBuffers"), Win32("DeleteFileW"), Win32("GetFileAttributesW"), Win32("CreateDirectoryW"),
    Win32("FindFirstFileW"), Win32("FindNextFileW"), Win32("FindClose"), Win32("CloseHandle"),
    // registry
    Win32("RegCreateKeyExW"), Win32("RegOpenKeyExW"), Win32("RegSetValueExW"), Win32("RegQueryValueExW"),
    Win32("RegDeleteValueW"), Win32("RegDeleteKeyW"), Win32("RegCloseKey"),
    // devices and power
    Win32("ActivateDeviceEx"), Win32("DeactivateDevice"), Win32("DeviceIoControl"), Win32("SetPowerRequirement"),
    Win32("ReleasePowerRequirement"), Win32("GetDevicePower"),
    // errors, memory, modules, strings, time, debug output
    Win32("FormatMessageW"), Win32("LocalAlloc", ERROR_NOT_ENOUGH_MEMORY), Win32("LocalFree", ERROR_INVALID_HANDLE),
    Win32("GetModuleHandleW", ERROR_MOD_NOT_FOUND), Win32("GetModuleFileNameW"), Win32("WideCharToMultiByte"),
    Win32("MultiByteToWideChar"), NeverFails("Sleep"), NeverFails("GetTickCount"), NeverFails("OutputDebugStringW"),
    NeverFails("NKDbgPrintfW"),
};

static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

// What every kernel call does first: board::Enter, and on a fault the last error is set to the
// fault's code, which *code receives too.
bool Enter(Call call, DWORD* code = nullptr);

}  // namespace kernel
