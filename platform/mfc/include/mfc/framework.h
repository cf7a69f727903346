// The class library's own state, shared by its files: the handle map, the application
// object and the objects being created.
#pragma once

#include <map>
#include <memory>

#include <afxwin.h>

namespace board {
class CallList;
}

namespace mfc {

// This part's faultable calls, as startup registers them.
board::CallList& Calls();

struct FrameworkState {
  // Windows with a permanent object (attached or subclassed by the program's objects).
  std::map<HWND, CWnd*> permanent;
  // Objects the framework made for windows that have none, owned here.
  std::map<HWND, std::unique_ptr<CWnd>> temporary;
  // The object whose window is being created: it takes the first message of a window
  // that has no object yet.
  CWnd* creating = nullptr;
};
FrameworkState& Framework();

// The application object, set by its constructor and cleared by its destructor: it
// lives for the whole process, across board sessions.
CWinApp*& App();

// The application's name for captions: the application object's, else the executable's.
LPCTSTR AppName();

// Forgets the windows of the last board session: no window outlives it.
void StartSession();

// The temporaries of windows that are gone are released.
void DropDeadTemporaries();

}  // namespace mfc
