// wsprintfW: the device's printf into a wide buffer, which holds at most 1024
// characters with the terminating zero.
#include "kernel/strings.h"
#include "calls.h"
#include "window_manager.h"

namespace {
constexpr size_t kLimit = 1024;
}

int WINAPI wvsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, va_list arglist) {
  user::Enter("wvsprintfW");
  if (!lpOut || !lpFmt) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text = kernel::FormatWide(lpFmt, arglist);
  size_t n = std::min(text.size(), kLimit - 1);
  text.copy(lpOut, n);
  lpOut[n] = 0;
  return static_cast<int>(n);
}

int WINAPIV wsprintfW(LPWSTR lpOut, LPCWSTR lpFmt, ...) {
  va_list args;
  va_start(args, lpFmt);
  int n = wvsprintfW(lpOut, lpFmt, args);
  va_end(args);
  return n;
}
