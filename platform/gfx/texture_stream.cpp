// The texture-stream extension: the stream target on top of Mesa's GL_TEXTURE_2D, the
// capture buffers of stream device 0 as texture content, and the extension's calls.
//
// Mapping. Each unit keeps the program's two bindings (2D and stream) and, in ES 1.x, its
// two enables. Mesa sees one 2D binding per unit, chosen before each draw:
//   ES 1.x  the stream texture when the stream target is enabled (it wins over an enabled
//           GL_TEXTURE_2D), else the 2D texture, enabled as the program enabled it;
//   ES 2.0  the stream texture when a named one is bound to the stream target, else the
//           2D texture (a samplerStreamQTX is a sampler2D underneath).
// Calls on a target (image, parameters) briefly bind the texture that target names.
#include <algorithm>

#include "board/settings.h"
#include "board/stream_buffers.h"
#include "board/trace.h"
#include "front.h"
#include "mesa.h"

namespace gfx {
namespace {

using mesa::G;

GLuint StreamObject(Unit& u) {
  if (u.boundStream != 0) return u.boundStream;
  if (u.defaultStream == 0) G().glGenTextures(1, &u.defaultStream);
  return u.defaultStream;
}

// Binds `name` to Mesa's GL_TEXTURE_2D of unit `index` (the active unit stays active).
void BindReal(Context& c, int index, GLuint name) {
  Unit& u = c.units[static_cast<size_t>(index)];
  if (u.real2D == name) return;
  if (index != c.active) G().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(index));
  G().glBindTexture(GL_TEXTURE_2D, name);
  if (index != c.active) G().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(c.active));
  u.real2D = name;
}

// Uploads the buffer a stream texture shows when the driver has filled it since; the
// texture must be bound to Mesa's GL_TEXTURE_2D of the active unit.
void Refresh(StreamTie& tie) {
  board::stream::StreamDevice& dev = board::stream::Device0();
  if (tie.device != 0 || tie.buffer >= dev.buffers.size()) return;
  const board::stream::CaptureBuffer& b = dev.buffers[tie.buffer];
  if (b.fills == tie.uploadedFills) return;
  GLint alignment = 4;
  G().glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  G().glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  if (tie.width != dev.width || tie.height != dev.height) {
    G().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, dev.width, dev.height, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                     b.pixels.data());
    tie.width = dev.width;
    tie.height = dev.height;
  } else {
    G().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, dev.width, dev.height, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                        b.pixels.data());
  }
  G().glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  tie.uploadedFills = b.fills;
}

}  // namespace

ExtensionNames AdvertisedNames() {
  std::string v = board::settings::Get("gfx.extension");
  return ExtensionNames{v == "stream" || v == "both", v == "stream2" || v == "both"};
}

Unit& ActiveUnit(Context& c) { return c.units[static_cast<size_t>(c.active)]; }

GLuint StreamObjectForBind(Context& c) { return StreamObject(ActiveUnit(c)); }

GLenum PrepareTarget(Context& c, GLenum target) {
  Unit& u = ActiveUnit(c);
  if (target == GL_TEXTURE_2D) {
    BindReal(c, c.active, u.bound2D);
  } else if (target == GL_TEXTURE_STREAM_QTX) {
    BindReal(c, c.active, StreamObject(u));
    return GL_TEXTURE_2D;
  }
  return target;
}

void SyncUnits(Context& c) {
  for (int i = 0; i < c.unitsUsed; ++i) {
    Unit& u = c.units[static_cast<size_t>(i)];
    bool stream = c.version == 1 ? u.enabledStream : u.boundStream != 0;
    GLuint name = stream ? StreamObject(u) : u.bound2D;
    BindReal(c, i, name);
    if (stream) {
      if (auto it = c.ties.find(name); it != c.ties.end()) {
        if (i != c.active) G().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        Refresh(it->second);
        if (i != c.active) G().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(c.active));
      }
    }
    if (c.version == 1) {
      bool enable = stream || u.enabled2D;
      if (enable != u.realEnabled) {
        if (i != c.active) G().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(i));
        enable ? G().glEnable(GL_TEXTURE_2D) : G().glDisable(GL_TEXTURE_2D);
        if (i != c.active) G().glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(c.active));
        u.realEnabled = enable;
      }
    }
  }
}

// Deleted names fall back to 0 wherever they were bound, as in GL.
void ForgetTextures(Context& c, GLsizei n, const GLuint* names) {
  for (GLsizei k = 0; k < n; ++k) {
    GLuint name = names[k];
    if (name == 0) continue;
    for (Unit& u : c.units) {
      if (u.bound2D == name) u.bound2D = 0;
      if (u.boundStream == name) u.boundStream = 0;
      if (u.real2D == name) u.real2D = 0;
    }
    c.ties.erase(name);
  }
}

}  // namespace gfx

namespace {

// The extension's calls set GL errors of their own; a faulted call reports its fault's.
void SetError(gfx::Context* c, GLenum error) {
  if (c && c->pendingError == GL_NO_ERROR) c->pendingError = error;
}

}  // namespace

extern "C" {

void GL_APIENTRY glTexBindStreamQTX(GLint device, GLint bufferIndex) {
  if (gfx::EnterGl("glTexBindStreamQTX", gfx::Tracing("gl") ? gfx::FormatArgs(device, bufferIndex) : "")) return;
  gfx::Context* c = gfx::Current();
  if (!c) return;
  const auto& dev = board::stream::Device0();
  if (device != 0 || bufferIndex < 0 || static_cast<size_t>(bufferIndex) >= dev.buffers.size()) {
    SetError(c, GL_INVALID_VALUE);
    return;
  }
  GLuint name = gfx::StreamObjectForBind(*c);
  gfx::StreamTie& tie = c->ties[name];
  if (tie.device != device || tie.buffer != static_cast<uint32_t>(bufferIndex)) {
    tie.device = device;
    tie.buffer = static_cast<uint32_t>(bufferIndex);
    tie.uploadedFills = UINT64_MAX;
  }
}

void GL_APIENTRY glGetTexStreamDeviceAttributeivQTX(GLint device, GLenum pname, GLint* params) {
  if (gfx::EnterGl("glGetTexStreamDeviceAttributeivQTX",
                   gfx::Tracing("gl") ? gfx::FormatArgs(device, pname, params) : ""))
    return;
  gfx::Context* c = gfx::Current();
  if (!params) {
    SetError(c, GL_INVALID_VALUE);
    return;
  }
  if (device != 0) {
    SetError(c, GL_INVALID_VALUE);
    return;
  }
  const auto& dev = board::stream::Device0();
  switch (pname) {
    case GL_STREAM_NUM_BUFFERS_QTX: *params = static_cast<GLint>(dev.buffers.size()); break;
    case GL_STREAM_WIDTH_QTX: *params = dev.width; break;
    case GL_STREAM_HEIGHT_QTX: *params = dev.height; break;
    case GL_STREAM_FORMAT_QTX: *params = GL_RGB565; break;
    default: SetError(c, GL_INVALID_ENUM); break;
  }
}

const GLubyte* GL_APIENTRY glGetTexStreamDeviceNameQTX(GLint device) {
  if (gfx::EnterGl("glGetTexStreamDeviceNameQTX", gfx::Tracing("gl") ? gfx::FormatArgs(device) : "")) return nullptr;
  if (device != 0) {
    SetError(gfx::Current(), GL_INVALID_VALUE);
    return nullptr;
  }
  return reinterpret_cast<const GLubyte*>(board::stream::Device0().name.c_str());
}

}  // extern "C"
