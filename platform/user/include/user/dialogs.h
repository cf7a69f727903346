// The dialog manager's state, shared by its files: which windows are dialogs, their
// procedures, fonts and base units, and the modal dialogs that are up.
#pragma once

#include <map>
#include <vector>

#include <windows.h>

#include "user/resources.h"

namespace user {

struct Dialog {
  DLGPROC proc = nullptr;
  HFONT font = nullptr;   // made for the template's font; deleted with the dialog
  SIZE base{};            // the base units: average character width and height in pixels
  bool modal = false;
  bool ended = false;
  INT_PTR result = 0;
  HWND disabledOwner = nullptr;  // the owner a modal dialog disabled, enabled again at its end
  HWND focus = nullptr;          // the control to focus when the dialog is activated
  UINT defId = 0;                // set by DM_SETDEFID
  bool noFocus = false;          // WM_INITDIALOG gave no focus: the first activation leaves none
};

struct DialogState {
  std::map<HWND, Dialog> dialogs;
  std::vector<Dialog> creating;  // made before their windows; taken on at WM_CREATE
  std::vector<HWND> modal;       // the modal dialogs that are up, innermost last
};
DialogState& Dialogs();
Dialog* FindDialog(HWND hwnd);

bool IsDialogWindow(HWND hwnd);
// The innermost modal dialog that is up; null when none.
HWND TopModalDialog();

// The dialog class's procedure: the program's dialog procedure first, then the default.
LRESULT DialogProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers the dialog class and starts the dialog manager over (session start).
void RegisterDialogClass();

// Creates a dialog from a parsed template, runs it modally and returns EndDialog's
// result; -1 when it cannot be created. The file dialog uses it for its own template.
INT_PTR RunModalDialog(HINSTANCE instance, const res::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param);
// Creates a dialog from a parsed template without running it (hidden unless the template
// says WS_VISIBLE); null when it cannot be made. The message box runs its own loop.
HWND MakeDialog(HINSTANCE instance, const res::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param);

// The controls of a dialog in tab order (creation order).
std::vector<HWND> DialogControls(HWND dialog);
HWND FindDialogItem(HWND dialog, int id);
// Gives a dialog's control the focus as the dialog manager does: a control that asks for
// it (DLGC_HASSETSEL, an edit) has its whole text selected, so typing replaces it.
void FocusControl(HWND control);
// The dialog's default command: the DM_SETDEFID id, else a default push button's, else IDOK.
int DefaultCommand(HWND dialog);

// A script's answer to the innermost modal dialog: IDOK and IDCANCEL as the caption's
// OK and close boxes give them, any other id as a click on that control. False when no
// dialog is up or it has no such control.
bool AnswerDialog(int id);

// The script's answer to the file-open dialog (a path, or null to cancel). False when
// none is up.
bool AnswerFileDialog(const char* path);
void ResetFileDialogs();

}  // namespace user
