// EGL of the graphics core in front of Mesa's, headless on the surfaceless platform.
//
// What differs from Mesa: eglGetDisplay takes a window's device context; window surfaces
// are pbuffers whose frames go to the window's place on the board's screen at each swap,
// paced at 60 frames a second of board time; configurations matching the screen's format
// come first; eglGetProcAddress gives the front's own entry points (the texture-stream
// calls among them) and null for any other name. Every call can be made to fail by a
// board fault, with the EGL error the fault names.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "board/clock.h"
#include "board/screen.h"
#include "board/trace.h"
#include "gdi/dc.h"
#include "front.h"
#include "mesa.h"
#include "window_surface.h"

namespace gfx {
namespace {

using mesa::E;

// Texture units each context keeps in its Unit list; eglCreateContext sizes every new context's
// units to this count.
constexpr int kUnits = 8;
// Largest side, in pixels, of a window surface; eglCreateWindowSurface also falls back to it where
// Mesa gives no usable pbuffer limit.
constexpr int64_t kMaxSurfaceSide = 4096;

// Front state for the board's one thread: window surfaces keyed by the pbuffer Mesa made for them,
// contexts owned here and keyed by Mesa's handle, swap intervals per display, and the current
// context and draw surface that eglMakeCurrent sets.
struct FrontState {
  std::map<EGLSurface, WindowSurface> windows;
  std::map<EGLContext, std::unique_ptr<Context>> contexts;
  std::map<EGLDisplay, int> swapIntervals;
  // Points into contexts; eglTerminate and eglDestroyContext keep the entry it points at, so it
  // stays valid while it is current.
  Context* current = nullptr;
  EGLSurface currentDraw = EGL_NO_SURFACE;
  EGLint pendingError = EGL_SUCCESS;  // set by the front itself; read by eglGetError
};

FrontState& State() {
  // Made once and never destroyed, so EGL or GL calls made while the program's statics are torn
  // down still find the state.
  static FrontState& s = *new FrontState;
  return s;
}

const char* EglErrorName(EGLint code) {
  static const char* const kNames[] = {
      "EGL_SUCCESS",         "EGL_NOT_INITIALIZED",     "EGL_BAD_ACCESS",        "EGL_BAD_ALLOC",
      "EGL_BAD_ATTRIBUTE",   "EGL_BAD_CONFIG",          "EGL_BAD_CONTEXT",       "EGL_BAD_CURRENT_SURFACE",
      "EGL_BAD_DISPLAY",     "EGL_BAD_MATCH",           "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW",
      "EGL_BAD_PARAMETER",   "EGL_BAD_SURFACE",         "EGL_CONTEXT_LOST"};
  // EGL's error codes run consecutively from EGL_SUCCESS to EGL_CONTEXT_LOST in the table's order,
  // so the offset is the index: EGL_BAD_ALLOC, three after EGL_SUCCESS, gives kNames[3].
  if (code >= EGL_SUCCESS && code <= EGL_CONTEXT_LOST) return kNames[code - EGL_SUCCESS];
  return "unknown";
}

// The front's own failure: the error eglGetError reports next.
template <typename T>
T Fail(EGLint code, T result) {
  // Set after EnterEgl has cleared it for this call, so eglGetError returns this code ahead of
  // Mesa's own error.
  State().pendingError = code;
  board::trace::Log("egl", "  -> %s", EglErrorName(code));
  return result;
}

// How well a configuration matches the screen: the device's EGL offers the screen's own
// format first (reading back a deeper one costs much more every frame).
int ScreenRank(EGLDisplay dpy, EGLConfig config) {
  EGLint r = 0, g = 0, b = 0, a = 0;
  E().GetConfigAttrib(dpy, config, EGL_RED_SIZE, &r);
  E().GetConfigAttrib(dpy, config, EGL_GREEN_SIZE, &g);
  E().GetConfigAttrib(dpy, config, EGL_BLUE_SIZE, &b);
  E().GetConfigAttrib(dpy, config, EGL_ALPHA_SIZE, &a);
  // Only exact sizes count: an 8-8-8 configuration with no alpha is neither, so it ranks 2 on
  // either screen.
  bool is565 = r == 5 && g == 6 && b == 5 && a == 0;
  bool is8888 = r == 8 && g == 8 && b == 8 && a == 8;
  // Lower ranks come first. On an RGB565 screen a 565 configuration ranks 0, an 8888 one 1 and any
  // other 2; on any other screen 8888 and 565 swap places.
  if (board::TheScreen().Format() == board::PixelFormat::RGB565) return is565 ? 0 : is8888 ? 1 : 2;
  return is8888 ? 0 : is565 ? 1 : 2;
}

void OrderForScreen(EGLDisplay dpy, std::vector<EGLConfig>* configs) {
  std::vector<std::pair<int, EGLConfig>> ranked;
  for (EGLConfig c : *configs) ranked.push_back({ScreenRank(dpy, c), c});
  // The stable sort keeps Mesa's own order among equal ranks: Mesa's [8888 A, 565 B, 8888 C] on an
  // RGB565 screen becomes [B, A, C].
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  // Written back in place; ranked holds exactly one entry per configuration, so the vector's size
  // is unchanged.
  for (size_t i = 0; i < ranked.size(); ++i) (*configs)[i] = ranked[i].second;
}

// Fills the caller's array as eglGetConfigs and eglChooseConfig return it, from a list already
// ordered for the screen.
EGLBoolean HandOut(const std::vector<EGLConfig>& all, EGLConfig* configs, EGLint size, EGLint* count) {
  if (!count) return Fail(EGL_BAD_PARAMETER, EGL_FALSE);
  // With no array the caller only asks how many there are, whatever the size argument says.
  if (!configs) {
    *count = static_cast<EGLint>(all.size());
    return EGL_TRUE;
  }
  // A negative size counts as zero, and no more are copied than exist: 5 configurations and size 3
  // give the first 3 and a count of 3; size 8 gives all 5.
  EGLint n = std::min<EGLint>(std::max<EGLint>(size, 0), static_cast<EGLint>(all.size()));
  std::copy(all.begin(), all.begin() + n, configs);
  *count = n;
  return EGL_TRUE;
}

}  // namespace

Context* Current() { return State().current; }

bool Tracing(board::trace::Channel channel) { return board::trace::Enabled(channel); }

bool EnterGl(Call call, const std::string& args) {
  uint32_t code;
  if (!board::Enter(Calls(), call.Index(), &code, "gl", args)) return false;
  // Like GL's own error flag, the first error sticks: a later fault does not overwrite one that
  // glGetError has not yet read.
  if (Context* c = Current(); c && c->pendingError == GL_NO_ERROR) c->pendingError = code;
  return true;
}

bool EnterEgl(Call call, const std::string& args, EGLint* code) {
  // Cleared on entry to every checked EGL call, so the front's error describes only the latest
  // one; calls that skip this check, eglGetError among them, leave it as it is.
  State().pendingError = EGL_SUCCESS;
  uint32_t c;
  if (!board::Enter(Calls(), call.Index(), &c, "egl", args)) return false;
  *code = static_cast<EGLint>(c);
  // A refused swap takes its frame's time like any other: a frame loop whose swaps all
  // fail must still see board time go by.
  if (call == Call("eglSwapBuffers")) {
    // The record of the current draw surface is paced; when that surface is no window surface,
    // PaceFailedSwap gets null.
    auto it = State().windows.find(State().currentDraw);
    PaceFailedSwap(it != State().windows.end() ? &it->second : nullptr);
  }
  return true;
}

}  // namespace gfx

using gfx::E;
using gfx::Fail;
using gfx::State;

// Starts each checked EGL entry point: the arguments become trace text only when the egl channel
// is on, and a fault makes the function return its failure value with the fault's code set for
// eglGetError. The do/while lets it stand as one statement.
#define GFX_EGL_ENTER(name, args, failure)                                                       \
  do {                                                                                          \
    EGLint faultCode_;                                                                          \
    if (gfx::EnterEgl(#name, gfx::Tracing("egl") ? gfx::FormatArgs args : std::string(), &faultCode_)) \
      return Fail(faultCode_, failure);                                                         \
  } while (0)

extern "C" {

EGLAPI EGLDisplay EGLAPIENTRY eglGetDisplay(EGLNativeDisplayType display_id) {
  GFX_EGL_ENTER(eglGetDisplay, (display_id), EGL_NO_DISPLAY);
  // The device context of a board window, or EGL_DEFAULT_DISPLAY: one display either way.
  if (display_id != EGL_DEFAULT_DISPLAY && !gdi::IsDC(display_id)) return EGL_NO_DISPLAY;
  // Both accepted inputs give the same surfaceless Mesa display; any other value returns
  // EGL_NO_DISPLAY without setting an error.
  return E().GetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

EGLAPI EGLBoolean EGLAPIENTRY eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor) {
  GFX_EGL_ENTER(eglInitialize, (dpy, major, minor), EGL_FALSE);
  EGLBoolean ok = E().Initialize(dpy, major, minor);
  if (ok) gfx::mesa::KeepDriversLoaded();
  return ok;
}

EGLAPI EGLBoolean EGLAPIENTRY eglTerminate(EGLDisplay dpy) {
  GFX_EGL_ENTER(eglTerminate, (dpy), EGL_FALSE);
  EGLBoolean ok = E().Terminate(dpy);
  // Contexts of the terminated display leave the front's table only after Mesa succeeds; the
  // current one stays, since Current() still points at it.
  if (ok) {
    auto& s = State();
    for (auto it = s.contexts.begin(); it != s.contexts.end();) {
      if (it->second->display == dpy && it->second.get() != s.current) it = s.contexts.erase(it);
      else ++it;
    }
  }
  return ok;
}

// Makes no board entry, so it is never traced or faulted. The front's own error wins and is
// cleared on reading; only when there is none is Mesa's error read, so after a faulted call Mesa's
// flag is left untouched.
EGLAPI EGLint EGLAPIENTRY eglGetError(void) {
  auto& s = State();
  if (s.pendingError != EGL_SUCCESS) {
    EGLint e = s.pendingError;
    s.pendingError = EGL_SUCCESS;
    return e;
  }
  return E().GetError();
}

EGLAPI const char* EGLAPIENTRY eglQueryString(EGLDisplay dpy, EGLint name) {
  GFX_EGL_ENTER(eglQueryString, (dpy, name), nullptr);
  return E().QueryString(dpy, name);
}

EGLAPI EGLBoolean EGLAPIENTRY eglGetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint config_size,
                                            EGLint* num_config) {
  GFX_EGL_ENTER(eglGetConfigs, (dpy, configs, config_size, num_config), EGL_FALSE);
  EGLint n = 0;
  // Two passes: the first asks Mesa only for the count, the second fills a list of that size.
  if (!E().GetConfigs(dpy, nullptr, 0, &n)) return EGL_FALSE;
  std::vector<EGLConfig> all(static_cast<size_t>(n));
  if (n > 0 && !E().GetConfigs(dpy, all.data(), n, &n)) return EGL_FALSE;
  // The second pass may report fewer than the first; the list is cut to what was written.
  all.resize(static_cast<size_t>(n));
  gfx::OrderForScreen(dpy, &all);
  // Ordering comes before HandOut, so a short array gets the configurations best suited to the
  // screen.
  return gfx::HandOut(all, configs, config_size, num_config);
}

EGLAPI EGLBoolean EGLAPIENTRY eglChooseConfig(EGLDisplay dpy, const EGLint* attrib_list, EGLConfig* configs,
                                              EGLint config_size, EGLint* num_config) {
  GFX_EGL_ENTER(eglChooseConfig, (dpy, attrib_list, configs, config_size, num_config), EGL_FALSE);
  // Window surfaces are pbuffers underneath: ask Mesa for pbuffer-capable configurations
  // where the program asks for window ones (the default).
  std::vector<EGLint> attribs;
  bool surfaceType = false;
  for (const EGLint* a = attrib_list; a && a[0] != EGL_NONE; a += 2) {
    EGLint key = a[0], value = a[1];
    // Example: EGL_WINDOW_BIT alone becomes EGL_PBUFFER_BIT, and EGL_WINDOW_BIT | EGL_PBUFFER_BIT
    // also becomes EGL_PBUFFER_BIT. An EGL_DONT_CARE value is copied unchanged and leaves
    // surfaceType false, so the pbuffer requirement is still appended after it.
    if (key == EGL_SURFACE_TYPE && value != EGL_DONT_CARE) {
      surfaceType = true;
      if (value & EGL_WINDOW_BIT) value = (value & ~EGL_WINDOW_BIT) | EGL_PBUFFER_BIT;
    }
    attribs.push_back(key);
    attribs.push_back(value);
  }
  if (!surfaceType) attribs.insert(attribs.end(), {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT});
  attribs.push_back(EGL_NONE);
  EGLint n = 0;
  // The same count-then-fill passes as eglGetConfigs, with the rewritten attribute list both
  // times.
  if (!E().ChooseConfig(dpy, attribs.data(), nullptr, 0, &n)) return EGL_FALSE;
  std::vector<EGLConfig> all(static_cast<size_t>(n));
  if (n > 0 && !E().ChooseConfig(dpy, attribs.data(), all.data(), n, &n)) return EGL_FALSE;
  all.resize(static_cast<size_t>(n));
  gfx::OrderForScreen(dpy, &all);
  return gfx::HandOut(all, configs, config_size, num_config);
}

EGLAPI EGLBoolean EGLAPIENTRY eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint* value) {
  GFX_EGL_ENTER(eglGetConfigAttrib, (dpy, config, attribute, value), EGL_FALSE);
  EGLBoolean ok = E().GetConfigAttrib(dpy, config, attribute, value);
  // The reverse of eglChooseConfig's rewrite: any pbuffer-capable configuration also claims window
  // support, so a program checking for EGL_WINDOW_BIT accepts the configurations it was given.
  if (ok && value && attribute == EGL_SURFACE_TYPE && (*value & EGL_PBUFFER_BIT)) *value |= EGL_WINDOW_BIT;
  return ok;
}

EGLAPI EGLSurface EGLAPIENTRY eglCreateWindowSurface(EGLDisplay dpy, EGLConfig config, EGLNativeWindowType win,
                                                     const EGLint* attrib_list) {
  GFX_EGL_ENTER(eglCreateWindowSurface, (dpy, config, win, attrib_list), EGL_NO_SURFACE);
  RECT client{};
  // Checked before any size is read; a null, destroyed or unreadable window fails as a bad native
  // window.
  if (!win || !IsWindow(win) || !GetClientRect(win, &client)) return Fail(EGL_BAD_NATIVE_WINDOW, EGL_NO_SURFACE);
  // The board's graphics core renders nothing larger than kMaxSurfaceSide a side (nor
  // larger than Mesa takes for the configuration): a bigger window gets no surface.
  int64_t width = std::max<int64_t>(int64_t{client.right} - client.left, 1);
  int64_t height = std::max<int64_t>(int64_t{client.bottom} - client.top, 1);
  // Mesa's limits for the configuration start at the board's limit and are replaced by it when
  // unreadable or not positive.
  EGLint mesaW = gfx::kMaxSurfaceSide, mesaH = gfx::kMaxSurfaceSide;
  if (!E().GetConfigAttrib(dpy, config, EGL_MAX_PBUFFER_WIDTH, &mesaW) ||
      !E().GetConfigAttrib(dpy, config, EGL_MAX_PBUFFER_HEIGHT, &mesaH))
    mesaW = mesaH = gfx::kMaxSurfaceSide;  // a bad configuration fails below as Mesa fails it
  if (mesaW <= 0) mesaW = gfx::kMaxSurfaceSide;
  if (mesaH <= 0) mesaH = gfx::kMaxSurfaceSide;
  // The lower of the two limits applies per side: with Mesa allowing 8192, a 5000 x 300 window
  // fails with EGL_BAD_ALLOC, while 4096 x 4096 passes.
  if (width > std::min<int64_t>(gfx::kMaxSurfaceSide, mesaW) || height > std::min<int64_t>(gfx::kMaxSurfaceSide, mesaH))
    return Fail(EGL_BAD_ALLOC, EGL_NO_SURFACE);
  gfx::WindowSurface ws;
  ws.hwnd = win;
  ws.width = static_cast<int>(width);
  ws.height = static_cast<int>(height);
  // The pbuffer is made at the window's client size as it is at this call.
  const EGLint size[] = {EGL_WIDTH, ws.width, EGL_HEIGHT, ws.height, EGL_NONE};
  (void)attrib_list;  // render-buffer and colour-space choices do not apply to the board's screen
  EGLSurface surface = E().CreatePbufferSurface(dpy, config, size);
  // Mesa's failure is returned with Mesa's error, and the window is not recorded.
  if (surface == EGL_NO_SURFACE) return EGL_NO_SURFACE;
  // Recorded under the pbuffer's handle, which eglSwapBuffers and eglDestroySurface look up.
  State().windows[surface] = ws;
  board::trace::Log("egl", "  -> window surface %dx%d", ws.width, ws.height);
  return surface;
}

EGLAPI EGLSurface EGLAPIENTRY eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig config, const EGLint* attrib_list) {
  GFX_EGL_ENTER(eglCreatePbufferSurface, (dpy, config, attrib_list), EGL_NO_SURFACE);
  return E().CreatePbufferSurface(dpy, config, attrib_list);
}

EGLAPI EGLSurface EGLAPIENTRY eglCreatePixmapSurface(EGLDisplay dpy, EGLConfig config, EGLNativePixmapType pixmap,
                                                     const EGLint* attrib_list) {
  GFX_EGL_ENTER(eglCreatePixmapSurface, (dpy, config, pixmap, attrib_list), EGL_NO_SURFACE);
  // Every call that passes the entry check fails this way.
  return Fail(EGL_BAD_NATIVE_PIXMAP, EGL_NO_SURFACE);  // the board's graphics core renders to windows and pbuffers
}

EGLAPI EGLBoolean EGLAPIENTRY eglDestroySurface(EGLDisplay dpy, EGLSurface surface) {
  GFX_EGL_ENTER(eglDestroySurface, (dpy, surface), EGL_FALSE);
  EGLBoolean ok = E().DestroySurface(dpy, surface);
  // The window record goes only when Mesa destroyed the surface; a pbuffer from
  // eglCreatePbufferSurface has no record, and erase does nothing.
  if (ok) State().windows.erase(surface);
  return ok;
}

EGLAPI EGLBoolean EGLAPIENTRY eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint* value) {
  GFX_EGL_ENTER(eglQuerySurface, (dpy, surface, attribute, value), EGL_FALSE);
  return E().QuerySurface(dpy, surface, attribute, value);
}

EGLAPI EGLBoolean EGLAPIENTRY eglSurfaceAttrib(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint value) {
  GFX_EGL_ENTER(eglSurfaceAttrib, (dpy, surface, attribute, value), EGL_FALSE);
  return E().SurfaceAttrib(dpy, surface, attribute, value);
}

EGLAPI EGLBoolean EGLAPIENTRY eglBindAPI(EGLenum api) {
  GFX_EGL_ENTER(eglBindAPI, (api), EGL_FALSE);
  return E().BindAPI(api);
}

// Makes no board entry: never traced or faulted.
EGLAPI EGLenum EGLAPIENTRY eglQueryAPI(void) { return E().QueryAPI(); }

EGLAPI EGLContext EGLAPIENTRY eglCreateContext(EGLDisplay dpy, EGLConfig config, EGLContext share_context,
                                               const EGLint* attrib_list) {
  GFX_EGL_ENTER(eglCreateContext, (dpy, config, share_context, attrib_list), EGL_NO_CONTEXT);
  EGLContext handle = E().CreateContext(dpy, config, share_context, attrib_list);
  if (handle == EGL_NO_CONTEXT) return EGL_NO_CONTEXT;
  auto c = std::make_unique<gfx::Context>();
  c->display = dpy;
  c->handle = handle;
  // The last EGL_CONTEXT_CLIENT_VERSION in the list wins; without one the context keeps version 1,
  // which turns on the ES 1.x handling of GL_TEXTURE_2D enables.
  for (const EGLint* a = attrib_list; a && a[0] != EGL_NONE; a += 2)
    if (a[0] == EGL_CONTEXT_CLIENT_VERSION) c->version = a[1];
  c->units.resize(gfx::kUnits);
  // The front owns the Context; Mesa's handle is the key that eglMakeCurrent and eglDestroyContext
  // look up.
  State().contexts[handle] = std::move(c);
  return handle;
}

EGLAPI EGLBoolean EGLAPIENTRY eglDestroyContext(EGLDisplay dpy, EGLContext ctx) {
  GFX_EGL_ENTER(eglDestroyContext, (dpy, ctx), EGL_FALSE);
  EGLBoolean ok = E().DestroyContext(dpy, ctx);
  auto& s = State();
  if (ok) {
    auto it = s.contexts.find(ctx);
    // The current context is kept even after Mesa destroys it, so Current() never points at freed
    // memory.
    if (it != s.contexts.end() && it->second.get() != s.current) s.contexts.erase(it);
  }
  return ok;
}

EGLAPI EGLBoolean EGLAPIENTRY eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx) {
  GFX_EGL_ENTER(eglMakeCurrent, (dpy, draw, read, ctx), EGL_FALSE);
  // The front's record changes only when Mesa accepts the change.
  if (!E().MakeCurrent(dpy, draw, read, ctx)) return EGL_FALSE;
  auto& s = State();
  auto it = s.contexts.find(ctx);
  // A handle the front does not know, EGL_NO_CONTEXT among them, leaves no current context, and
  // then no current draw surface either.
  s.current = it == s.contexts.end() ? nullptr : it->second.get();
  s.currentDraw = s.current ? draw : EGL_NO_SURFACE;
  return EGL_TRUE;
}

EGLAPI EGLContext EGLAPIENTRY eglGetCurrentContext(void) {
  return State().current ? State().current->handle : EGL_NO_CONTEXT;
}

EGLAPI EGLSurface EGLAPIENTRY eglGetCurrentSurface(EGLint readdraw) {
  (void)readdraw;
  // Both EGL_DRAW and EGL_READ get the draw surface given to eglMakeCurrent.
  return State().currentDraw;
}

EGLAPI EGLDisplay EGLAPIENTRY eglGetCurrentDisplay(void) {
  return State().current ? State().current->display : EGL_NO_DISPLAY;
}

EGLAPI EGLBoolean EGLAPIENTRY eglQueryContext(EGLDisplay dpy, EGLContext ctx, EGLint attribute, EGLint* value) {
  GFX_EGL_ENTER(eglQueryContext, (dpy, ctx, attribute, value), EGL_FALSE);
  return E().QueryContext(dpy, ctx, attribute, value);
}

EGLAPI EGLBoolean EGLAPIENTRY eglSwapInterval(EGLDisplay dpy, EGLint interval) {
  GFX_EGL_ENTER(eglSwapInterval, (dpy, interval), EGL_FALSE);
  // Kept by the front for pacing only and not passed to Mesa; a negative interval is stored as 0,
  // and a display never set paces at 1 in eglSwapBuffers.
  State().swapIntervals[dpy] = std::max(interval, 0);
  return EGL_TRUE;
}

EGLAPI EGLBoolean EGLAPIENTRY eglSwapBuffers(EGLDisplay dpy, EGLSurface surface) {
  GFX_EGL_ENTER(eglSwapBuffers, (dpy, surface), EGL_FALSE);
  auto& s = State();
  auto it = s.windows.find(surface);
  // The frame is presented before Mesa's swap, and only from a window surface that is the current
  // draw surface of a current context.
  if (it != s.windows.end() && s.current && s.currentDraw == surface) gfx::PresentToScreen(*s.current, it->second);
  EGLBoolean swapped = E().SwapBuffers(dpy, surface);
  // A failed swap is paced like a faulted one, a good swap of a window surface waits its display's
  // interval, and a good swap of a plain pbuffer is not paced.
  if (!swapped) {
    gfx::PaceFailedSwap(it != s.windows.end() ? &it->second : nullptr);
  } else if (it != s.windows.end()) {
    auto interval = s.swapIntervals.find(dpy);
    gfx::PaceFrame(it->second, interval == s.swapIntervals.end() ? 1 : interval->second);
  }
  return swapped;
}

// eglWaitGL, eglWaitClient and eglReleaseThread make no board entry and go to Mesa as they are.
EGLAPI EGLBoolean EGLAPIENTRY eglWaitGL(void) { return E().WaitGL(); }
EGLAPI EGLBoolean EGLAPIENTRY eglWaitClient(void) { return E().WaitClient(); }
EGLAPI EGLBoolean EGLAPIENTRY eglWaitNative(EGLint engine) {
  (void)engine;
  return EGL_TRUE;  // the board's native rendering (GDI) is always finished
}
EGLAPI EGLBoolean EGLAPIENTRY eglReleaseThread(void) { return E().ReleaseThread(); }

}  // extern "C"
