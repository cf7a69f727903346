// The frame of a window with a caption or border: the border, the caption bar with the
// title, its close box and (with WS_EX_CAPTIONOKBTN) its OK box. The window core paints
// it; the mouse routing asks it what a point hits and hands it completed clicks.
#pragma once

#include <windows.h>

namespace user {

enum class FramePart { Client, Caption, CloseBox, OkBox, Border };

// What the screen point hits of the window (any window; a child without frame is all
// client). The caller has checked that the point lies in the window's rectangle.
FramePart FrameHit(HWND hwnd, POINT screen);
// The user pressed and released the left button on the same part of the frame.
void FrameClick(HWND hwnd, FramePart part);
// Paints the frame of a window (nothing for a window without one).
void PaintFrame(HWND hwnd);

}  // namespace user
