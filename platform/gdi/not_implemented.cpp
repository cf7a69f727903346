// GDI calls declared for the programs but not provided yet. Each fails the way its
// documentation allows, with ERROR_CALL_NOT_IMPLEMENTED and a trace line.
#include <windows.h>

#include "kernel/entry.h"

// Zero: the escape is not implemented.
int WINAPI ExtEscape(HDC, int, int, LPCSTR, int, LPSTR) {
  kernel::NotImplemented("gdi", "ExtEscape");
  return 0;
}
