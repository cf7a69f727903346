// The window core's queries for the parts above it (user/api.h) that no family of calls owns.
#include "user/api.h"

#include <algorithm>

#include "window_manager.h"

namespace user {

bool Exists(HWND hwnd) { return Find(hwnd) != nullptr; }

std::u16string ClassName(HWND hwnd) {
  const Window* w = Find(hwnd);
  return w ? w->cls->name : std::u16string();
}

std::vector<HWND> TopLevelWindows() { return Windows().topLevel; }

std::vector<HWND> Children(HWND hwnd) {
  const Window* w = Find(hwnd);
  return w ? w->children : std::vector<HWND>();
}

// Handles are given out in increasing order, so the newest window has the largest.
HWND NewestTopLevelWindow() {
  uintptr_t newest = 0;
  for (HWND h : Windows().topLevel) {
    const Window* w = Find(h);
    if (w && !w->destroying) newest = std::max(newest, reinterpret_cast<uintptr_t>(h));
  }
  return reinterpret_cast<HWND>(newest);
}

}  // namespace user
