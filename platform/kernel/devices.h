// The device manager as the rest of the kernel sees it: devices by name ("TVD0:"),
// either activated from a registry key or present from boot.
#pragma once

#include <string>
#include <string_view>

#include <windef.h>

#include "kernel/driver.h"

namespace kernel::device_manager {

// "XXXn:" (three letters, a digit, a colon, as CreateFileW takes device names): true,
// with the name in upper case in *name when given.
bool IsDeviceName(std::u16string_view text, std::u16string* name);

// The driver of a device that is present, or null (a fault `open NAME` makes it missing).
kernel::StreamDriver* Find(std::u16string_view name);

// CreateFileW on a device name: opens the device and gives a handle, or
// INVALID_HANDLE_VALUE with the last error set (ERROR_DEV_NOT_EXIST when it is missing).
HANDLE Open(std::u16string_view name, DWORD access, DWORD share);

// True when the handle is an open device (ReadFile and WriteFile refuse those).
bool IsDeviceHandle(HANDLE handle);

}  // namespace kernel::device_manager
