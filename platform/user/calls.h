// The window core's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <windef.h>
#include <winerror.h>

#include "board/calls.h"
#include "kernel/entry.h"

namespace user {

using board::NeverFails;
using board::NoCodeCall;
using kernel::Win32;

// One entry per call that can be made to fail. Win32 pairs a name with the code that a fault
// naming no code of its own sets as the last error, so SetFocus under such a fault fails with
// ERROR_INVALID_WINDOW_HANDLE. NeverFails marks a call that has no failure to report, and
// NoCodeCall marks one that fails without a last-error code. The group comments are only for
// readers. A new call site must add its name here first, since its Enter is checked against this
// list when it compiles.
inline constexpr board::CallInfo kCalls[] = {
    // classes, windows, activation
    Win32("RegisterClassW", ERROR_NOT_ENOUGH_MEMORY), Win32("UnregisterClassW", ERROR_CLASS_DOES_NOT_EXIST),
    Win32("CreateWindowExW", ERROR_NOT_ENOUGH_MEMORY), Win32("DestroyWindow", ERROR_ACCESS_DENIED),
    Win32("ShowWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("MoveWindow", ERROR_INVALID_PARAMETER),
    Win32("GetParent", ERROR_INVALID_WINDOW_HANDLE), Win32("IsChild", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetWindowRect", ERROR_INVALID_WINDOW_HANDLE), Win32("GetClientRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("ClientToScreen", ERROR_INVALID_WINDOW_HANDLE), Win32("ScreenToClient", ERROR_INVALID_WINDOW_HANDLE),
    Win32("SetWindowTextW", ERROR_NOT_ENOUGH_MEMORY), Win32("GetWindowTextW", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetWindowLongW", ERROR_INVALID_WINDOW_HANDLE), Win32("SetWindowLongW", ERROR_INVALID_WINDOW_HANDLE),
    Win32("FindWindowW", ERROR_NOT_FOUND), Win32("EnableWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("IsWindowEnabled", ERROR_INVALID_WINDOW_HANDLE), Win32("SetActiveWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetActiveWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("SetForegroundWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetForegroundWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("SetFocus", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetFocus", ERROR_INVALID_WINDOW_HANDLE), Win32("SetCapture", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetCapture", ERROR_INVALID_WINDOW_HANDLE), Win32("ReleaseCapture", ERROR_INVALID_WINDOW_HANDLE),
    Win32("IsWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("IsWindowVisible", ERROR_INVALID_WINDOW_HANDLE),
    // placing windows, dialogs
    Win32("SetWindowPos", ERROR_INVALID_WINDOW_HANDLE), Win32("DialogBoxIndirectParamW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("DialogBoxParamW", ERROR_NOT_ENOUGH_MEMORY), Win32("CreateDialogIndirectParamW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("EndDialog", ERROR_INVALID_WINDOW_HANDLE), Win32("GetDlgItem", ERROR_CONTROL_ID_NOT_FOUND),
    Win32("GetDlgCtrlID", ERROR_INVALID_WINDOW_HANDLE), Win32("SetDlgItemTextW", ERROR_CONTROL_ID_NOT_FOUND),
    Win32("GetDlgItemTextW", ERROR_CONTROL_ID_NOT_FOUND), Win32("SendDlgItemMessageW", ERROR_CONTROL_ID_NOT_FOUND),
    Win32("IsDialogMessageW", ERROR_INVALID_WINDOW_HANDLE), Win32("DefDlgProcW", ERROR_INVALID_WINDOW_HANDLE),
    NeverFails("GetDialogBaseUnits"), Win32("MapDialogRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetNextDlgTabItem", ERROR_INVALID_WINDOW_HANDLE), NoCodeCall("GetOpenFileNameW"),
    NeverFails("CommDlgExtendedError"),
    // messages, timers, painting, message boxes
    Win32("DefWindowProcW", ERROR_INVALID_WINDOW_HANDLE), Win32("CallWindowProcW", ERROR_INVALID_PARAMETER),
    Win32("PostMessageW", ERROR_NOT_ENOUGH_QUOTA), Win32("SendMessageW", ERROR_INVALID_WINDOW_HANDLE),
    NeverFails("PostQuitMessage"), Win32("GetMessageW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("PeekMessageW", ERROR_INVALID_PARAMETER), Win32("TranslateMessage", ERROR_INVALID_PARAMETER),
    Win32("DispatchMessageW", ERROR_INVALID_PARAMETER), Win32("GetKeyState", ERROR_INVALID_PARAMETER),
    Win32("GetAsyncKeyState", ERROR_INVALID_PARAMETER), Win32("SetTimer", ERROR_NOT_ENOUGH_MEMORY),
    Win32("TranslateAcceleratorW", ERROR_INVALID_HANDLE), Win32("KillTimer", ERROR_INVALID_PARAMETER),
    Win32("InvalidateRect", ERROR_INVALID_WINDOW_HANDLE), Win32("ValidateRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetUpdateRect", ERROR_INVALID_WINDOW_HANDLE), Win32("UpdateWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("BeginPaint", ERROR_NOT_ENOUGH_MEMORY), Win32("EndPaint", ERROR_INVALID_PARAMETER),
    Win32("MessageBoxW", ERROR_NOT_ENOUGH_MEMORY),
    // monitors, metrics, cursor, formatting
    Win32("MonitorFromPoint", ERROR_INVALID_PARAMETER), Win32("MonitorFromWindow", ERROR_INVALID_PARAMETER),
    Win32("GetMonitorInfoW", ERROR_INVALID_PARAMETER), Win32("GetSystemMetrics", ERROR_INVALID_PARAMETER),
    Win32("GetCursorPos", ERROR_INVALID_PARAMETER), Win32("SetCursorPos", ERROR_ACCESS_DENIED),
    NeverFails("wvsprintfW"),
    // resources
    Win32("LoadAcceleratorsW", ERROR_NOT_ENOUGH_MEMORY), Win32("LoadMenuW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CreateMenu", ERROR_NOT_ENOUGH_MEMORY), Win32("CreatePopupMenu", ERROR_NOT_ENOUGH_MEMORY),
    Win32("AppendMenuW", ERROR_NOT_ENOUGH_MEMORY), Win32("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND),
    Win32("LoadBitmapW", ERROR_NOT_ENOUGH_MEMORY), Win32("LoadIconW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("FindResourceW", ERROR_RESOURCE_DATA_NOT_FOUND), Win32("LoadResource", ERROR_RESOURCE_DATA_NOT_FOUND),
    // menus, accelerators and resources
    Win32("DestroyAcceleratorTable", ERROR_INVALID_ACCEL_HANDLE), Win32("GetSubMenu", ERROR_INVALID_MENU_HANDLE),
    Win32("GetMenuItemCount", ERROR_INVALID_MENU_HANDLE), Win32("GetMenuItemID", ERROR_INVALID_MENU_HANDLE),
    Win32("EnableMenuItem", ERROR_INVALID_MENU_HANDLE), Win32("CheckMenuItem", ERROR_INVALID_MENU_HANDLE),
    Win32("DestroyMenu", ERROR_INVALID_MENU_HANDLE), Win32("LockResource", ERROR_INVALID_HANDLE),
    Win32("SizeofResource", ERROR_INVALID_HANDLE),
    // common controls: start-up and the command bar
    Win32("InitCommonControlsEx", ERROR_INVALID_PARAMETER), NeverFails("InitCommonControls"),
    Win32("CommandBar_Create", ERROR_NOT_ENOUGH_MEMORY), Win32("CommandBar_InsertMenubar", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CommandBar_GetMenu", ERROR_INVALID_WINDOW_HANDLE),
    Win32("CommandBar_AddAdornments", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CommandBar_Height", ERROR_INVALID_WINDOW_HANDLE), Win32("CommandBar_Show", ERROR_INVALID_WINDOW_HANDLE),
};

// Runs at compile time over the whole list, so a name entered twice stops the build, even when the
// two entries sit in different groups or carry different codes.
static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

// What every window call does first: board::Enter, and on a fault the last error is set to the
// fault's code, which *code receives too.
bool Enter(Call call, DWORD* code = nullptr);

}  // namespace user
