// Device contexts: GetDC/ReleaseDC, the DCs BeginPaint hands out, memory DCs, and what
// each holds: selected objects, colours, background mode and origin.
//
// A window's DC keeps only its window's handle; where it draws is asked of the window
// core at each use, so a DC of a window that moved, got covered or was destroyed draws
// where the window is now, or nowhere. A memory DC draws into the bitmap selected into
// it.
#include <algorithm>
#include <cstdint>
#include <map>

#include <windows.h>

#include "kernel/entry.h"
#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "window_host.h"

namespace gdi {
namespace {

constexpr uintptr_t kDcBase = 0x00D10000;

enum class DcKind { Window, Paint, Memory };

struct Dc {
  DcKind kind = DcKind::Window;
  HWND hwnd = nullptr;  // null: the screen (window DCs only)
  bool clipped = false;
  RECT clip{};  // client coordinates
  POINT viewportOrigin{};
  DcState state;
};

struct DcTable {
  std::map<uintptr_t, Dc> dcs;
  uintptr_t next = kDcBase;
};

WindowHost* g_host = nullptr;

DcTable& State() {
  static DcTable& s = *new DcTable;
  return s;
}

Dc* Find(HDC hdc) {
  auto& s = State();
  auto it = s.dcs.find(reinterpret_cast<uintptr_t>(hdc));
  return it == s.dcs.end() ? nullptr : &it->second;
}

Dc* FindOrFail(HDC hdc) {
  Dc* dc = Find(hdc);
  if (!dc) SetLastError(ERROR_INVALID_HANDLE);
  return dc;
}

RECT ScreenRect() { return RECT{0, 0, board::TheScreen().Width(), board::TheScreen().Height()}; }

HDC Add(Dc dc) {
  dc.state.brush = GetStockObject(WHITE_BRUSH);
  dc.state.pen = GetStockObject(BLACK_PEN);
  dc.state.font = GetStockObject(SYSTEM_FONT);
  auto& s = State();
  uintptr_t v = s.next++;
  s.dcs[v] = dc;
  return reinterpret_cast<HDC>(v);
}

}  // namespace

void SetWindowHost(WindowHost* host) { g_host = host; }

WindowHost* Host() { return g_host; }

void StartSession() {
  State() = DcTable{};
  ResetObjects();
  ResetIcons();
  ResetSysColours();
}

HDC OpenDC(HWND hwnd, const RECT* clip, bool forPaint) {
  if (hwnd) {
    WindowArea area;
    if (!g_host || !g_host->AreaOf(hwnd, &area)) return nullptr;
  }
  Dc dc;
  dc.kind = forPaint ? DcKind::Paint : DcKind::Window;
  dc.hwnd = hwnd;
  if (clip) {
    dc.clipped = true;
    dc.clip = *clip;
  }
  return Add(dc);
}

bool CloseDC(HDC hdc, bool forPaint) {
  Dc* dc = Find(hdc);
  if (!dc || dc->kind != (forPaint ? DcKind::Paint : DcKind::Window)) return false;
  State().dcs.erase(reinterpret_cast<uintptr_t>(hdc));
  return true;
}

bool IsDC(HDC hdc) { return Find(hdc) != nullptr; }

bool GetDcState(HDC hdc, DcState* out) {
  Dc* dc = Find(hdc);
  if (!dc) return false;
  *out = dc->state;
  return true;
}

bool ResolveDC(HDC hdc, DcTarget* out) {
  Dc* dc = Find(hdc);
  if (!dc) return false;
  DcTarget t;
  t.hwnd = dc->hwnd;
  if (dc->kind == DcKind::Memory) {
    // The one-pixel bitmap a memory DC starts with takes no drawing.
    if ((t.bitmap = BitmapOf(static_cast<HBITMAP>(dc->state.bitmap)))) {
      t.area = RECT{0, 0, t.bitmap->width, t.bitmap->height};
      if (dc->state.bitmap != DefaultBitmap()) t.visible.push_back(t.area);
    }
  } else if (!dc->hwnd) {
    t.area = ScreenRect();
    t.visible.push_back(t.area);
  } else {
    WindowArea area;
    if (g_host && g_host->AreaOf(dc->hwnd, &area)) {
      t.area = area.client;
      t.visible = area.visible;
    }
    // A window that is gone keeps its DC valid but draws nowhere.
  }
  if (dc->clipped) {
    IntersectList(&t.visible, Moved(dc->clip, t.area.left, t.area.top));
  }
  if (!t.bitmap) IntersectList(&t.visible, ScreenRect());
  auto clamp = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, -(1 << 30), 1 << 30)); };
  t.origin = POINT{clamp(static_cast<long long>(t.area.left) + dc->viewportOrigin.x),
                   clamp(static_cast<long long>(t.area.top) + dc->viewportOrigin.y)};
  *out = std::move(t);
  return true;
}

bool ObjectSelected(HGDIOBJ obj) {
  for (const auto& [h, dc] : State().dcs)
    if (dc.state.brush == obj || dc.state.pen == obj || dc.state.font == obj || dc.state.bitmap == obj) return true;
  return false;
}

}  // namespace gdi

HDC WINAPI GetDC(HWND hWnd) {
  if (gdi::Enter("GetDC")) return nullptr;
  HDC hdc = gdi::OpenDC(hWnd, nullptr, false);
  if (!hdc) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  board::trace::Log("gdi", "GetDC(%p) = %p", static_cast<void*>(hWnd), static_cast<void*>(hdc));
  return hdc;
}

int WINAPI ReleaseDC(HWND hWnd, HDC hDC) {
  if (gdi::Enter("ReleaseDC")) return 0;
  gdi::Dc* dc = gdi::Find(hDC);
  // Only a DC from GetDC, given back with the window it was taken for.
  if (!dc || dc->kind != gdi::DcKind::Window || dc->hwnd != hWnd) {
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
  if (gdi::Enter("WindowFromDC")) return nullptr;
  gdi::Dc* dc = gdi::Find(hDC);
  return dc ? dc->hwnd : nullptr;
}

HDC WINAPI CreateCompatibleDC(HDC hdc) {
  if (gdi::Enter("CreateCompatibleDC")) return nullptr;
  // Null stands for the screen; anything else must be a DC.
  if (hdc && !gdi::FindOrFail(hdc)) return nullptr;
  gdi::Dc dc;
  dc.kind = gdi::DcKind::Memory;
  dc.state.bitmap = gdi::DefaultBitmap();
  HDC mem = gdi::Add(dc);
  board::trace::Log("gdi", "CreateCompatibleDC(%p) = %p", static_cast<void*>(hdc), static_cast<void*>(mem));
  return mem;
}

BOOL WINAPI DeleteDC(HDC hdc) {
  if (gdi::Enter("DeleteDC")) return FALSE;
  gdi::Dc* dc = gdi::Find(hdc);
  // A DC from GetDC or BeginPaint goes back through ReleaseDC or EndPaint.
  if (!dc || dc->kind != gdi::DcKind::Memory) {
    board::trace::Log("gdi", "DeleteDC(%p): no memory DC", static_cast<void*>(hdc));
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Whatever it still holds selected is free again; the objects themselves stay.
  gdi::State().dcs.erase(reinterpret_cast<uintptr_t>(hdc));
  board::trace::Log("gdi", "DeleteDC(%p)", static_cast<void*>(hdc));
  return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj) {
  if (gdi::Enter("SelectObject")) return nullptr;
  gdi::Dc* dc = gdi::Find(hdc);
  DWORD kind = gdi::ObjectKind(hgdiobj);
  if (!dc || !kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HGDIOBJ* slot = kind == OBJ_BRUSH ? &dc->state.brush
                  : kind == OBJ_PEN ? &dc->state.pen
                  : kind == OBJ_FONT ? &dc->state.font
                                     : &dc->state.bitmap;
  if (kind == OBJ_BITMAP && *slot != hgdiobj) {
    // A bitmap is drawn into through one memory DC at a time.
    bool refused = dc->kind != gdi::DcKind::Memory || (hgdiobj != gdi::DefaultBitmap() && gdi::ObjectSelected(hgdiobj));
    if (refused) {
      board::trace::Log("gdi", "SelectObject(%p, %p): bitmap refused", static_cast<void*>(hdc), hgdiobj);
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  }
  HGDIOBJ old = *slot;
  *slot = hgdiobj;
  return old;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT uObjectType) {
  if (gdi::Enter("GetCurrentObject")) return nullptr;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  if (!dc) return nullptr;
  switch (uObjectType) {
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_PEN: return dc->state.pen;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->state.bitmap;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF crColor) {
  if (gdi::Enter("SetTextColor")) return CLR_INVALID;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.textColour;
  dc->state.textColour = crColor & 0xFFFFFF;
  return old;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
  if (gdi::Enter("GetTextColor")) return CLR_INVALID;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  return dc ? dc->state.textColour : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF crColor) {
  if (gdi::Enter("SetBkColor")) return CLR_INVALID;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  if (!dc) return CLR_INVALID;
  COLORREF old = dc->state.bkColour;
  dc->state.bkColour = crColor & 0xFFFFFF;
  return old;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
  if (gdi::Enter("GetBkColor")) return CLR_INVALID;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  return dc ? dc->state.bkColour : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int iBkMode) {
  if (gdi::Enter("SetBkMode")) return 0;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  if (!dc) return 0;
  if (iBkMode != TRANSPARENT && iBkMode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int old = dc->state.bkMode;
  dc->state.bkMode = iBkMode;
  return old;
}

int WINAPI GetBkMode(HDC hdc) {
  if (gdi::Enter("GetBkMode")) return 0;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  return dc ? dc->state.bkMode : 0;
}

BOOL WINAPI SetViewportOrgEx(HDC hdc, int X, int Y, LPPOINT lpPoint) {
  if (gdi::Enter("SetViewportOrgEx")) return FALSE;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  if (!dc) return FALSE;
  if (lpPoint) *lpPoint = dc->viewportOrigin;
  dc->viewportOrigin = POINT{X, Y};
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC hdc, LPPOINT lpPoint) {
  if (gdi::Enter("GetViewportOrgEx")) return FALSE;
  gdi::Dc* dc = gdi::FindOrFail(hdc);
  if (!dc || !lpPoint) {
    if (dc) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpPoint = dc->viewportOrigin;
  return TRUE;
}
