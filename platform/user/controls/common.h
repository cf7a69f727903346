// What the control families share: telling the parent, the control's font, measuring
// and drawing text, and the small pieces of the plain look (arrows, scroll bars).
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace user::controls {

// The control's parent's WM_COMMAND with a notification code.
void Notify(HWND control, int code);
// Client area size of a window, from its own origin.
RECT ClientRect(HWND hwnd);
bool Enabled(HWND hwnd);
bool HasFocus(HWND hwnd);
// Client coordinates packed in a mouse message's lParam (signed).
POINT PointOf(LPARAM lParam);

// A DC for drawing into a control outside WM_PAINT, with the control's font selected;
// empty when the control is not shown.
class ControlDC {
 public:
  ControlDC(HWND hwnd, HFONT font);
  ~ControlDC();
  ControlDC(const ControlDC&) = delete;
  ControlDC& operator=(const ControlDC&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

// One line of text in the control's font: its height and the width of a piece.
struct FontMeasure {
  int height = 16;
  int aveWidth = 7;
};
FontMeasure MeasureFont(HWND hwnd, HFONT font);
int TextWidth(HDC dc, std::u16string_view text);

// Fills with a system colour.
void FillSys(HDC dc, const RECT& r, int colour);
// Draws one line of text in a system colour, without a background, clipped to r.
void DrawLine(HDC dc, std::u16string_view text, RECT r, UINT format, int colour);
// A filled triangle pointing down, up, left or right, centred in r.
enum class Arrow { Down, Up, Left, Right };
void DrawArrow(HDC dc, const RECT& r, Arrow direction, int colour);
// A raised box with an arrow, as the ends of a scroll bar and a combo box's button show.
void DrawArrowBox(HDC dc, RECT r, Arrow direction, bool enabled, bool pressed);

}  // namespace user::controls
