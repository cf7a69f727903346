// The Windows Mobile shell's entry points that the class library's programs call.
#include <aygshell.h>

#include "kernel/entry.h"
#include "calls.h"

BOOL WINAPI SHInitExtraControls(void) {
  if (mfc::Enter("SHInitExtraControls")) return FALSE;
  return TRUE;
}
