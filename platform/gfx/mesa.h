// Mesa's EGL and OpenGL ES, reached at run time. The front defines the EGL and GL entry
// points itself, so Mesa's libraries are opened with dlopen and never linked: nothing of
// theirs can shadow the front's names, and the front calls through these tables.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "gl_calls.h"

namespace gfx::mesa {

struct Egl {
  PFNEGLGETPLATFORMDISPLAYPROC GetPlatformDisplay;
  PFNEGLINITIALIZEPROC Initialize;
  PFNEGLTERMINATEPROC Terminate;
  PFNEGLGETERRORPROC GetError;
  PFNEGLQUERYSTRINGPROC QueryString;
  PFNEGLGETCONFIGSPROC GetConfigs;
  PFNEGLCHOOSECONFIGPROC ChooseConfig;
  PFNEGLGETCONFIGATTRIBPROC GetConfigAttrib;
  PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface;
  PFNEGLDESTROYSURFACEPROC DestroySurface;
  PFNEGLQUERYSURFACEPROC QuerySurface;
  PFNEGLSURFACEATTRIBPROC SurfaceAttrib;
  PFNEGLBINDAPIPROC BindAPI;
  PFNEGLQUERYAPIPROC QueryAPI;
  PFNEGLCREATECONTEXTPROC CreateContext;
  PFNEGLDESTROYCONTEXTPROC DestroyContext;
  PFNEGLMAKECURRENTPROC MakeCurrent;
  PFNEGLQUERYCONTEXTPROC QueryContext;
  PFNEGLSWAPBUFFERSPROC SwapBuffers;
  PFNEGLWAITGLPROC WaitGL;
  PFNEGLWAITCLIENTPROC WaitClient;
  PFNEGLRELEASETHREADPROC ReleaseThread;
  PFNEGLGETPROCADDRESSPROC GetProcAddress;
};

struct Gl {
#define GFX_MESA_PASS_FIELD(ret, name, params, args) decltype(&::name) name;
#define GFX_MESA_OWN_FIELD(name) decltype(&::name) name;
  GFX_GL_PASS_COMMON(GFX_MESA_PASS_FIELD)
  GFX_GL_PASS_ES2(GFX_MESA_PASS_FIELD)
  GFX_GL_PASS_ES1(GFX_MESA_PASS_FIELD)
  GFX_GL_OWN_LIST(GFX_MESA_OWN_FIELD)
#undef GFX_MESA_PASS_FIELD
#undef GFX_MESA_OWN_FIELD
};

// Opened on first use. A machine without Mesa ends the run with a diagnostic.
const Egl& E();
const Gl& G();

// Marks every library loaded so far, Mesa's driver among them, never to be unloaded.
void KeepDriversLoaded();

}  // namespace gfx::mesa
