// The OpenGL ES calls of the front, ES 1.x and 2.0 alike. Most go to Mesa unchanged;
// those that the texture-stream extension touches are written out below.
#include <cstring>

#include "front.h"
#include "mesa.h"

using gfx::mesa::G;

// Turns a call's parenthesised arguments into trace text only when the gl channel is on; otherwise
// they are never formatted.
#define GFX_TRACE_ARGS(args) (gfx::Tracing("gl") ? gfx::FormatArgs args : std::string())

// Defines one exported function per list entry: it makes the board entry and, when a fault refuses
// the call, returns Failed<ret>(), a value-initialised result (0, GL_FALSE or null) or nothing for
// void; otherwise it forwards the same arguments to Mesa.
#define GFX_DEFINE_PASS(ret, name, params, args)                            \
  extern "C" GL_APICALL ret GL_APIENTRY name params {                       \
    if (gfx::EnterGl(#name, GFX_TRACE_ARGS(args))) return gfx::Failed<ret>(); \
    return G().name args;                                                   \
  }
// The three lists cover every call that needs no front state; those in GFX_GL_OWN_LIST are defined
// by hand below.
GFX_GL_PASS_COMMON(GFX_DEFINE_PASS)
GFX_GL_PASS_ES2(GFX_DEFINE_PASS)
GFX_GL_PASS_ES1(GFX_DEFINE_PASS)
#undef GFX_DEFINE_PASS

#define GFX_ENTER(name, args) \
  if (gfx::EnterGl(#name, GFX_TRACE_ARGS(args)))

namespace {

// The fault's text is the log a refused compile reports; it ends in a line feed as
// Mesa's logs do.
constexpr char kRefusedCompileLog[] =
    "0:1(1): error: the shader compiler is unavailable (board fault on glCompileShader; 100% of tries fail)\n";

// The stream target's enum doubles as the enable cap that glEnable, glDisable and glIsEnabled keep
// per unit.
bool IsStreamCap(GLenum cap) { return cap == GL_TEXTURE_STREAM_QTX; }

}  // namespace

extern "C" {

GL_APICALL const GLubyte* GL_APIENTRY glGetString(GLenum name) {
  // A refused call returns null for any name.
  GFX_ENTER(glGetString, (name)) return nullptr;
  const GLubyte* real = G().glGetString(name);
  gfx::Context* c = gfx::Current();
  // Only the extension string changes, and only with a current context and a string from Mesa;
  // other names get Mesa's pointer as it is.
  if (name != GL_EXTENSIONS || !c || !real) return real;
  // Built once per context and kept in it, so the returned pointer stays valid while the context
  // lives; the advertised names are read only at this first call.
  if (!c->extensionsMade) {
    c->extensionsMade = true;
    c->extensions = reinterpret_cast<const char*>(real);
    gfx::ExtensionNames names = gfx::AdvertisedNames();
    auto add = [&](const char* ext) {
      // A space is added only when the string is not empty and does not already end in one: Mesa's
      // "A B" becomes "A B GL_QTX_texture_stream GL_QTX_texture_stream2" with both names on.
      if (!c->extensions.empty() && c->extensions.back() != ' ') c->extensions += ' ';
      c->extensions += ext;
    };
    if (names.stream) add("GL_QTX_texture_stream");
    if (names.stream2) add("GL_QTX_texture_stream2");
  }
  return reinterpret_cast<const GLubyte*>(c->extensions.c_str());
}

GL_APICALL GLenum GL_APIENTRY glGetError(void) {
  // Makes no board entry, so it is never refused; the context's pending error from a faulted call
  // comes first and is cleared on reading.
  gfx::Context* c = gfx::Current();
  if (c && c->pendingError != GL_NO_ERROR) {
    GLenum e = c->pendingError;
    c->pendingError = GL_NO_ERROR;
    G().glGetError();  // a faulted call made no real error, but keep Mesa's flag in step
    return e;
  }
  return G().glGetError();
}

GL_APICALL void GL_APIENTRY glGetIntegerv(GLenum pname, GLint* data) {
  GFX_ENTER(glGetIntegerv, (pname, data)) return;
  gfx::Context* c = gfx::Current();
  // Answered from the program's view, since Mesa's real GL_TEXTURE_2D binding may hold a stream
  // texture; other queries, and calls with no context, go to Mesa.
  if (c && data && pname == GL_TEXTURE_BINDING_2D) {
    *data = static_cast<GLint>(gfx::ActiveUnit(*c).bound2D);
    return;
  }
  G().glGetIntegerv(pname, data);
}

GL_APICALL void GL_APIENTRY glActiveTexture(GLenum texture) {
  GFX_ENTER(glActiveTexture, (texture)) return;
  // Mesa is told first, so an out-of-range unit still gets Mesa's error.
  G().glActiveTexture(texture);
  gfx::Context* c = gfx::Current();
  if (!c) return;
  GLint index = static_cast<GLint>(texture) - GL_TEXTURE0;
  // Only an index within the context's units is tracked: GL_TEXTURE3 makes unit 3 active and
  // unitsUsed at least 4, while an index beyond them leaves both as they were.
  if (index >= 0 && index < static_cast<GLint>(c->units.size())) {
    c->active = index;
    c->unitsUsed = std::max(c->unitsUsed, index + 1);
  }
}

GL_APICALL void GL_APIENTRY glBindTexture(GLenum target, GLuint texture) {
  GFX_ENTER(glBindTexture, (target, texture)) return;
  gfx::Context* c = gfx::Current();
  // Other targets, and any call with no current context, go to Mesa unchanged.
  if (!c || (target != GL_TEXTURE_2D && target != GL_TEXTURE_STREAM_QTX)) {
    G().glBindTexture(target, texture);
    return;
  }
  gfx::Unit& u = gfx::ActiveUnit(*c);
  (target == GL_TEXTURE_2D ? u.bound2D : u.boundStream) = texture;
  // Bound at once, so that a name is made (or refused) as GL does on its first bind.
  gfx::PrepareTarget(*c, target);
}

GL_APICALL void GL_APIENTRY glDeleteTextures(GLsizei n, const GLuint* textures) {
  GFX_ENTER(glDeleteTextures, (n, textures)) return;
  G().glDeleteTextures(n, textures);
  // Mesa deletes first; the front then drops what it holds for those names, and only for a
  // positive count and a non-null list.
  if (gfx::Context* c = gfx::Current(); c && n > 0 && textures) gfx::ForgetTextures(*c, n, textures);
}

GL_APICALL void GL_APIENTRY glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width,
                                         GLsizei height, GLint border, GLenum format, GLenum type,
                                         const void* pixels) {
  GFX_ENTER(glTexImage2D, (target, level, internalformat, width, height, border, format, type, pixels)) return;
  // The stream target becomes GL_TEXTURE_2D for Mesa, with the program's texture for that target
  // bound first; with no context the target goes through as given.
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

GL_APICALL void GL_APIENTRY glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width,
                                            GLsizei height, GLenum format, GLenum type, const void* pixels) {
  GFX_ENTER(glTexSubImage2D, (target, level, xoffset, yoffset, width, height, format, type, pixels)) return;
  // The same target handling as glTexImage2D, as in the parameter and mipmap calls below.
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

GL_APICALL void GL_APIENTRY glTexParameterf(GLenum target, GLenum pname, GLfloat param) {
  GFX_ENTER(glTexParameterf, (target, pname, param)) return;
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glTexParameterf(target, pname, param);
}

GL_APICALL void GL_APIENTRY glTexParameteri(GLenum target, GLenum pname, GLint param) {
  GFX_ENTER(glTexParameteri, (target, pname, param)) return;
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glTexParameteri(target, pname, param);
}

GL_APICALL void GL_APIENTRY glTexParameterfv(GLenum target, GLenum pname, const GLfloat* params) {
  GFX_ENTER(glTexParameterfv, (target, pname, params)) return;
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glTexParameterfv(target, pname, params);
}

GL_APICALL void GL_APIENTRY glTexParameteriv(GLenum target, GLenum pname, const GLint* params) {
  GFX_ENTER(glTexParameteriv, (target, pname, params)) return;
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glTexParameteriv(target, pname, params);
}

GL_APICALL void GL_APIENTRY glGenerateMipmap(GLenum target) {
  GFX_ENTER(glGenerateMipmap, (target)) return;
  if (gfx::Context* c = gfx::Current()) target = gfx::PrepareTarget(*c, target);
  G().glGenerateMipmap(target);
}

// Enables of the stream target, and in ES 1.x of GL_TEXTURE_2D, are the program's;
// Mesa's GL_TEXTURE_2D enable follows from both before each draw.
GL_APICALL void GL_APIENTRY glEnable(GLenum cap) {
  GFX_ENTER(glEnable, (cap)) return;
  gfx::Context* c = gfx::Current();
  // In ES 2.0 GL_TEXTURE_2D is not taken over and goes to Mesa, which answers it as Mesa does;
  // with no context every cap, the stream one too, goes to Mesa.
  if (c && IsStreamCap(cap)) {
    gfx::ActiveUnit(*c).enabledStream = true;
  } else if (c && c->version == 1 && cap == GL_TEXTURE_2D) {
    gfx::ActiveUnit(*c).enabled2D = true;
  } else {
    G().glEnable(cap);
  }
}

GL_APICALL void GL_APIENTRY glDisable(GLenum cap) {
  GFX_ENTER(glDisable, (cap)) return;
  gfx::Context* c = gfx::Current();
  if (c && IsStreamCap(cap)) {
    gfx::ActiveUnit(*c).enabledStream = false;
  } else if (c && c->version == 1 && cap == GL_TEXTURE_2D) {
    gfx::ActiveUnit(*c).enabled2D = false;
  } else {
    G().glDisable(cap);
  }
}

GL_APICALL GLboolean GL_APIENTRY glIsEnabled(GLenum cap) {
  GFX_ENTER(glIsEnabled, (cap)) return GL_FALSE;
  gfx::Context* c = gfx::Current();
  // Answers from the same per-unit flags that glEnable sets, for the active unit.
  if (c && IsStreamCap(cap)) return gfx::ActiveUnit(*c).enabledStream ? GL_TRUE : GL_FALSE;
  if (c && c->version == 1 && cap == GL_TEXTURE_2D) return gfx::ActiveUnit(*c).enabled2D ? GL_TRUE : GL_FALSE;
  return G().glIsEnabled(cap);
}

GL_APICALL void GL_APIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  GFX_ENTER(glDrawArrays, (mode, first, count)) return;
  // Bindings and stream uploads are brought up to date before every draw; a refused draw skips
  // both.
  if (gfx::Context* c = gfx::Current()) gfx::SyncUnits(*c);
  G().glDrawArrays(mode, first, count);
}

GL_APICALL void GL_APIENTRY glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
  GFX_ENTER(glDrawElements, (mode, count, type, indices)) return;
  if (gfx::Context* c = gfx::Current()) gfx::SyncUnits(*c);
  G().glDrawElements(mode, count, type, indices);
}

// Shaders that use the extension's names are rewritten for Mesa, line for line.
GL_APICALL void GL_APIENTRY glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string,
                                           const GLint* length) {
  GFX_ENTER(glShaderSource, (shader, count, string, length)) return;
  gfx::ExtensionNames names = gfx::AdvertisedNames();
  // The source goes to Mesa untouched when neither extension name is advertised, or when the
  // arguments are ones Mesa must reject itself.
  if ((!names.stream && !names.stream2) || count < 0 || (count > 0 && !string)) {
    G().glShaderSource(shader, count, string, length);
    return;
  }
  std::string source;
  for (GLsizei i = 0; i < count; ++i) {
    // Pieces are joined in order; a null piece is skipped, and a missing or negative length means
    // the piece ends at its NUL: ["a\n", "b"] gives "a\nb".
    if (!string[i]) continue;
    if (length && length[i] >= 0) source.append(string[i], static_cast<size_t>(length[i]));
    else source.append(string[i]);
  }
  std::string rewritten = gfx::RewriteStreamShader(source, names.stream2);
  const GLchar* text = rewritten.c_str();
  GLint size = static_cast<GLint>(rewritten.size());
  // Mesa gets the rewritten text as one piece with its length given.
  G().glShaderSource(shader, 1, &text, &size);
}

GL_APICALL void GL_APIENTRY glCompileShader(GLuint shader) {
  // The context is read before the entry check so that a refused compile can be recorded against
  // it.
  gfx::Context* c = gfx::Current();
  if (gfx::EnterGl("glCompileShader", GFX_TRACE_ARGS((shader)))) {
    // A refused compile reads like any failed one: status false and a log.
    if (c) c->refusedCompiles[shader] = kRefusedCompileLog;
    return;
  }
  // A compile that goes through drops any earlier refusal, so status and log queries reach Mesa
  // again.
  if (c) c->refusedCompiles.erase(shader);
  G().glCompileShader(shader);
}

GL_APICALL void GL_APIENTRY glGetShaderiv(GLuint shader, GLenum pname, GLint* params) {
  GFX_ENTER(glGetShaderiv, (shader, pname, params)) return;
  gfx::Context* c = gfx::Current();
  // Only the status and log length of a refused shader are answered here; every other query, and
  // any shader compiled since, goes to Mesa.
  if (c && params) {
    if (auto it = c->refusedCompiles.find(shader); it != c->refusedCompiles.end()) {
      if (pname == GL_COMPILE_STATUS) {
        *params = GL_FALSE;
        return;
      }
      if (pname == GL_INFO_LOG_LENGTH) {
        *params = static_cast<GLint>(it->second.size() + 1);
        return;
      }
    }
  }
  G().glGetShaderiv(shader, pname, params);
}

GL_APICALL void GL_APIENTRY glGetShaderInfoLog(GLuint shader, GLsizei bufSize, GLsizei* length, GLchar* infoLog) {
  GFX_ENTER(glGetShaderInfoLog, (shader, bufSize, length, infoLog)) return;
  gfx::Context* c = gfx::Current();
  if (c) {
    if (auto it = c->refusedCompiles.find(shader); it != c->refusedCompiles.end()) {
      GLsizei n = 0;
      if (infoLog && bufSize > 0) {
        // The log is cut to fit with its NUL: bufSize 10 copies 9 characters, writes the NUL at
        // infoLog[9] and reports length 9; with no buffer or a bufSize of 0 nothing is written and
        // the length is 0.
        n = static_cast<GLsizei>(std::min<size_t>(it->second.size(), static_cast<size_t>(bufSize - 1)));
        std::memcpy(infoLog, it->second.data(), static_cast<size_t>(n));
        infoLog[n] = '\0';
      }
      if (length) *length = n;
      return;
    }
  }
  // Shaders with no refused compile, and calls with no context, get Mesa's answer.
  G().glGetShaderInfoLog(shader, bufSize, length, infoLog);
}

}  // extern "C"
