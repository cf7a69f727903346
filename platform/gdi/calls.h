// GDI's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <windef.h>
#include <winerror.h>

#include "board/calls.h"
#include "kernel/entry.h"

namespace gdi {

using board::NeverFails;
using kernel::Win32;

inline constexpr board::CallInfo kCalls[] = {
    // rectangles
    NeverFails("SetRect"), NeverFails("SetRectEmpty"), NeverFails("CopyRect"), NeverFails("PtInRect"),
    NeverFails("IsRectEmpty"), NeverFails("IntersectRect"), NeverFails("UnionRect"), NeverFails("EqualRect"),
    NeverFails("OffsetRect"), NeverFails("InflateRect"),
    // device contexts, objects, colours and blits
    Win32("GetDC", ERROR_NOT_ENOUGH_MEMORY), Win32("ReleaseDC", ERROR_INVALID_HANDLE),
    Win32("WindowFromDC", ERROR_INVALID_HANDLE), Win32("SelectObject", ERROR_INVALID_HANDLE),
    Win32("FillRect", ERROR_INVALID_PARAMETER), Win32("SetPixel", ERROR_INVALID_PARAMETER),
    Win32("GetPixel", ERROR_INVALID_PARAMETER), Win32("GetStockObject", ERROR_INVALID_PARAMETER),
    Win32("CreateSolidBrush", ERROR_NOT_ENOUGH_MEMORY), Win32("CreatePen", ERROR_NOT_ENOUGH_MEMORY),
    Win32("GetObjectType", ERROR_INVALID_HANDLE), Win32("DeleteObject", ERROR_INVALID_HANDLE),
    Win32("GetSysColor", ERROR_INVALID_PARAMETER), Win32("GetSysColorBrush", ERROR_INVALID_PARAMETER),
    Win32("ExtEscape", ERROR_INVALID_HANDLE), Win32("BitBlt", ERROR_INVALID_PARAMETER),
    Win32("PatBlt", ERROR_INVALID_PARAMETER), Win32("CreateCompatibleDC", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CreateCompatibleBitmap", ERROR_NOT_ENOUGH_MEMORY), Win32("CreateDIBSection", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CreateFontIndirectW", ERROR_NOT_ENOUGH_MEMORY),
    // drawing state, text and icons
    Win32("DeleteDC", ERROR_INVALID_HANDLE), Win32("GetCurrentObject", ERROR_INVALID_HANDLE),
    Win32("SetTextColor", ERROR_INVALID_HANDLE), Win32("GetTextColor", ERROR_INVALID_HANDLE),
    Win32("SetBkColor", ERROR_INVALID_HANDLE), Win32("GetBkColor", ERROR_INVALID_HANDLE),
    Win32("SetBkMode", ERROR_INVALID_HANDLE), Win32("GetBkMode", ERROR_INVALID_HANDLE),
    Win32("SetViewportOrgEx", ERROR_INVALID_HANDLE), Win32("GetViewportOrgEx", ERROR_INVALID_HANDLE),
    Win32("DrawEdge", ERROR_INVALID_PARAMETER), Win32("DrawFocusRect", ERROR_INVALID_PARAMETER),
    Win32("DrawIconEx", ERROR_INVALID_PARAMETER), Win32("DestroyIcon", ERROR_INVALID_HANDLE),
    Win32("GetObjectW", ERROR_INVALID_HANDLE), Win32("SetSysColors", ERROR_INVALID_PARAMETER),
    Win32("DrawTextW", ERROR_INVALID_PARAMETER), Win32("GetTextExtentPoint32W", ERROR_INVALID_PARAMETER),
    Win32("GetTextMetricsW", ERROR_INVALID_PARAMETER),
};

static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

// What every GDI call does first: board::Enter, and on a fault the last error is set to the
// fault's code, which *code receives too.
bool Enter(Call call, DWORD* code = nullptr);

}  // namespace gdi
