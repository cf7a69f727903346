// The window core's own state, shared by its files: classes, windows, the z-order,
// activation and focus, and the pieces of the message queue that other files feed.
//
// Everything runs on the board's one thread. A window procedure may create, destroy or
// re-enter anything, so code here never keeps a Window* across a call into a
// procedure: it keeps the handle and looks the window up again.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "kernel/entry.h"
#include "user/api.h"

namespace user {

struct WindowClass {
  ATOM atom = 0;
  std::u16string name;
  HINSTANCE instance = nullptr;
  UINT style = 0;
  WNDPROC proc = nullptr;
  int clsExtra = 0;
  int wndExtra = 0;
  HBRUSH background = nullptr;
  bool system = false;  // one of the system's own classes (controls, dialogs)
  int windows = 0;  // live windows of the class: it cannot be unregistered while any exist
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  HWND parent = nullptr;  // for a child window
  HWND owner = nullptr;   // for a top-level window
  UINT_PTR id = 0;        // a child's control id
  HINSTANCE instance = nullptr;
  RECT rect{};            // the window's rectangle: parent's client coordinates, or screen for top-level
  std::u16string text;
  LONG userData = 0;
  std::vector<uint8_t> extra;
  std::vector<HWND> children;  // top of the sibling order first
  // The update region, kept as its bounding rectangle in client coordinates.
  bool invalid = false;
  bool erase = false;
  RECT update{};
  unsigned validations = 0;  // counts BeginPaint/ValidateRect, to see whether WM_PAINT was handled
  bool frameInvalid = false;  // the caption or border needs painting before the client
  bool destroying = false;
};

struct WindowState {
  std::map<uintptr_t, std::unique_ptr<Window>> windows;
  uintptr_t nextHandle = 0x00010010;
  std::vector<HWND> topLevel;  // z-order of the top-level windows, topmost first
  HWND active = nullptr;
  HWND focus = nullptr;
  HWND capture = nullptr;  // the window that gets the mouse while a button is held
};
WindowState& Windows();

Window* Find(HWND hwnd);
// Sets ERROR_INVALID_WINDOW_HANDLE when hwnd is no window.
Window* FindOrFail(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
bool IsDescendant(HWND ancestor, HWND hwnd);
// Visible itself and every ancestor.
bool IsShown(HWND hwnd);
// The client area relative to the window rectangle's own origin, and on the screen.
RECT ClientArea(const Window& w);
RECT ClientOnScreen(HWND hwnd);
RECT WindowOnScreen(HWND hwnd);
// The parts of the client area on the screen that no window above covers.
std::vector<RECT> VisibleClient(HWND hwnd);

// Classes.
std::shared_ptr<WindowClass> FindClass(LPCWSTR nameOrAtom, HINSTANCE instance);
void ResetClasses();
// Adds a class without the entry checks of RegisterClassW (which has made them). 0 when
// the atoms are used up.
ATOM AddClass(const WNDCLASSW& wc, bool system);

// Calls a window's procedure (traced on "msg"). 0 for a handle that is no window.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const char* how);

// Activation and focus.
void Activate(HWND hwnd);  // null deactivates
void MoveFocus(HWND hwnd);
// The visible top-level window that should become active after `leaving` goes.
HWND NextToActivate(HWND leaving);

// Painting: update regions and what is repainted when a window goes away.
void Invalidate(HWND hwnd, const RECT* clientRect, bool erase);
void InvalidateTree(HWND hwnd, const RECT& screenRect, bool erase);
// The window's caption or border repaints before its client next does (activation, a new title).
void InvalidateFrame(HWND hwnd);
void Validate(HWND hwnd);
// Repaints a screen area a window no longer covers: the desktop where no other window
// is, and the windows beneath it get it in their update regions.
void Expose(HWND leaving, const RECT& screenRect);
HWND NextToPaint(HWND filter);
void SendPaint(HWND hwnd, const char* how);

// The queue.
bool Matches(const MessageFilter& f, HWND hwnd, UINT msg);

// Input from the board's keys and mouse. An event waits in the queue as it happened and
// is routed to its window when it reaches the front, so that a capture or a focus the
// program set while taking the input before it counts, as on the device.
struct InputEvent {
  enum class Kind { Key, Mouse, Action };
  Kind kind = Kind::Key;
  UINT message = 0;  // WM_KEYDOWN/WM_KEYUP/WM_SYSKEYDOWN/WM_SYSKEYUP, WM_LBUTTONDOWN/WM_LBUTTONUP/WM_MOUSEMOVE
  WPARAM wParam = 0;  // the key, or the MK_ state for the mouse
  LPARAM lParam = 0;  // a key's repeat count, context, previous state and transition bits
  POINT pt{};         // where the cursor was, on the screen
  DWORD time = 0;
  std::function<void()> action;  // a script line acting as the user: carried out when the program takes it
};
bool QueueInput(const InputEvent& e);  // false when the queue is full
// A key from the board (keyboard.cpp): queued for the focus window, or taken by a box.
void PostKey(uint32_t vk, bool down);
// The window and message an event goes to; false when no window takes it.
bool RouteKey(const InputEvent& e, MSG* out);
// GetKeyState follows the key and button messages the program takes from its queue.
void KeyTaken(const MSG& m);
bool KeyIsDown(uint32_t vk);     // as of the messages taken
bool KeyIsDownNow(uint32_t vk);  // as the keys (and the mouse button) are now
void SetKeyNow(uint32_t vk, bool down);
void ResetKeyboard();
// A mouse event from the board at a screen point (mouse.cpp); moves the cursor.
void PostMouse(UINT message, POINT screen);
bool RouteMouse(const InputEvent& e, MSG* out);
// The window a press at a screen point would reach (null for none: no window there, or
// a disabled one), ignoring the capture.
HWND WindowAtPoint(POINT screen);
void ResetMouse();
void ResetQueue();

// Timers.
bool TakeTimer(const MessageFilter& f, bool remove, MSG* msg);
bool IsTimerProc(HWND hwnd, UINT_PTR id, LPARAM proc);
void KillWindowTimers(HWND hwnd);
void ResetTimers();

// Message boxes.
bool BoxIsUp();
bool BoxKey(uint32_t vk, bool down);
void PrintBoxes(std::FILE* out);
void ResetBoxes();

// The cursor.
POINT CursorPos();
void MoveCursor(POINT screen);
void ResetCursor();

// Windows of the other programs on the board.
void PublishWindows();  // this program's top-level windows, when they changed
bool IsForeignHandle(HWND hwnd);
HWND FindForeignWindow(LPCWSTR className, LPCWSTR windowName);
bool IsForeignWindow(HWND hwnd);
BOOL ForegroundForeign(HWND hwnd, bool withOwned);
// Activates a top-level window; with its owned windows, they come forward above it and
// the topmost enabled one of them is activated.
void BringForward(HWND top, bool withOwned);

// Forgets the other programs' windows.
void StartForeignWindows();
// Internal forms of calls the core makes itself (no fault check at entry).
BOOL Destroy(HWND hwnd);
void BringToTop(HWND hwnd);

// Window procedures as 32-bit values, for GetWindowLongW(GWL_WNDPROC) on a 64-bit host.
bool IsProcToken(WNDPROC proc);

// Names for traces.
std::string StyleText(DWORD style);
std::string ExStyleText(DWORD exStyle);
std::string Narrow(LPCWSTR text);  // UTF-8; a null pointer or an atom prints as such
std::string RectText(const RECT& r);

}  // namespace user
