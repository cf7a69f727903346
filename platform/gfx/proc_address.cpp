// eglGetProcAddress of the graphics core: the front's own entry points by name, the
// texture-stream calls among them while the extension is offered, and null for any
// other name (Mesa's would hand out a stub for anything that starts with "gl").
#include <cstring>
#include <map>
#include <string>

#include "front.h"
#include "gl_calls.h"

namespace gfx {
namespace {

using Proc = __eglMustCastToProperFunctionPointerType;

// The table is built once, on the first lookup. Every GL list entry maps to the front's own
// ::name, not Mesa's, so callers always land in the front. Keys are exact names, so lookup is
// case-sensitive.
const std::map<std::string, Proc>& EntryPoints() {
  static const std::map<std::string, Proc> table = [] {
    std::map<std::string, Proc> t;
#define GFX_ADD_PASS(ret, name, params, args) t[#name] = reinterpret_cast<Proc>(&::name);
#define GFX_ADD_OWN(name) t[#name] = reinterpret_cast<Proc>(&::name);
    GFX_GL_PASS_COMMON(GFX_ADD_PASS)
    GFX_GL_PASS_ES2(GFX_ADD_PASS)
    GFX_GL_PASS_ES1(GFX_ADD_PASS)
    GFX_GL_OWN_LIST(GFX_ADD_OWN)
    GFX_ADD_OWN(eglGetDisplay)
    GFX_ADD_OWN(eglInitialize)
    GFX_ADD_OWN(eglTerminate)
    GFX_ADD_OWN(eglGetError)
    GFX_ADD_OWN(eglQueryString)
    GFX_ADD_OWN(eglGetConfigs)
    GFX_ADD_OWN(eglChooseConfig)
    GFX_ADD_OWN(eglGetConfigAttrib)
    GFX_ADD_OWN(eglCreateWindowSurface)
    GFX_ADD_OWN(eglCreatePbufferSurface)
    GFX_ADD_OWN(eglCreatePixmapSurface)
    GFX_ADD_OWN(eglDestroySurface)
    GFX_ADD_OWN(eglQuerySurface)
    GFX_ADD_OWN(eglSurfaceAttrib)
    GFX_ADD_OWN(eglBindAPI)
    GFX_ADD_OWN(eglQueryAPI)
    GFX_ADD_OWN(eglCreateContext)
    GFX_ADD_OWN(eglDestroyContext)
    GFX_ADD_OWN(eglMakeCurrent)
    GFX_ADD_OWN(eglGetCurrentContext)
    GFX_ADD_OWN(eglGetCurrentSurface)
    GFX_ADD_OWN(eglGetCurrentDisplay)
    GFX_ADD_OWN(eglQueryContext)
    GFX_ADD_OWN(eglSwapInterval)
    GFX_ADD_OWN(eglSwapBuffers)
    GFX_ADD_OWN(eglWaitGL)
    GFX_ADD_OWN(eglWaitClient)
    GFX_ADD_OWN(eglWaitNative)
    GFX_ADD_OWN(eglReleaseThread)
#undef GFX_ADD_PASS
#undef GFX_ADD_OWN
    return t;
  }();
  return table;
}

Proc StreamEntryPoint(const char* name) {
  // The three stream calls are kept out of EntryPoints so the caller can decide per call, from the
  // current setting, whether to hand them out.
  if (!std::strcmp(name, "glTexBindStreamQTX")) return reinterpret_cast<Proc>(&glTexBindStreamQTX);
  if (!std::strcmp(name, "glGetTexStreamDeviceAttributeivQTX"))
    return reinterpret_cast<Proc>(&glGetTexStreamDeviceAttributeivQTX);
  if (!std::strcmp(name, "glGetTexStreamDeviceNameQTX")) return reinterpret_cast<Proc>(&glGetTexStreamDeviceNameQTX);
  return nullptr;
}

}  // namespace
}  // namespace gfx

extern "C" EGLAPI __eglMustCastToProperFunctionPointerType EGLAPIENTRY eglGetProcAddress(const char* procname) {
  EGLint code;
  // The name is quoted in the trace only when egl tracing is on; a null name traces as an empty
  // string. A faulted call returns null before any lookup.
  if (gfx::EnterEgl("eglGetProcAddress", gfx::Tracing("egl") ? std::string("\"") + (procname ? procname : "") + "\"" : "",
                    &code))
    return nullptr;  // a faulted look-up finds nothing
  // The null check comes after EnterEgl, so a null name still passes through the fault check.
  if (!procname) return nullptr;
  if (gfx::Proc p = gfx::StreamEntryPoint(procname)) {
    gfx::ExtensionNames names = gfx::AdvertisedNames();
    // With gfx.extension set to "stream2", names.stream2 is true and the pointer is returned. With
    // the setting unset or "none", both flags are false and even the known stream names give null.
    return names.stream || names.stream2 ? p : nullptr;
  }
  auto it = gfx::EntryPoints().find(procname);
  // Names in neither table give null.
  return it == gfx::EntryPoints().end() ? nullptr : it->second;
}
