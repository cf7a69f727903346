// The OpenGL ES calls the front offers, as two lists.
//
//   GFX_GL_PASS(ret, name, params, args)  handed to Mesa unchanged (after the board's
//                                         trace and fault check)
//   GFX_GL_OWN(name)                      written by hand in gl_front.cpp, because the
//                                         texture-stream extension changes what it does
//
// Both lists together are the calls the front takes from Mesa.
#pragma once

#include <GLES/gl.h>
#include <GLES2/gl2.h>

// Calls of both OpenGL ES 1.x and 2.0.
#define GFX_GL_PASS_COMMON(X)                                                                              \
  X(void, glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                        \
  X(void, glClear, (GLbitfield mask), (mask))                                                              \
  X(void, glGenTextures, (GLsizei n, GLuint * textures), (n, textures))                                    \
  X(GLboolean, glIsTexture, (GLuint texture), (texture))                                                   \
  X(void, glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                              \
  X(void, glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), (x, y, w, h))                               \
  X(void, glFlush, (), ())                                                                                 \
  X(void, glFinish, (), ())                                                                                \
  X(void, glGetFloatv, (GLenum pname, GLfloat * data), (pname, data))                                      \
  X(void, glGetBooleanv, (GLenum pname, GLboolean * data), (pname, data))                                  \
  X(void, glPixelStorei, (GLenum pname, GLint param), (pname, param))                                      \
  X(void, glReadPixels, (GLint x, GLint y, GLsizei w, GLsizei h, GLenum format, GLenum type, void* pixels), \
    (x, y, w, h, format, type, pixels))                                                                    \
  X(void, glBlendFunc, (GLenum sfactor, GLenum dfactor), (sfactor, dfactor))                               \
  X(void, glDepthFunc, (GLenum func), (func))                                                              \
  X(void, glDepthMask, (GLboolean flag), (flag))                                                           \
  X(void, glClearDepthf, (GLfloat d), (d))                                                                 \
  X(void, glColorMask, (GLboolean r, GLboolean g, GLboolean b, GLboolean a), (r, g, b, a))                 \
  X(void, glCullFace, (GLenum mode), (mode))                                                               \
  X(void, glFrontFace, (GLenum mode), (mode))                                                              \
  X(void, glLineWidth, (GLfloat width), (width))                                                           \
  X(void, glHint, (GLenum target, GLenum mode), (target, mode))                                            \
  X(void, glGenBuffers, (GLsizei n, GLuint * buffers), (n, buffers))                                       \
  X(void, glDeleteBuffers, (GLsizei n, const GLuint* buffers), (n, buffers))                               \
  X(void, glBindBuffer, (GLenum target, GLuint buffer), (target, buffer))                                  \
  X(void, glBufferData, (GLenum target, GLsizeiptr size, const void* data, GLenum usage),                  \
    (target, size, data, usage))

// Calls of OpenGL ES 2.0 only.
#define GFX_GL_PASS_ES2(X)                                                                                 \
  X(GLuint, glCreateShader, (GLenum type), (type))                                                         \
  X(void, glDeleteShader, (GLuint shader), (shader))                                                       \
  X(GLuint, glCreateProgram, (), ())                                                                       \
  X(void, glDeleteProgram, (GLuint program), (program))                                                    \
  X(void, glAttachShader, (GLuint program, GLuint shader), (program, shader))                              \
  X(void, glDetachShader, (GLuint program, GLuint shader), (program, shader))                              \
  X(void, glBindAttribLocation, (GLuint program, GLuint index, const GLchar* name), (program, index, name)) \
  X(void, glLinkProgram, (GLuint program), (program))                                                      \
  X(void, glValidateProgram, (GLuint program), (program))                                                  \
  X(void, glGetProgramiv, (GLuint program, GLenum pname, GLint * params), (program, pname, params))        \
  X(void, glGetProgramInfoLog, (GLuint program, GLsizei bufSize, GLsizei * length, GLchar * infoLog),      \
    (program, bufSize, length, infoLog))                                                                   \
  X(GLint, glGetUniformLocation, (GLuint program, const GLchar* name), (program, name))                     \
  X(GLint, glGetAttribLocation, (GLuint program, const GLchar* name), (program, name))                      \
  X(void, glUseProgram, (GLuint program), (program))                                                       \
  X(void, glUniform1i, (GLint location, GLint v0), (location, v0))                                         \
  X(void, glUniform1f, (GLint location, GLfloat v0), (location, v0))                                       \
  X(void, glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3),                   \
    (location, v0, v1, v2, v3))                                                                            \
  X(void, glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),  \
    (location, count, transpose, value))                                                                   \
  X(void, glEnableVertexAttribArray, (GLuint index), (index))                                              \
  X(void, glDisableVertexAttribArray, (GLuint index), (index))                                             \
  X(void, glVertexAttribPointer,                                                                           \
    (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),    \
    (index, size, type, normalized, stride, pointer))

// Calls of the OpenGL ES 1.x common profile only.
#define GFX_GL_PASS_ES1(X)                                                                                 \
  X(void, glShadeModel, (GLenum mode), (mode))                                                             \
  X(void, glEnableClientState, (GLenum array), (array))                                                    \
  X(void, glDisableClientState, (GLenum array), (array))                                                   \
  X(void, glClientActiveTexture, (GLenum texture), (texture))                                              \
  X(void, glVertexPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),                 \
    (size, type, stride, pointer))                                                                         \
  X(void, glTexCoordPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),               \
    (size, type, stride, pointer))                                                                         \
  X(void, glColorPointer, (GLint size, GLenum type, GLsizei stride, const void* pointer),                  \
    (size, type, stride, pointer))                                                                         \
  X(void, glColor4f, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))                           \
  X(void, glTexEnvf, (GLenum target, GLenum pname, GLfloat param), (target, pname, param))                 \
  X(void, glTexEnvi, (GLenum target, GLenum pname, GLint param), (target, pname, param))                   \
  X(void, glMatrixMode, (GLenum mode), (mode))                                                             \
  X(void, glLoadIdentity, (), ())                                                                          \
  X(void, glLoadMatrixf, (const GLfloat* m), (m))                                                          \
  X(void, glMultMatrixf, (const GLfloat* m), (m))                                                          \
  X(void, glPushMatrix, (), ())                                                                            \
  X(void, glPopMatrix, (), ())                                                                             \
  X(void, glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                          \
  X(void, glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z))                                      \
  X(void, glRotatef, (GLfloat angle, GLfloat x, GLfloat y, GLfloat z), (angle, x, y, z))                   \
  X(void, glOrthof, (GLfloat l, GLfloat r, GLfloat b, GLfloat t, GLfloat n, GLfloat f), (l, r, b, t, n, f))

// Calls the extension changes.
#define GFX_GL_OWN_LIST(X) \
  X(glGetString)           \
  X(glGetError)            \
  X(glGetIntegerv)         \
  X(glActiveTexture)       \
  X(glBindTexture)         \
  X(glDeleteTextures)      \
  X(glTexImage2D)          \
  X(glTexSubImage2D)       \
  X(glTexParameterf)       \
  X(glTexParameteri)       \
  X(glTexParameterfv)      \
  X(glTexParameteriv)      \
  X(glGenerateMipmap)      \
  X(glEnable)              \
  X(glDisable)             \
  X(glIsEnabled)           \
  X(glDrawArrays)          \
  X(glDrawElements)        \
  X(glShaderSource)        \
  X(glCompileShader)       \
  X(glGetShaderiv)         \
  X(glGetShaderInfoLog)
