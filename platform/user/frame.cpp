// Window frames: for now every point is client area and nothing is painted.
#include "user/frame.h"

namespace user {

FramePart FrameHit(HWND, POINT) { return FramePart::Client; }
void FrameClick(HWND, FramePart) {}
void PaintFrame(HWND) {}

}  // namespace user
