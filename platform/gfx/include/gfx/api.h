// What the parts above the EGL and GL front use of it.
#pragma once

#include "board/calls.h"

namespace gfx {

// The front's faultable calls (EGL and OpenGL ES), as startup registers them.
board::CallList& Calls();

}  // namespace gfx
