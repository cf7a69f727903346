// EGL window surfaces: a Mesa pbuffer of the window's client size whose frames are read
// back at every eglSwapBuffers and put into the window's place on the board's screen.
#pragma once

#include <EGL/egl.h>

#include <cstdint>
#include <vector>

#include <windef.h>

#include "front.h"

namespace gfx {

struct WindowSurface {
  HWND hwnd = nullptr;
  int width = 0;
  int height = 0;
  double nextFrameAt = 0;       // board time (ms) before which the next swap waits
  std::vector<uint8_t> pixels;  // the last frame as read back
};

// Copies the surface's current frame (the context's draw surface) to the screen.
void PresentToScreen(Context& c, WindowSurface& s);
// Waits for the next frame time: 60 frames a second of board time per swap interval.
void PaceFrame(WindowSurface& s, int swapInterval);
// A failed swap still takes a frame's time, whatever the swap interval (s may be null).
void PaceFailedSwap(WindowSurface* s);

}  // namespace gfx
