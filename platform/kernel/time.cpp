// Time on the board's clock. Sleep is a point where the program waits, so scripted
// input runs there too.
#include <windows.h>

#include "board/clock.h"
#include "board/script.h"
#include "calls.h"

void WINAPI Sleep(DWORD dwMilliseconds) {
  kernel::Enter("Sleep");
  if (dwMilliseconds == 0) {
    board::RunInput();
    board::RunDue();
    return;
  }
  board::Pass(dwMilliseconds);
}

DWORD WINAPI GetTickCount(void) {
  kernel::Enter("GetTickCount");
  return static_cast<DWORD>(board::Now());
}
