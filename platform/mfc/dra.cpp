// Resolution-aware relayout: the dialog's controls take the places another template of
// the program gives them, in the dialog's own units.
#include <DeviceResolutionAware.h>

#include <vector>

#include "user/resources.h"
#include "user/api.h"

namespace {

// The dialog's controls in the order they were made (the template's order).
std::vector<HWND> ControlsInTemplateOrder(HWND hDlg) {
  return user::Children(hDlg);  // in the order they were made
}

}  // namespace

BOOL DRA::RelayoutDialog(HINSTANCE hInst, HWND hDlg, LPCWSTR iddTemplate) {
  if (!IsWindow(hDlg)) return FALSE;
  HRSRC found = FindResourceW(hInst, iddTemplate, RT_DIALOG);
  if (!found) return FALSE;
  HGLOBAL loaded = LoadResource(hInst, found);
  const void* data = LockResource(loaded);
  DWORD size = SizeofResource(hInst, found);
  if (!data) return FALSE;
  user::res::DialogTemplate t;
  if (user::res::ParseDialogTemplate(user::res::Bytes(static_cast<const uint8_t*>(data), size), &t)) return FALSE;

  std::vector<HWND> controls = ControlsInTemplateOrder(hDlg);
  std::vector<bool> placed(controls.size(), false);
  for (const auto& item : t.items) {
    // The first control with the item's id not placed yet: items without an id (the
    // labels) pair up with the controls without one in order.
    for (size_t i = 0; i < controls.size(); ++i) {
      if (placed[i] || static_cast<WORD>(GetWindowLongW(controls[i], GWL_ID)) != static_cast<WORD>(item.id)) continue;
      // Place and size converted apart, as the dialog manager makes controls.
      RECT r = {item.x, item.y, item.cx, item.cy};
      MapDialogRect(hDlg, &r);
      MoveWindow(controls[i], r.left, r.top, r.right, r.bottom, FALSE);
      placed[i] = true;
      break;
    }
  }
  InvalidateRect(hDlg, NULL, TRUE);
  return TRUE;
}
