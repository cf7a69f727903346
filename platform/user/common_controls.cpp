// InitCommonControlsEx: the common controls (trackbar, command bar) are system classes
// from the session's start, so the call only checks its record.
#include <commctrl.h>

#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"

BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* lpInitCtrls) {
  if (user::Enter("InitCommonControlsEx")) return FALSE;
  if (!lpInitCtrls || lpInitCtrls->dwSize != sizeof(INITCOMMONCONTROLSEX)) {
    board::trace::Log("win", "InitCommonControlsEx: bad record");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  board::trace::Log("win", "InitCommonControlsEx(0x%x)", static_cast<unsigned>(lpInitCtrls->dwICC));
  return TRUE;
}

void WINAPI InitCommonControls(void) { user::Enter("InitCommonControls"); }
