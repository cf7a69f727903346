// What the EGL and GL halves of the front share: the state it keeps per context, and
// the trace and fault check every entry point makes first.
#pragma once

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2qtx.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calls.h"

namespace gfx {

// One texture unit as the program sees it. Mesa has only GL_TEXTURE_2D, so the stream
// target's textures are 2D textures underneath, and before each draw the unit's real 2D
// binding is set to whichever of the two the unit samples (see SyncUnits).
struct Unit {
  GLuint bound2D = 0;        // the program's GL_TEXTURE_2D binding
  GLuint boundStream = 0;    // the program's GL_TEXTURE_STREAM_QTX binding (0: default object)
  GLuint defaultStream = 0;  // Mesa's name for this unit's default stream object, made on first use
  bool enabled2D = false;    // ES 1.x enables
  bool enabledStream = false;
  GLuint real2D = 0;         // what Mesa has bound to GL_TEXTURE_2D on this unit
  bool realEnabled = false;  // ES 1.x: whether Mesa's GL_TEXTURE_2D is enabled on this unit
};

// A texture that shows a capture buffer of a stream device.
struct StreamTie {
  int device = 0;
  uint32_t buffer = 0;
  uint64_t uploadedFills = UINT64_MAX;  // the buffer's fill count at the last upload
  int width = 0, height = 0;            // the storage made for it, 0 before the first upload
};

struct Context {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext handle = EGL_NO_CONTEXT;
  int version = 1;  // EGL_CONTEXT_CLIENT_VERSION
  std::vector<Unit> units;
  int active = 0;
  int unitsUsed = 1;  // units below this have been touched; only they are synchronised
  std::map<GLuint, StreamTie> ties;
  std::string extensions;
  bool extensionsMade = false;
  GLenum pendingError = GL_NO_ERROR;                // a faulted GL call's error, for glGetError
  std::map<GLuint, std::string> refusedCompiles;    // shaders whose compile a fault refused
  GLint readFormat = 0, readType = 0;               // the window surface's native readback layout
};

// The context current on the board's one thread, or null.
Context* Current();

// Which texture-stream names the extension string carries (`set gfx.extension`).
struct ExtensionNames {
  bool stream = true;
  bool stream2 = true;
};
ExtensionNames AdvertisedNames();

// The texture-stream extension's entry points and its part of the GL state
// (texture_stream.cpp).
extern "C" {
void GL_APIENTRY glTexBindStreamQTX(GLint device, GLint bufferIndex);
void GL_APIENTRY glGetTexStreamDeviceAttributeivQTX(GLint device, GLenum pname, GLint* params);
const GLubyte* GL_APIENTRY glGetTexStreamDeviceNameQTX(GLint device);
}
Unit& ActiveUnit(Context& c);
// The texture bound to the stream target of the active unit (its default object for 0).
GLuint StreamObjectForBind(Context& c);
// Makes Mesa's GL_TEXTURE_2D binding of the active unit the texture that `target` names
// for the program, and gives the target to hand to Mesa (GL_TEXTURE_2D for both).
GLenum PrepareTarget(Context& c, GLenum target);
// Before a draw: every touched unit gets the texture it samples bound (and, in ES 1.x,
// enabled), and stream textures whose buffer was filled since are uploaded.
void SyncUnits(Context& c);
void ForgetTextures(Context& c, GLsizei n, const GLuint* names);

// Shading-language names of the extension turned into what Mesa compiles, line numbers
// kept (shader_rewrite.cpp).
std::string RewriteStreamShader(const std::string& source, bool defineStream2);

// Every entry point: runs the board's due events, traces the call, and counts it against
// the faults. True when a fault makes it fail.
bool EnterGl(Call call, const std::string& args);
bool EnterEgl(Call call, const std::string& args, EGLint* code);

// Arguments for the trace, formatted only when the channel is on.
bool Tracing(board::trace::Channel channel);
inline void AppendArg(std::ostringstream& s, const char* v) { s << (v ? "\"...\"" : "null"); }
inline void AppendArg(std::ostringstream& s, float v) { s << v; }
template <typename T>
void AppendArg(std::ostringstream& s, T v) {
  if constexpr (std::is_pointer_v<T>) s << static_cast<const void*>(v);
  else if constexpr (std::is_unsigned_v<T> && sizeof(T) >= 4) s << "0x" << std::hex << v << std::dec;
  else s << +v;
}
template <typename... A>
std::string FormatArgs(A... args) {
  std::ostringstream s;
  int i = 0;
  ((s << (i++ ? ", " : ""), AppendArg(s, args)), ...);
  return s.str();
}

template <typename T>
T Failed() {
  return T{};
}
template <>
inline void Failed<void>() {}

}  // namespace gfx
