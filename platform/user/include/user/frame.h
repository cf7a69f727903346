// The frame of a window with a caption or border: the border, the caption bar with the
// title, its close box and (with WS_EX_CAPTIONOKBTN) its OK box. The window core paints
// it; the mouse routing asks it what a point hits and hands it completed clicks.
#pragma once

#include <windows.h>

namespace user {

// The caption bar's height, inside the border.
constexpr int kCaptionHeight = 20;

enum class FramePart { Client, Caption, CloseBox, OkBox, Border };

// The frame's parts in window coordinates (the window rectangle's own origin); empty
// rectangles for parts the window does not have.
struct FrameLayout {
  int border = 0;
  RECT caption{};
  RECT closeBox{};
  RECT okBox{};
};
FrameLayout LayOutFrame(DWORD style, DWORD exStyle, int width, int height);
// Whether a window of these styles has anything to paint outside its client area.
bool HasFrame(DWORD style, DWORD exStyle);

// What the screen point hits of the window (any window; a child without frame is all
// client). The caller has checked that the point lies in the window's rectangle.
FramePart FrameHit(HWND hwnd, POINT screen);
// The user pressed and released the left button on the same part of the frame.
void FrameClick(HWND hwnd, FramePart part);
// Paints the frame of a window (nothing for a window without one).
void PaintFrame(HWND hwnd);

}  // namespace user
