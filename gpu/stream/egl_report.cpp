// The EGL failure report of both renderers.
#include <stdio.h>
#include <stdlib.h>

#include <EGL/egl.h>

#include "stream_scene.h"

const char* const EGL_ERROR_NAMES[14] = {
    "EGL_SUCCESS",           "EGL_NOT_INITIALIZED", "EGL_BAD_ACCESS",        "EGL_BAD_ALLOC",
    "EGL_BAD_ATTRIBUTE",     "EGL_BAD_CONFIG",      "EGL_BAD_CONTEXT",       "EGL_BAD_CURRENT_SURFACE",
    "EGL_BAD_DISPLAY",       "EGL_BAD_MATCH",       "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW",
    "EGL_BAD_PARAMETER",     "EGL_BAD_SURFACE",
};

// Codes past the table (a later EGL's) still get their line, under this name.
static const char kUnknownError[] = "EGL_UNKNOWN_ERROR";

void EglFatal(const char* call) {
  EGLint error = eglGetError();
  const char* name = (error >= 0x3000 && error <= 0x300D) ? EGL_ERROR_NAMES[error - 0x3000] : kUnknownError;
  fprintf(stderr, "'%s' returned egl error '%s' (0x%x)\n", call, name, (unsigned)error);
  exit(1);
}
