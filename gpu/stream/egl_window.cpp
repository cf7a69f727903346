// What both renderers do with EGL: bind it to the test window, release it, and report
// a failed call.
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

EGLDisplay g_eglDisplay = NULL;
EGLSurface g_eglSurface = NULL;
EGLContext g_eglContext = NULL;

int BindEgl(const EGLint* configAttribs, const EGLint* contextAttribs, int (*initScene)(void)) {
  EGLint major, minor, count;
  EGLConfig configs[2];

  g_eglDisplay = eglGetDisplay(g_hdc);
  if (eglInitialize(g_eglDisplay, &major, &minor) != EGL_TRUE) EglFatal("eglInitialize");
  if (eglGetConfigs(g_eglDisplay, configs, 2, &count) != EGL_TRUE) EglFatal("eglGetConfigs");
  // Neither count is looked at: the first configuration chosen is the one used.
  if (eglChooseConfig(g_eglDisplay, configAttribs, configs, 2, &count) != EGL_TRUE) EglFatal("eglChooseConfig");
  g_eglSurface = eglCreateWindowSurface(g_eglDisplay, configs[0], g_hWnd, NULL);
  if (g_eglSurface == EGL_NO_SURFACE) EglFatal("eglCreateWindowSurface");
  g_eglContext = eglCreateContext(g_eglDisplay, configs[0], EGL_NO_CONTEXT, contextAttribs);
  if (g_eglContext == EGL_NO_CONTEXT) EglFatal("eglCreateContext");
  if (eglMakeCurrent(g_eglDisplay, g_eglSurface, g_eglSurface, g_eglContext) != EGL_TRUE) EglFatal("eglMakeCurrent");

  if (initScene()) return 1;

  ReleaseEgl();
  return 0;
}

void ReleaseEgl(void) {
  eglMakeCurrent(g_eglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(g_eglDisplay, g_eglContext);
  eglDestroySurface(g_eglDisplay, g_eglSurface);
  eglTerminate(g_eglDisplay);
}
