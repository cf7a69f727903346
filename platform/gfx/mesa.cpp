/*
 * Opens Mesa's libEGL at run time and builds two lookup tables from it: EGL entry points come from
 * dlsym, and GL entry points come from Mesa's own eglGetProcAddress. Each table is a
 * function-local static, built on its first call. G() reads E(), so the EGL table always exists
 * before any GL name is resolved. If the library or any listed name is missing, the run ends with
 * code 2 and a message naming it. RTLD_LOCAL keeps Mesa's symbols out of the global namespace, so
 * they cannot clash with the front's names of the same spelling.
 */
#include "mesa.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include "board/session.h"

namespace gfx::mesa {
namespace {

// The static makes the lambda run once. dlerror() is read right after the failed dlopen, while its
// message still describes that failure.
void* Library() {
  static void* lib = [] {
    void* h = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!h) board::EndRun(2, std::string("gfx: cannot open Mesa's libEGL.so.1: ") + dlerror());
    return h;
  }();
  return lib;
}

template <typename T>
void Resolve(T* slot, const char* name) {
  *slot = reinterpret_cast<T>(dlsym(Library(), name));
  // dlsym returns null for an unknown name, so any absent name stops startup here rather than at
  // its first call.
  if (!*slot) board::EndRun(2, std::string("gfx: Mesa's libEGL has no ") + name);
}

Egl Load() {
  Egl e{};
  Resolve(&e.GetPlatformDisplay, "eglGetPlatformDisplay");
  Resolve(&e.Initialize, "eglInitialize");
  Resolve(&e.Terminate, "eglTerminate");
  Resolve(&e.GetError, "eglGetError");
  Resolve(&e.QueryString, "eglQueryString");
  Resolve(&e.GetConfigs, "eglGetConfigs");
  Resolve(&e.ChooseConfig, "eglChooseConfig");
  Resolve(&e.GetConfigAttrib, "eglGetConfigAttrib");
  Resolve(&e.CreatePbufferSurface, "eglCreatePbufferSurface");
  Resolve(&e.DestroySurface, "eglDestroySurface");
  Resolve(&e.QuerySurface, "eglQuerySurface");
  Resolve(&e.SurfaceAttrib, "eglSurfaceAttrib");
  Resolve(&e.BindAPI, "eglBindAPI");
  Resolve(&e.QueryAPI, "eglQueryAPI");
  Resolve(&e.CreateContext, "eglCreateContext");
  Resolve(&e.DestroyContext, "eglDestroyContext");
  Resolve(&e.MakeCurrent, "eglMakeCurrent");
  Resolve(&e.QueryContext, "eglQueryContext");
  Resolve(&e.SwapBuffers, "eglSwapBuffers");
  Resolve(&e.WaitGL, "eglWaitGL");
  Resolve(&e.WaitClient, "eglWaitClient");
  Resolve(&e.ReleaseThread, "eglReleaseThread");
  Resolve(&e.GetProcAddress, "eglGetProcAddress");
  return e;
}

// GL calls come through Mesa's eglGetProcAddress, which gives dispatch entries that
// serve whichever context (ES 1.x or 2.0) is current.
template <typename T>
void ResolveGl(const Egl& e, T* slot, const char* name) {
  *slot = reinterpret_cast<T>(e.GetProcAddress(name));
  if (!*slot) board::EndRun(2, std::string("gfx: Mesa has no ") + name);
}

Gl LoadGl() {
  const Egl& e = E();
  Gl g{};
// Each list entry expands to a ResolveGl call with its own name as a string. A name added to any
// of the four lists must therefore exist in Mesa, or startup ends.
#define GFX_RESOLVE_PASS(ret, name, params, args) ResolveGl(e, &g.name, #name);
#define GFX_RESOLVE_OWN(name) ResolveGl(e, &g.name, #name);
  GFX_GL_PASS_COMMON(GFX_RESOLVE_PASS)
  GFX_GL_PASS_ES2(GFX_RESOLVE_PASS)
  GFX_GL_PASS_ES1(GFX_RESOLVE_PASS)
  GFX_GL_OWN_LIST(GFX_RESOLVE_OWN)
#undef GFX_RESOLVE_PASS
#undef GFX_RESOLVE_OWN
  return g;
}

}  // namespace

const Egl& E() {
  static const Egl e = Load();
  return e;
}

void KeepDriversLoaded() {
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* out) {
        // Entries with an empty name, such as the main program's own entry, are skipped.
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(out)->push_back(info->dlpi_name);
        return 0;
      },
      &names);
  // RTLD_NOLOAD loads nothing new. It only adds a reference and sets RTLD_NODELETE on each object
  // already present. The returned handles are dropped. Names are gathered first and opened only
  // after the walk has finished.
  for (const std::string& name : names) dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

const Gl& G() {
  static const Gl g = LoadGl();
  return g;
}

}  // namespace gfx::mesa
