// What the parts above the window core (the devices, the class library, the GL front,
// start-up) and the tests may use of it beyond the Win32 calls: none of these enters as
// a platform call, so none is traced, faulted or sets the last error.
#pragma once

#include <string>
#include <vector>

#include <windows.h>

#include "board/input.h"
#include "board/peers.h"
#include "gdi/dc.h"

namespace board {
class CallList;
}

namespace user {

// This part's faultable calls, as startup registers them.
board::CallList& Calls();

// Starts the window core over for a new board session.
void StartSession();

// The window core's side of the parts below it, which start-up registers with them once:
// it takes the board's script and console input and the other programs' requests, and
// tells GDI where its windows are.
board::input::Sink& InputSink();
board::peers::Receiver& PeerReceiver();
gdi::WindowHost& GdiHost();

// A window of this program that has not gone yet (one being destroyed still counts).
bool Exists(HWND hwnd);
// The window's class name; empty for no window.
std::u16string ClassName(HWND hwnd);
// This program's top-level windows in z-order, topmost first.
std::vector<HWND> TopLevelWindows();
// A window's children, top of the sibling order first: the order they were made, unless
// the program reordered them. Empty for no window.
std::vector<HWND> Children(HWND hwnd);
// The program's newest top-level window that is not being destroyed; null when there is none.
HWND NewestTopLevelWindow();

// Puts a message in the queue for a window, without the entry checks of PostMessageW and
// without touching the last error: the board's devices post this way. False when the
// queue is full.
bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The messages a take may match: a window (null for any) and a range (0, 0 for all).
struct MessageFilter {
  HWND hwnd = nullptr;
  UINT min = 0;
  UINT max = 0;
};
// Takes (or only looks at) the next message in Win32 order: posted, input, quit,
// paint, timer.
bool Retrieve(MSG* msg, const MessageFilter& f, bool remove);

// Presses a button of the topmost message box (IDOK its default, IDCANCEL its cancel
// answer); false when no box is up.
bool AnswerBox(int id);

// Window procedures as 32-bit values, for GetWindowLongW(GWL_WNDPROC) on a 64-bit host.
LONG ProcToken(WNDPROC proc);
WNDPROC ProcFromToken(LONG token);

// A message's name, for traces and test logs ("WM_PAINT", or the number).
std::string MessageName(UINT msg);

}  // namespace user
