// Escapes to the display driver. The board's display answers one of its own: the
// physical address of the frame buffer, which the TV-out driver is handed to scan out
// the same picture.
#include <cstring>

#include <windows.h>

#include "gdi/escapes.h"

#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "kernel/entry.h"

namespace {

constexpr int kGetDisplayPhysicalAddress = 0x20100;

bool Supported(int escape) { return escape == QUERYESCSUPPORT || escape == kGetDisplayPhysicalAddress; }

struct WriteThenFail {
  bool armed = false;
  DWORD written = 0;
};
WriteThenFail& NextFailure() {
  static WriteThenFail& f = *new WriteThenFail;
  return f;
}

}  // namespace

void gdi::FailNextAddressEscapeAfterWriting(DWORD written) { NextFailure() = {true, written}; }

// Greater than 0 when the escape was carried out, 0 when the driver does not have it,
// below 0 when it failed.
int WINAPI ExtEscape(HDC hdc, int nEscape, int cbInput, LPCSTR lpszInData, int cbOutput, LPSTR lpszOutData) {
  if (gdi::Enter("ExtEscape")) return -1;
  gdi::DcTarget target;
  if (!gdi::ResolveDC(hdc, &target)) {
    board::trace::Log("gdi", "ExtEscape(%p, 0x%X): no device context", static_cast<void*>(hdc), nEscape);
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // Only a context on the display reaches the display driver; a memory context has none.
  if (target.bitmap) {
    board::trace::Log("gdi", "ExtEscape(0x%X) on a memory context: not supported", nEscape);
    return 0;
  }
  switch (nEscape) {
    case QUERYESCSUPPORT: {
      DWORD asked = 0;
      if (cbInput < static_cast<int>(sizeof asked) || !lpszInData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      std::memcpy(&asked, lpszInData, sizeof asked);
      return Supported(static_cast<int>(asked)) ? 1 : 0;
    }
    case kGetDisplayPhysicalAddress: {
      DWORD address = board::Screen::kPhysicalAddress;
      if (cbOutput < static_cast<int>(sizeof address) || !lpszOutData) {
        board::trace::Log("gdi", "ExtEscape(0x20100): output of %d bytes is too small", cbOutput);
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
      }
      if (NextFailure().armed) {
        NextFailure().armed = false;
        std::memcpy(lpszOutData, &NextFailure().written, sizeof address);
        board::trace::Log("gdi", "ExtEscape(0x20100) wrote 0x%08X and failed", NextFailure().written);
        SetLastError(ERROR_GEN_FAILURE);
        return -1;
      }
      std::memcpy(lpszOutData, &address, sizeof address);
      board::trace::Log("gdi", "ExtEscape(0x20100) -> frame buffer at 0x%08X", address);
      return 1;
    }
    default:
      board::trace::Log("gdi", "ExtEscape(0x%X): not supported", nEscape);
      return 0;
  }
}
