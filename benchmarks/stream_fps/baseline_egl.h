// The EGL set-up both frame-rate baselines share: Mesa's surfaceless display, the
// configuration the board offers a stream exerciser first (RGB565 without alpha, with a
// depth buffer), a pbuffer of the window's size and a context of the API's version, current.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

struct BaselineSurface {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLSurface surface = EGL_NO_SURFACE;
  EGLContext context = EGL_NO_CONTEXT;
  EGLint depth = 0;
};

// renderable is EGL_OPENGL_ES2_BIT or EGL_OPENGL_ES_BIT, version 2 or 1. False on any failure.
inline bool OpenBaselineSurface(int width, int height, EGLint renderable, EGLint version, BaselineSurface* out) {
  EGLDisplay d = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (!eglInitialize(d, nullptr, nullptr)) return false;
  const EGLint attribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE,   5, EGL_GREEN_SIZE,      6,
                            EGL_BLUE_SIZE,    5,               EGL_DEPTH_SIZE, 8, EGL_RENDERABLE_TYPE, renderable,
                            EGL_NONE};
  EGLint n = 0;
  if (!eglChooseConfig(d, attribs, nullptr, 0, &n) || n < 1) return false;
  std::vector<EGLConfig> configs(n);
  if (!eglChooseConfig(d, attribs, configs.data(), n, &n)) return false;
  EGLConfig config = nullptr;
  for (EGLConfig candidate : configs) {
    EGLint r = 0, g = 0, b = 0, a = 0;
    eglGetConfigAttrib(d, candidate, EGL_RED_SIZE, &r);
    eglGetConfigAttrib(d, candidate, EGL_GREEN_SIZE, &g);
    eglGetConfigAttrib(d, candidate, EGL_BLUE_SIZE, &b);
    eglGetConfigAttrib(d, candidate, EGL_ALPHA_SIZE, &a);
    if (r == 5 && g == 6 && b == 5 && a == 0) {
      config = candidate;
      break;
    }
  }
  if (!config) {
    std::fprintf(stderr, "baseline: no RGB565 configuration with a depth buffer\n");
    return false;
  }
  eglGetConfigAttrib(d, config, EGL_DEPTH_SIZE, &out->depth);
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  EGLSurface s = eglCreatePbufferSurface(d, config, size);
  const EGLint ctx[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
  EGLContext c = eglCreateContext(d, config, EGL_NO_CONTEXT, ctx);
  if (!eglMakeCurrent(d, s, s, c)) return false;
  out->display = d;
  out->surface = s;
  out->context = c;
  return true;
}

// A frame read back from GL is bottom row first: the screen's rows top first.
inline void CopyFlipped(const std::vector<uint8_t>& readback, int width, int height, std::vector<uint8_t>* screen) {
  for (int y = 0; y < height; ++y)
    std::memcpy(&(*screen)[static_cast<size_t>(y) * width * 2], &readback[static_cast<size_t>(height - 1 - y) * width * 2],
                static_cast<size_t>(width) * 2);
}

// Checks that the last frame reached the screen (the last upload at the centre, the clear
// colour around it), prints the frame rate and ends EGL. The program's exit code.
inline int ReportBaseline(const BaselineSurface& surface, const std::vector<uint8_t>& screen, int width, int height,
                          int streamWidth, int streamHeight, uint16_t lastUpload, int frames,
                          std::chrono::steady_clock::time_point start) {
  auto at = [&](int x, int y) {
    uint16_t v;
    std::memcpy(&v, &screen[(static_cast<size_t>(y) * width + x) * 2], 2);
    return v;
  };
  if (at(width / 2, height / 2) != lastUpload || at(0, 0) == lastUpload) {
    std::fprintf(stderr, "baseline: the screen shows no frame (corner 0x%04x, centre 0x%04x)\n", at(0, 0),
                 at(width / 2, height / 2));
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("baseline: %d frames in %.3f s = %.1f fps (%dx%d, capture %dx%d, depth %d)\n", frames, seconds,
              frames / seconds, width, height, streamWidth, streamHeight, surface.depth);
  eglTerminate(surface.display);
  return 0;
}
