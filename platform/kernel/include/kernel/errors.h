// Error codes by name and by their system texts, for traces and FormatMessageW.
#pragma once

#include <windef.h>

namespace kernel {

// "ERROR_FILE_NOT_FOUND", or the number for a code without a name.
const char* ErrorName(DWORD code);
// The system's English text for a code ("Access is denied.\r\n"), or null.
const WCHAR* SystemText(DWORD code);

}  // namespace kernel
