// The one monitor (the board's screen), system metrics and the cursor position.
#include <algorithm>
#include <cstring>
#include <optional>

#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "window_manager.h"

namespace user {
namespace {

const HMONITOR kPrimary = reinterpret_cast<HMONITOR>(uintptr_t{0x00E10001});

RECT ScreenRect() { return RECT{0, 0, board::TheScreen().Width(), board::TheScreen().Height()}; }

// Unset until the program moves it: then it rests at the centre of the screen.
std::optional<POINT>& Cursor() {
  static std::optional<POINT>& cursor = *new std::optional<POINT>;
  return cursor;
}

}  // namespace

POINT CursorPos() {
  if (Cursor()) return *Cursor();
  return POINT{board::TheScreen().Width() / 2, board::TheScreen().Height() / 2};
}

void MoveCursor(POINT screen) { Cursor() = screen; }

void ResetCursor() { Cursor().reset(); }

}  // namespace user

using namespace user;

HMONITOR WINAPI MonitorFromPoint(POINT pt, DWORD dwFlags) {
  if (user::Enter("MonitorFromPoint")) return nullptr;
  RECT screen = ScreenRect();
  if (PtInRect(&screen, pt) || dwFlags == MONITOR_DEFAULTTOPRIMARY || dwFlags == MONITOR_DEFAULTTONEAREST)
    return kPrimary;
  return nullptr;
}

HMONITOR WINAPI MonitorFromWindow(HWND hwnd, DWORD dwFlags) {
  if (user::Enter("MonitorFromWindow")) return nullptr;
  if (!FindOrFail(hwnd)) return dwFlags == MONITOR_DEFAULTTONULL ? nullptr : kPrimary;
  RECT screen = ScreenRect(), r = WindowOnScreen(hwnd), overlap;
  if (IntersectRect(&overlap, &screen, &r) || dwFlags != MONITOR_DEFAULTTONULL) return kPrimary;
  return nullptr;
}

BOOL WINAPI GetMonitorInfoW(HMONITOR hMonitor, LPMONITORINFO lpmi) {
  if (user::Enter("GetMonitorInfoW")) return FALSE;
  if (hMonitor != kPrimary) {
    SetLastError(ERROR_INVALID_MONITOR_HANDLE);
    return FALSE;
  }
  if (!lpmi || (lpmi->cbSize != sizeof(MONITORINFO) && lpmi->cbSize != sizeof(MONITORINFOEXW))) {
    board::trace::Log("win", "GetMonitorInfoW: bad size %u", lpmi ? lpmi->cbSize : 0);
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpmi->rcMonitor = ScreenRect();
  lpmi->rcWork = ScreenRect();
  lpmi->dwFlags = MONITORINFOF_PRIMARY;
  if (lpmi->cbSize == sizeof(MONITORINFOEXW)) {
    static const char16_t kName[] = u"\\\\.\\DISPLAY1";
    auto* ex = reinterpret_cast<LPMONITORINFOEXW>(lpmi);
    std::memset(ex->szDevice, 0, sizeof ex->szDevice);
    std::memcpy(ex->szDevice, kName, sizeof kName);
  }
  return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex) {
  if (user::Enter("GetSystemMetrics")) return 0;
  switch (nIndex) {
    case SM_CXSCREEN: return board::TheScreen().Width();
    case SM_CYSCREEN: return board::TheScreen().Height();
    case SM_CXVSCROLL: return 13;
    case SM_CYHSCROLL: return 13;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CYMENU: return 20;
    default: return 0;  // unknown metrics read as 0, as on Win32
  }
}

BOOL WINAPI GetCursorPos(LPPOINT lpPoint) {
  if (user::Enter("GetCursorPos")) return FALSE;
  if (!lpPoint) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = CursorPos();
  return TRUE;
}

BOOL WINAPI SetCursorPos(int X, int Y) {
  if (user::Enter("SetCursorPos")) return FALSE;
  // The cursor stays on the screen.
  POINT p{std::clamp(X, 0, board::TheScreen().Width() - 1), std::clamp(Y, 0, board::TheScreen().Height() - 1)};
  Cursor() = p;
  board::trace::Log("win", "SetCursorPos(%d, %d) -> (%d, %d)", X, Y, p.x, p.y);
  return TRUE;
}
