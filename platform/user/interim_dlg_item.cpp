// INTERIM (rec)
#include "user/window_manager.h"
// Looks only at the dialog's direct children and returns the first whose id matches; an unknown
// dialog gives null.
HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  kernel::Enter("GetDlgItem");
  user::Window* w = user::Find(hDlg);
  if (!w) return nullptr;
  for (HWND c : w->children) {
    user::Window* cw = user::Find(c);
    if (cw && cw->id == static_cast<UINT_PTR>(nIDDlgItem)) return c;
  }
  return nullptr;
}
