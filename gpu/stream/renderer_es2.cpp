// brookmere's renderer, OpenGL ES 2.0: a quad showing a capture buffer of stream device
// 0 through the texture-stream extension, and the built-in picture on a smaller quad at
// the upper right of it. One stream texture per capture buffer, made at set-up, so that
// showing a buffer is a single bind.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2qtx.h>

#include "matrix.h"
#include "stream_scene.h"


GLuint* g_streamTextures = NULL;
GLuint g_programs[2];
GLint g_mvpLocations[2];

float g_projection[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float g_model[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
float g_mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

static const char kVertexShader[] =
    "varying mediump vec2 texcoord; \t attribute vec4 position; \t attribute vec2 inputtexcoord; \t "
    "uniform mat4 mvp; \t \t void main(void) \t { \t\ttexcoord = inputtexcoord; \t\tgl_Position = mvp * position; \t }";

static const char kStreamFragmentShader[] =
    "#ifdef GL_QTX_texture_stream2\n \t #extension GL_QTX_texture_stream2 : enable \n \t #endif \n \t \t  "
    "varying mediump vec2 texcoord; \t uniform samplerStreamQTX streamtexture; \t \t void main(void) \t "
    "{\t\t\tgl_FragColor = textureStreamQTX(streamtexture, texcoord); \t }";

static const char kPictureFragmentShader[] =
    "varying mediump vec2 texcoord; \t uniform sampler2D basetexture; \t \t void main(void) \t "
    "{\t\t\tgl_FragColor = texture2D(basetexture, texcoord); \t }";

#define INFO_LOG_SIZE 1024

// A log the driver could not give reads as empty, never as whatever the buffer held.
static int ReportShaderFailure(GLuint shader) {
  char log[INFO_LOG_SIZE] = "";
  printf("Error: Failed to compile GLSL shader\n");
  glGetShaderInfoLog(shader, INFO_LOG_SIZE, NULL, log);
  log[INFO_LOG_SIZE - 1] = '\0';
  fputs(log, stdout);
  return 0;
}

static int ReportProgramFailure(GLuint program, const char* line) {
  char log[INFO_LOG_SIZE] = "";
  fputs(line, stdout);
  glGetProgramInfoLog(program, INFO_LOG_SIZE, NULL, log);
  log[INFO_LOG_SIZE - 1] = '\0';
  fputs(log, stdout);
  return 0;
}

int InitSceneES2(void) {
  GLuint baseTexture;
  GLuint shaders[3];
  const char* sources[3] = {kVertexShader, kStreamFragmentShader, kPictureFragmentShader};
  GLint status = GL_FALSE;
  int i;

  glClearColor(0.5f, 0.0f, 0.0f, 0.0f);

  glGenTextures(1, &baseTexture);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, baseTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, g_baseImage);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9728.0f);

  const GLubyte* deviceName = NULL;
  if (!LoadStreamExtension((const char*)glGetString(GL_EXTENSIONS), "GL_QTX_texture_stream2", &deviceName)) return 0;

  // A count the extension cannot have meant leaves no room to name textures in.
  if (g_numBuffers < 0) return 0;
  g_streamTextures = (GLuint*)malloc(sizeof(GLuint) * (g_numBuffers > 0 ? g_numBuffers : 1));
  if (g_streamTextures == NULL) return 0;
  glGenTextures(g_numBuffers, g_streamTextures);

  glActiveTexture(GL_TEXTURE1);
  for (i = 0; i < g_numBuffers; ++i) {
    glBindTexture(GL_TEXTURE_STREAM_QTX, g_streamTextures[i]);
    glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MIN_FILTER, 9728.0f);
    glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MAG_FILTER, 9728.0f);
    g_pfnTexBindStream(0, i);
  }

  PrintStreamDevice(deviceName);

  shaders[0] = glCreateShader(GL_VERTEX_SHADER);
  shaders[1] = glCreateShader(GL_FRAGMENT_SHADER);
  shaders[2] = glCreateShader(GL_FRAGMENT_SHADER);
  g_programs[0] = glCreateProgram();
  g_programs[1] = glCreateProgram();

  for (i = 0; i < 3; ++i) {
    GLint length = (GLint)strlen(sources[i]);
    glShaderSource(shaders[i], 1, &sources[i], &length);
    glCompileShader(shaders[i]);
    status = GL_FALSE;  // a query that fails leaves it unset: count that as a failure
    glGetShaderiv(shaders[i], GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) return ReportShaderFailure(shaders[i]);
  }

  glAttachShader(g_programs[0], shaders[0]);
  glAttachShader(g_programs[0], shaders[1]);
  glAttachShader(g_programs[1], shaders[0]);
  glAttachShader(g_programs[1], shaders[2]);

  for (i = 0; i < 2; ++i) {
    glBindAttribLocation(g_programs[i], 0, "position");
    glBindAttribLocation(g_programs[i], 1, "inputtexcoord");
    glLinkProgram(g_programs[i]);
    status = GL_FALSE;
    glGetProgramiv(g_programs[i], GL_LINK_STATUS, &status);
    if (status != 1) return ReportProgramFailure(g_programs[i], "Error: Failed to link GLSL program\n");
    glValidateProgram(g_programs[i]);
    status = GL_FALSE;
    glGetProgramiv(g_programs[i], GL_VALIDATE_STATUS, &status);
    if (status != 1) return ReportProgramFailure(g_programs[i], "Error: Failed to validate GLSL program\n");
    g_mvpLocations[i] = glGetUniformLocation(g_programs[i], "mvp");
    if (i == 0) {
      GLint location = glGetUniformLocation(g_programs[0], "streamtexture");
      glUseProgram(g_programs[0]);
      glUniform1i(location, 1);
    } else {
      GLint location = glGetUniformLocation(g_programs[1], "basetexture");
      glUseProgram(g_programs[1]);
      glUniform1i(location, 0);
    }
  }

  GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    printf("GL ERROR = %x", (unsigned)error);
    return 0;
  }

  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, g_quadPositions);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, g_quadTexCoords);
  return 1;
}

int InitEgl(void) {
  static const EGLint kConfigAttribs[] = {EGL_BUFFER_SIZE, EGL_DONT_CARE,      EGL_RED_SIZE,        5,
                                          EGL_GREEN_SIZE,  6,                  EGL_BLUE_SIZE,       5,
                                          EGL_DEPTH_SIZE,  8,                  EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                          EGL_NONE};
  static const EGLint kContextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};

  return BindEgl(kConfigAttribs, kContextAttribs, InitSceneES2);
}

void DrawFrameES2(int index) {
  glClear(GL_COLOR_BUFFER_BIT);
  glBindTexture(GL_TEXTURE_STREAM_QTX, g_streamTextures[index]);

  MatIdentity(g_model);
  MatScale(g_model, 1.8f, 1.8f, 1.0f);
  MatMultiply(g_mvp, g_model, g_projection);
  glUseProgram(g_programs[0]);
  glUniformMatrix4fv(g_mvpLocations[0], 1, GL_FALSE, g_mvp);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  glUseProgram(g_programs[1]);
  MatIdentity(g_model);
  MatTranslate(g_model, 0.5f, 0.5f, 0.0f);
  MatScale(g_model, 0.5f, 0.5f, 1.0f);
  MatMultiply(g_mvp, g_model, g_projection);
  glUniformMatrix4fv(g_mvpLocations[1], 1, GL_FALSE, g_mvp);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  eglSwapBuffers(g_eglDisplay, g_eglSurface);
}

void ShutdownEgl(void) {
  free(g_streamTextures);
  g_streamTextures = NULL;
  ReleaseEgl();
}
