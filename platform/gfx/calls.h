// The EGL and GL front's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <EGL/egl.h>
#include <GLES2/gl2.h>

#include "board/calls.h"
#include "gl_calls.h"

namespace gfx {

constexpr board::CallInfo Egl(const char* name) { return {name, board::Failure::EglError, EGL_BAD_ALLOC}; }
// glGetError reports the errors; it has none of its own.
constexpr board::CallInfo Gl(const char* name) {
  return std::string_view(name) == "glGetError" ? board::NeverFails(name)
                                                : board::CallInfo{name, board::Failure::GlError, GL_INVALID_OPERATION};
}

#define GFX_GL_PASS_ROW(ret, name, params, args) Gl(#name),
#define GFX_GL_OWN_ROW(name) Gl(#name),

inline constexpr board::CallInfo kCalls[] = {
    // EGL
    Egl("eglGetDisplay"), Egl("eglInitialize"), Egl("eglTerminate"), Egl("eglQueryString"), Egl("eglGetConfigs"),
    Egl("eglChooseConfig"), Egl("eglGetConfigAttrib"), Egl("eglCreateWindowSurface"), Egl("eglCreatePbufferSurface"),
    Egl("eglCreatePixmapSurface"), Egl("eglDestroySurface"), Egl("eglQuerySurface"), Egl("eglSurfaceAttrib"),
    Egl("eglBindAPI"), Egl("eglCreateContext"), Egl("eglDestroyContext"), Egl("eglMakeCurrent"),
    Egl("eglQueryContext"), Egl("eglSwapInterval"), Egl("eglSwapBuffers"), Egl("eglGetProcAddress"),
    // OpenGL ES, with the texture-stream extension
    GFX_GL_PASS_COMMON(GFX_GL_PASS_ROW)
    GFX_GL_PASS_ES2(GFX_GL_PASS_ROW)
    GFX_GL_PASS_ES1(GFX_GL_PASS_ROW)
    GFX_GL_OWN_LIST(GFX_GL_OWN_ROW)
    Gl("glTexBindStreamQTX"), Gl("glGetTexStreamDeviceAttributeivQTX"), Gl("glGetTexStreamDeviceNameQTX"),
};

#undef GFX_GL_PASS_ROW
#undef GFX_GL_OWN_ROW

static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

}  // namespace gfx
