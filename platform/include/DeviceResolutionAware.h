// Resolution-aware layout of dialogs (Windows Mobile): a dialog takes the positions of
// another template when the screen turns.
#pragma once

#include <windows.h>

namespace DRA {

  // Moves each control of the dialog to the place and size the template gives the item
  // with its id (items without an id are matched in template order); controls the
  // template does not name stay. FALSE when the template cannot be read.
  BOOL RelayoutDialog(HINSTANCE hInst, HWND hDlg, LPCWSTR iddTemplate);

}  // namespace DRA
