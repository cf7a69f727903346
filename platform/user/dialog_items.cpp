// A dialog's controls: finding them by id, their texts, the tab order, the keys a dialog
// takes for itself (Tab, Enter, Escape), and the script's answers to a dialog.
#include <algorithm>

#include "board/trace.h"
#include "calls.h"
#include "kernel/strings.h"
#include "user/dialogs.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr WORD kClicked = 0;         // BN_CLICKED
constexpr UINT kButtonClick = 0x00F5;  // BM_CLICK

// A control that takes the focus or a click: visible itself (its dialog may not be
// shown yet) and enabled.
bool Usable(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED);
}

// Asks the control which keys it wants through WM_GETDLGCODE, with the message in lParam and its
// key in wParam. A null or unknown control answers 0, which callers read as wanting no keys.
LRESULT DialogCode(HWND control, const MSG* m) {
  if (!control || !Find(control)) return 0;
  return CallProc(control, WM_GETDLGCODE, m ? m->wParam : 0, reinterpret_cast<LPARAM>(m), "send");
}

// The control of the dialog that has the focus, or null.
HWND FocusIn(HWND dialog) {
  // The dialog itself holding the focus counts as no control, so a Tab search then starts from the
  // first stop.
  HWND f = Windows().focus;
  return f && f != dialog && IsDescendant(dialog, f) ? f : nullptr;
}

// When no control has the id, the command is still sent, with a null lParam, so IDOK and IDCANCEL
// reach a dialog that has no such buttons. Only an existing control that is hidden or disabled
// stops it.
void SendCommand(HWND dialog, int id) {
  HWND control = FindDialogItem(dialog, id);
  if (control && !Usable(control)) return;  // a disabled button does nothing
  CallProc(dialog, WM_COMMAND, MAKEWPARAM(id, kClicked), reinterpret_cast<LPARAM>(control), "send");
}

bool IsButtonClass(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && kernel::EqualsNoCase(w->cls->name, u"BUTTON");
}

}  // namespace

std::vector<HWND> DialogControls(HWND dialog) {
  Window* w = Find(dialog);
  if (!w) return {};
  // Children are kept topmost first, which is the order they were made in.
  return w->children;
}

// Only direct children are searched, and when ids repeat the first one in child order wins.
HWND FindDialogItem(HWND dialog, int id) {
  for (HWND c : DialogControls(dialog))
    if (Window* w = Find(c); w && static_cast<int>(w->id) == id) return c;
  return nullptr;
}

void FocusControl(HWND control) {
  // A control reporting DLGC_HASSETSEL gets all of its text selected, from 0 to -1, before it
  // takes the focus.
  if (control && (DialogCode(control, nullptr) & DLGC_HASSETSEL)) CallProc(control, EM_SETSEL, 0, -1, "send");
  MoveFocus(control);
}

// The order of choice is the dialog's own defId, then the first child reporting
// DLGC_DEFPUSHBUTTON, then IDOK.
int DefaultCommand(HWND dialog) {
  if (Dialog* d = FindDialog(dialog); d && d->defId) return static_cast<int>(d->defId);
  for (HWND c : DialogControls(dialog))
    if (DialogCode(c, nullptr) & DLGC_DEFPUSHBUTTON) return static_cast<int>(Find(c)->id);
  return IDOK;
}

// Returns false when no modal dialog is open. Otherwise the result is whether the post went
// through, not whether the dialog acted on it.
bool AnswerDialog(int id) {
  HWND dialog = TopModalDialog();
  if (!dialog) return false;
  board::trace::Log("win", "dialog %p answered %d", static_cast<void*>(dialog), id);
  // Posted, as a user's click is: the dialog hears of it from its loop.
  if (id == IDOK || id == IDCANCEL) {
    HWND control = FindDialogItem(dialog, id);
    // IDOK and IDCANCEL never fail for a missing or unusable button. The command then goes to the
    // dialog with a null control instead.
    if (control && IsButtonClass(control) && Usable(control)) return Post(control, kButtonClick, 0, 0);
    return Post(dialog, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  }
  HWND control = FindDialogItem(dialog, id);
  // Any other id needs a visible, enabled control, or the answer is refused.
  if (!control || !Usable(control)) return false;
  if (IsButtonClass(control)) return Post(control, kButtonClick, 0, 0);
  return Post(dialog, WM_COMMAND, MAKEWPARAM(id, kClicked), reinterpret_cast<LPARAM>(control));
}

}  // namespace user

using namespace user;

HWND WINAPI GetDlgItem(HWND hDlg, int nIDDlgItem) {
  if (user::Enter("GetDlgItem")) return nullptr;
  if (!FindOrFail(hDlg)) return nullptr;
  HWND control = FindDialogItem(hDlg, nIDDlgItem);
  if (!control) SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return control;
}

int WINAPI GetDlgCtrlID(HWND hWnd) {
  if (user::Enter("GetDlgCtrlID")) return 0;
  Window* w = FindOrFail(hWnd);
  if (!w) return 0;
  if (!w->parent) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);  // a top-level window has no control id
    return 0;
  }
  return static_cast<int>(w->id);
}

BOOL WINAPI SetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPCWSTR lpString) {
  if (user::Enter("SetDlgItemTextW")) return FALSE;
  if (!FindOrFail(hDlg)) return FALSE;
  HWND control = FindDialogItem(hDlg, nIDDlgItem);
  if (!control) {
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return FALSE;
  }
  return SetWindowTextW(control, lpString);
}

UINT WINAPI GetDlgItemTextW(HWND hDlg, int nIDDlgItem, LPWSTR lpString, int cchMax) {
  if (user::Enter("GetDlgItemTextW")) return 0;
  // The buffer is emptied first, so every failure after this point leaves it holding an empty
  // string.
  if (lpString && cchMax > 0) lpString[0] = 0;
  if (!FindOrFail(hDlg)) return 0;
  HWND control = FindDialogItem(hDlg, nIDDlgItem);
  if (!control) {
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return 0;
  }
  int n = GetWindowTextW(control, lpString, cchMax);
  // The count comes back as UINT, so any result that is not positive becomes 0.
  return n > 0 ? static_cast<UINT>(n) : 0;
}

LRESULT WINAPI SendDlgItemMessageW(HWND hDlg, int nIDDlgItem, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Enter("SendDlgItemMessageW")) return 0;
  if (!FindOrFail(hDlg)) return 0;
  HWND control = FindDialogItem(hDlg, nIDDlgItem);
  if (!control) {
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return 0;
  }
  return CallProc(control, Msg, wParam, lParam, "send");
}

HWND WINAPI GetNextDlgTabItem(HWND hDlg, HWND hCtl, BOOL bPrevious) {
  if (user::Enter("GetNextDlgTabItem")) return nullptr;
  if (!FindOrFail(hDlg)) return nullptr;
  std::vector<HWND> order = DialogControls(hDlg);
  // A stop is a visible, enabled control with WS_TABSTOP.
  auto stop = [](HWND c) { return Usable(c) && (Find(c)->style & WS_TABSTOP); };
  // Reversing the order lets one forward walk serve the previous-item search as well.
  if (bPrevious) std::reverse(order.begin(), order.end());
  auto at = std::find(order.begin(), order.end(), hCtl);
  // A control that is not among the children, such as the null from FocusIn, gets the first stop
  // in the walk's direction, which is the last stop when bPrevious is set.
  if (at == order.end()) {
    auto first = std::find_if(order.begin(), order.end(), stop);
    return first == order.end() ? nullptr : *first;
  }
  // The next stop after the control, wrapping round; the control itself when it is the only one.
  size_t start = static_cast<size_t>(at - order.begin());
  // Example: with children A, B, C and hCtl at B (start 1), i = 1..3 visits C, then A, then B.
  for (size_t i = 1; i <= order.size(); ++i) {
    HWND c = order[(start + i) % order.size()];
    if (stop(c)) return c;
  }
  return nullptr;
}

BOOL WINAPI IsDialogMessageW(HWND hDlg, LPMSG lpMsg) {
  if (user::Enter("IsDialogMessageW")) return FALSE;
  if (!FindOrFail(hDlg)) return FALSE;
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lpMsg->hwnd || (lpMsg->hwnd != hDlg && !IsDescendant(hDlg, lpMsg->hwnd))) return FALSE;
  if (lpMsg->message == WM_KEYDOWN) {
    // A key aimed at the dialog itself asks no control, so its code is 0.
    LRESULT code = DialogCode(lpMsg->hwnd == hDlg ? nullptr : lpMsg->hwnd, lpMsg);
    bool wantsAll = code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE);
    switch (lpMsg->wParam) {
      case VK_TAB:
        if (wantsAll || (code & DLGC_WANTTAB)) break;
        // The high bit of GetKeyState marks Shift as held, which walks backwards. Tab is consumed
        // even when no stop exists.
        if (HWND next = GetNextDlgTabItem(hDlg, FocusIn(hDlg), GetKeyState(VK_SHIFT) < 0 ? TRUE : FALSE))
          FocusControl(next);
        return TRUE;
      case VK_RETURN: {
        if (wantsAll) break;
        HWND focus = FocusIn(hDlg);
        LRESULT focusCode = DialogCode(focus, nullptr);
        // A focused push button answers Enter with its own id; otherwise the dialog's default
        // command is used.
        int id = (focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? static_cast<int>(Find(focus)->id)
                                                                            : DefaultCommand(hDlg);
        SendCommand(hDlg, id);
        return TRUE;
      }
      case VK_ESCAPE:
        if (wantsAll) break;
        SendCommand(hDlg, IDCANCEL);
        return TRUE;
      default:
        break;
    }
  }
  // Keys the control wants, and all other messages for the dialog, are translated and dispatched
  // here. The TRUE result tells the caller's loop not to dispatch them again.
  TranslateMessage(lpMsg);
  DispatchMessageW(lpMsg);
  return TRUE;
}
