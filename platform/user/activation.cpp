// The active window and the keyboard focus.
//
// One top-level window is active; the focus is that window or one of its children.
// Activation sends WM_ACTIVATE to the window that loses it and then to the one that
// gains it; the default procedure then gives the new window the focus, so a window
// procedure that keeps WM_ACTIVATE to itself decides where the focus goes.
#include <algorithm>

#include "board/trace.h"
#include "calls.h"
#include "window_manager.h"

namespace user {

void MoveFocus(HWND hwnd) {
  auto& s = Windows();
  HWND old = s.focus;
  if (old == hwnd) return;
  s.focus = hwnd;
  if (old && Find(old)) CallProc(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0, "send");
  if (hwnd && Find(hwnd) && s.focus == hwnd) CallProc(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0, "send");
}

void Activate(HWND hwnd) {
  auto& s = Windows();
  HWND old = s.active;
  if (hwnd) BringToTop(hwnd);
  if (old == hwnd) return;
  s.active = hwnd;
  // Captions show which window is active.
  InvalidateFrame(old);
  InvalidateFrame(hwnd);
  board::trace::Log("win", "active window %p -> %p", static_cast<void*>(old), static_cast<void*>(hwnd));
  if (old && Find(old)) CallProc(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(hwnd), "send");
  if (hwnd && Find(hwnd) && s.active == hwnd)
    CallProc(hwnd, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old), "send");
  // The focus never stays in a window that is no longer active.
  if (s.focus && s.active != TopLevelOf(s.focus)) MoveFocus(nullptr);
}

HWND NextToActivate(HWND leaving) {
  Window* w = Find(leaving);
  if (w && w->owner && IsShown(w->owner) && IsWindowEnabled(w->owner)) return w->owner;
  for (HWND h : Windows().topLevel) {
    if (h == leaving) continue;
    Window* c = Find(h);
    if (c && !c->destroying && IsShown(h) && !(c->style & WS_DISABLED) && c->owner != leaving) return h;
  }
  return nullptr;
}

void BringForward(HWND top, bool withOwned) {
  HWND target = top;
  if (withOwned) {
    std::vector<HWND> owned;  // topmost first
    for (HWND h : Windows().topLevel) {
      Window* w = Find(h);
      if (w && w->owner == top && !w->destroying && IsShown(h)) owned.push_back(h);
    }
    BringToTop(top);
    for (auto it = owned.rbegin(); it != owned.rend(); ++it) BringToTop(*it);
    for (HWND h : owned)
      if (IsWindowEnabled(h)) {
        target = h;
        break;
      }
  }
  Activate(target);
}

}  // namespace user

using namespace user;

HWND WINAPI SetActiveWindow(HWND hWnd) {
  if (user::Enter("SetActiveWindow")) return nullptr;
  if (!FindOrFail(hWnd)) return nullptr;
  HWND old = Windows().active;
  Activate(TopLevelOf(hWnd));
  return old;
}

HWND WINAPI GetActiveWindow(void) {
  if (user::Enter("GetActiveWindow")) return nullptr;
  return Windows().active;
}

// The handle with its lowest bit set brings the window's owned windows (an open dialog)
// along. A window of another program is brought forward there.
BOOL WINAPI SetForegroundWindow(HWND hWnd) {
  if (user::Enter("SetForegroundWindow")) return FALSE;
  auto bits = reinterpret_cast<uintptr_t>(hWnd);
  bool withOwned = (bits & 1) != 0;
  HWND hwnd = reinterpret_cast<HWND>(bits & ~uintptr_t{1});
  if (IsForeignHandle(hwnd)) return ForegroundForeign(hwnd, withOwned);
  if (!FindOrFail(hwnd)) return FALSE;
  BringForward(TopLevelOf(hwnd), withOwned);
  return TRUE;
}

HWND WINAPI GetForegroundWindow(void) {
  if (user::Enter("GetForegroundWindow")) return nullptr;
  return Windows().active;
}

HWND WINAPI SetFocus(HWND hWnd) {
  if (user::Enter("SetFocus")) return nullptr;
  auto& s = Windows();
  HWND old = s.focus;
  if (!hWnd) {
    MoveFocus(nullptr);
    return old;
  }
  Window* w = FindOrFail(hWnd);
  if (!w || (w->style & WS_DISABLED)) return nullptr;
  HWND top = TopLevelOf(hWnd);
  if (s.active != top) Activate(top);
  if (Find(hWnd)) MoveFocus(hWnd);
  return old;
}

HWND WINAPI GetFocus(void) {
  if (user::Enter("GetFocus")) return nullptr;
  return Windows().focus;
}

HWND WINAPI SetCapture(HWND hWnd) {
  if (user::Enter("SetCapture")) return nullptr;
  if (!FindOrFail(hWnd)) return nullptr;
  HWND previous = Windows().capture;
  Windows().capture = hWnd;
  return previous;
}

HWND WINAPI GetCapture(void) {
  if (user::Enter("GetCapture")) return nullptr;
  return Windows().capture;
}

BOOL WINAPI ReleaseCapture(void) {
  if (user::Enter("ReleaseCapture")) return FALSE;
  HWND had = Windows().capture;
  Windows().capture = nullptr;
  if (had && Find(had)) CallProc(had, WM_CAPTURECHANGED, 0, 0, "send");
  return TRUE;
}
