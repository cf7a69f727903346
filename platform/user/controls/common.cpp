// Shared pieces of the controls.
#include "controls/common.h"

#include <algorithm>

#include "window_manager.h"

namespace user::controls {

// Sends WM_COMMAND to the parent with the control's id in the low word and the code in the high
// word, and the control's handle as lParam. The WORD cast keeps only the low 16 bits of the id.
// Nothing is sent for an unknown window or one without a parent.
void Notify(HWND control, int code) {
  Window* w = Find(control);
  if (!w || !w->parent) return;
  HWND parent = w->parent;
  CallProc(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), static_cast<WORD>(code)),
           reinterpret_cast<LPARAM>(control), "send");
}

RECT ClientRect(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return RECT{};
  RECT c = ClientArea(*w);
  // Shifts the client area to the window's own origin. For example, a client area of {10, 20, 110,
  // 70} becomes {0, 0, 100, 50}. An unknown window gives an all-zero rectangle.
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

bool Enabled(HWND hwnd) {
  Window* w = Find(hwnd);
  return w && !(w->style & WS_DISABLED);
}

bool HasFocus(HWND hwnd) { return Windows().focus == hwnd; }

POINT PointOf(LPARAM lParam) {
  // The casts through short keep negative coordinates negative. A low word of 0xFFFE gives x = -2
  // rather than 65534, which happens when the pointer is left of or above the window.
  return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

// A hidden window leaves dc_ null. In that case operator bool is false and the destructor does
// nothing. old_ is set only when a font was selected, so the destructor restores the previous
// object only in that case.
ControlDC::ControlDC(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(nullptr) {
  if (!IsShown(hwnd)) return;
  dc_ = GetDC(hwnd);
  if (dc_ && font) old_ = SelectObject(dc_, font);
}

ControlDC::~ControlDC() {
  if (!dc_) return;
  if (old_) SelectObject(dc_, old_);
  ReleaseDC(hwnd_, dc_);
}

// If no DC can be had or the metrics call fails, the defaults of 16 and 7 are returned. Any
// measured value is raised to at least 1.
FontMeasure MeasureFont(HWND hwnd, HFONT font) {
  // Measured on a DC of the window even while it is hidden, so geometry is known at creation.
  FontMeasure m;
  HDC dc = GetDC(hwnd);
  if (!dc) return m;
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  TEXTMETRICW tm{};
  if (GetTextMetricsW(dc, &tm)) {
    m.height = std::max(1, static_cast<int>(tm.tmHeight));
    m.aveWidth = std::max(1, static_cast<int>(tm.tmAveCharWidth));
  }
  if (old) SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return m;
}

int TextWidth(HDC dc, std::u16string_view text) {
  // Empty text and a failed measurement both give a width of 0.
  if (text.empty()) return 0;
  SIZE size{};
  if (!GetTextExtentPoint32W(dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()), &size))
    return 0;
  return static_cast<int>(size.cx);
}

void FillSys(HDC dc, const RECT& r, int colour) { FillRect(dc, &r, GetSysColorBrush(colour)); }

void DrawLine(HDC dc, std::u16string_view text, RECT r, UINT format, int colour) {
  if (text.empty()) return;
  SetTextColor(dc, GetSysColor(colour));
  SetBkMode(dc, TRANSPARENT);
  // DT_SINGLELINE and DT_NOPREFIX are always added, so an ampersand is drawn as itself and line
  // breaks do not start new lines.
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.data()), static_cast<int>(text.size()), &r,
            format | DT_SINGLELINE | DT_NOPREFIX);
}

void DrawArrow(HDC dc, const RECT& r, Arrow direction, int colour) {
  HBRUSH brush = GetSysColorBrush(colour);
  int w = r.right - r.left, h = r.bottom - r.top;
  bool vertical = direction == Arrow::Down || direction == Arrow::Up;
  // A triangle of `depth` lines, each two pixels shorter than the one before.
  int depth = std::max(1, std::min(vertical ? w : h, (vertical ? h : w) * 2) / 4);
  int cx = r.left + w / 2, cy = r.top + h / 2;
  for (int i = 0; i < depth; ++i) {
    int half = depth - 1 - i;
    RECT line;
    switch (direction) {
      case Arrow::Down: line = RECT{cx - half, cy - depth / 2 + i, cx + half + 1, cy - depth / 2 + i + 1}; break;
      case Arrow::Up: line = RECT{cx - half, cy + depth / 2 - i, cx + half + 1, cy + depth / 2 - i + 1}; break;
      case Arrow::Right: line = RECT{cx - depth / 2 + i, cy - half, cx - depth / 2 + i + 1, cy + half + 1}; break;
      case Arrow::Left: line = RECT{cx + depth / 2 - i, cy - half, cx + depth / 2 - i + 1, cy + half + 1}; break;
    }
    FillRect(dc, &line, brush);
  }
}

void DrawArrowBox(HDC dc, RECT r, Arrow direction, bool enabled, bool pressed) {
  FillSys(dc, r, COLOR_BTNFACE);
  DrawEdge(dc, &r, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  // The arrow moves one pixel down and right to follow the sunken edge.
  if (pressed) OffsetRect(&r, 1, 1);
  DrawArrow(dc, r, direction, enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
}

}  // namespace user::controls
