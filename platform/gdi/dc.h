// What the rest of the platform needs to know about device contexts and GDI objects.
//
// A device context draws into the board's screen. One that belongs to a window has its
// origin at the window's client area and is clipped to the part of that area that no
// window above covers; the window core tells GDI where a window is through the area
// source below, so GDI itself knows nothing of windows. The EGL front uses ResolveDC
// to find which window a DC belongs to and where it is on the screen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <windef.h>

namespace gdi {

// Where a window's client area is on the screen, and which parts of it are visible.
struct WindowArea {
  RECT client{};              // screen coordinates
  std::vector<RECT> visible;  // screen coordinates, not overlapping; empty when hidden
};
// Gives false for a handle that is no window.
using WindowAreaSource = std::function<bool(HWND, WindowArea*)>;
void SetWindowAreaSource(WindowAreaSource source);

// Starts GDI over for a new board session: no DCs, no objects, no area source.
void StartSession();
void ResetObjects();

// Opens a DC for a window's client area (or the screen for a null window). `clip`, in
// client coordinates, narrows it further (a paint DC is clipped to the update region).
// Returns null for a handle that is no window.
HDC OpenDC(HWND hwnd, const RECT* clip, bool forPaint);
// Closes a DC opened by OpenDC. False when hdc is no open DC of that kind.
bool CloseDC(HDC hdc, bool forPaint);

// The window a DC belongs to (null for the screen) and where it draws.
struct DcTarget {
  HWND hwnd = nullptr;
  RECT area{};                // the DC's (0,0) is area.left/top; screen coordinates
  std::vector<RECT> visible;  // where drawing lands, screen coordinates
};
bool ResolveDC(HDC hdc, DcTarget* out);
bool IsDC(HDC hdc);

// Colours: COLORREF is 0x00BBGGRR, the board's screen takes 0x00RRGGBB.
inline uint32_t ColorRefToRgb(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
inline COLORREF RgbToColorRef(uint32_t rgb) {
  return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

// The colour a brush paints with. False for a hollow brush or a handle that is no
// brush. A system colour index plus one, as class backgrounds name them, counts too.
bool BrushColour(HBRUSH brush, uint32_t* rgb);
bool IsBrush(HBRUSH brush);
// Objects a DC holds selected, so that DeleteObject refuses them.
bool ObjectSelected(HGDIOBJ obj);
// OBJ_BRUSH, OBJ_PEN or OBJ_FONT; 0 for a handle that is no GDI object.
DWORD ObjectKind(HGDIOBJ obj);

// Rectangle lists: the visible parts of an area.
inline RECT Moved(const RECT& r, LONG dx, LONG dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }
bool Intersect(const RECT& a, const RECT& b, RECT* out);
// a minus b: up to four rectangles.
void SubtractRect(const RECT& a, const RECT& b, std::vector<RECT>* out);
void SubtractFromList(std::vector<RECT>* list, const RECT& b);
void IntersectList(std::vector<RECT>* list, const RECT& b);

}  // namespace gdi
