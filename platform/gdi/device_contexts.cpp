// Device contexts: GetDC/ReleaseDC, the DCs BeginPaint hands out, and what each holds
// selected. A DC keeps only its window's handle; where it draws is asked of the window
// core at each use, so a DC of a window that moved, got covered or was destroyed
// draws where the window is now, or nowhere.
#include <cstdint>
#include <map>

#include <windows.h>

#include "board/faults.h"
#include "board/screen.h"
#include "board/trace.h"
#include "gdi/dc.h"

namespace gdi {
namespace {

constexpr uintptr_t kDcBase = 0x00D10000;

struct Dc {
  HWND hwnd = nullptr;  // null: the screen
  bool forPaint = false;
  bool clipped = false;
  RECT clip{};  // client coordinates
  HGDIOBJ brush = nullptr;
  HGDIOBJ pen = nullptr;
  HGDIOBJ font = nullptr;
};

struct DcState {
  std::map<uintptr_t, Dc> dcs;
  uintptr_t next = kDcBase;
  WindowAreaSource areas;
};

DcState& State() {
  static DcState& s = *new DcState;
  return s;
}

Dc* Find(HDC hdc) {
  auto& s = State();
  auto it = s.dcs.find(reinterpret_cast<uintptr_t>(hdc));
  return it == s.dcs.end() ? nullptr : &it->second;
}

RECT ScreenRect() { return RECT{0, 0, board::TheScreen().Width(), board::TheScreen().Height()}; }

}  // namespace

// The window core sets its area source again when it starts over, after this.
void StartSession() {
  State() = DcState{};
  ResetObjects();
}

void SetWindowAreaSource(WindowAreaSource source) { State().areas = std::move(source); }

HDC OpenDC(HWND hwnd, const RECT* clip, bool forPaint) {
  auto& s = State();
  if (hwnd) {
    WindowArea area;
    if (!s.areas || !s.areas(hwnd, &area)) return nullptr;
  }
  Dc dc;
  dc.hwnd = hwnd;
  dc.forPaint = forPaint;
  if (clip) {
    dc.clipped = true;
    dc.clip = *clip;
  }
  dc.brush = GetStockObject(WHITE_BRUSH);
  dc.pen = GetStockObject(BLACK_PEN);
  dc.font = GetStockObject(SYSTEM_FONT);
  uintptr_t v = s.next++;
  s.dcs[v] = dc;
  return reinterpret_cast<HDC>(v);
}

bool CloseDC(HDC hdc, bool forPaint) {
  Dc* dc = Find(hdc);
  if (!dc || dc->forPaint != forPaint) return false;
  State().dcs.erase(reinterpret_cast<uintptr_t>(hdc));
  return true;
}

bool IsDC(HDC hdc) { return Find(hdc) != nullptr; }

bool ResolveDC(HDC hdc, DcTarget* out) {
  Dc* dc = Find(hdc);
  if (!dc) return false;
  DcTarget t;
  t.hwnd = dc->hwnd;
  if (!dc->hwnd) {
    t.area = ScreenRect();
    t.visible.push_back(t.area);
  } else {
    WindowArea area;
    auto& s = State();
    if (s.areas && s.areas(dc->hwnd, &area)) {
      t.area = area.client;
      t.visible = area.visible;
    }
    // A window that is gone keeps its DC valid but draws nowhere.
  }
  if (dc->clipped) {
    IntersectList(&t.visible, Moved(dc->clip, t.area.left, t.area.top));
  }
  IntersectList(&t.visible, ScreenRect());
  *out = std::move(t);
  return true;
}

bool ObjectSelected(HGDIOBJ obj) {
  for (const auto& [h, dc] : State().dcs)
    if (dc.brush == obj || dc.pen == obj || dc.font == obj) return true;
  return false;
}

}  // namespace gdi

HDC WINAPI GetDC(HWND hWnd) {
  uint32_t code;
  if (board::faults::Faulted("GetDC", &code, ERROR_NOT_ENOUGH_MEMORY)) {
    board::trace::Log("gdi", "GetDC(%p) = NULL (fault)", static_cast<void*>(hWnd));
    SetLastError(code);
    return nullptr;
  }
  HDC hdc = gdi::OpenDC(hWnd, nullptr, false);
  if (!hdc) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  board::trace::Log("gdi", "GetDC(%p) = %p", static_cast<void*>(hWnd), static_cast<void*>(hdc));
  return hdc;
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  gdi::Dc* dc = gdi::Find(hDC);
  // Only a DC from GetDC, given back with the window it was taken for.
  if (!dc || dc->forPaint || dc->hwnd != hWnd) {
    board::trace::Log("gdi", "ReleaseDC(%p, %p): not a DC of that window", static_cast<void*>(hWnd),
                      static_cast<void*>(hDC));
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  gdi::CloseDC(hDC, false);
  board::trace::Log("gdi", "ReleaseDC(%p, %p)", static_cast<void*>(hWnd), static_cast<void*>(hDC));
  return 1;
}

HWND WINAPI WindowFromDC(HDC hDC) {
  gdi::Dc* dc = gdi::Find(hDC);
  return dc ? dc->hwnd : nullptr;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
  gdi::Dc* dc = gdi::Find(hdc);
  DWORD kind = gdi::ObjectKind(hgdiobj);
  if (!dc || !kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = kind == OBJ_BRUSH ? &dc->brush : kind == OBJ_PEN ? &dc->pen : &dc->font;
  HGDIOBJ old = *slot;
  *slot = hgdiobj;
  return old;
}
