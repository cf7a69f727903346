// The program's own module: one fixed instance handle and its name on the device.
#include <cerrno>
#include <cstring>

#include <windows.h>

#include "kernel/entry.h"
#include "calls.h"
#include "kernel/strings.h"

namespace {

// The instance handle the program gets in WinMain (the load address of a CE program).
const HMODULE kInstance = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x00010000));

std::u16string ProgramName() { return kernel::Utf8ToUtf16(program_invocation_short_name); }

std::u16string ModulePath() { return u"\\Windows\\" + ProgramName() + u".exe"; }

}  // namespace

HMODULE kernel::ProgramInstance() { return kInstance; }

HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName) {
  if (kernel::Enter("GetModuleHandleW")) return nullptr;
  if (!lpModuleName) return kInstance;
  // The program itself, by its name with or without ".exe" or its full path.
  std::u16string_view name = kernel::Wide(lpModuleName);
  std::u16string base = ProgramName();
  if (kernel::EqualsNoCase(name, base) || kernel::EqualsNoCase(name, base + u".exe") ||
      kernel::EqualsNoCase(name, ModulePath()))
    return kInstance;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// Copies as much as fits and terminates it; a cut name gives nSize and
// ERROR_INSUFFICIENT_BUFFER, as Windows does.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize) {
  if (kernel::Enter("GetModuleFileNameW")) return 0;
  if (hModule && hModule != kInstance) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  if (!lpFilename || nSize == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::u16string path = ModulePath();
  if (path.size() < nSize) {
    std::memcpy(lpFilename, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
  }
  std::memcpy(lpFilename, path.data(), (nSize - 1) * sizeof(WCHAR));
  lpFilename[nSize - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return nSize;
}
