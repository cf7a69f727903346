// Debug output: the formatted text to standard error as UTF-8, exactly as printed.
#include <cstdio>

#include <windows.h>

#include "calls.h"
#include "kernel/strings.h"

namespace {

void Emit(std::u16string_view text) {
  std::string bytes = kernel::Utf16ToUtf8(text);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

void WINAPI OutputDebugStringW(LPCWSTR lpOutputString) {
  kernel::Enter("OutputDebugStringW");
  Emit(kernel::Wide(lpOutputString));
}

void WINAPIV NKDbgPrintfW(LPCWSTR lpszFmt, ...) {
  kernel::Enter("NKDbgPrintfW");
  va_list args;
  va_start(args, lpszFmt);
  std::u16string text = kernel::FormatWide(lpszFmt, args);
  va_end(args);
  Emit(text);
}
