// brookhaven's renderer, OpenGL ES 1.x common profile: the same scene as brookmere's
// without shaders. The fixed-function modelview matrix places the quads, GL_REPLACE shows
// the texels as they are, and the buffer to show is bound to the stream target's default
// texture every frame. The picture lives in GL_TEXTURE_2D's default texture.
#include <stdio.h>
#include <string.h>

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES/glqtx.h>

#include "stream_scene.h"


int InitSceneES1(void) {
  glClearColor(0.0f, 0.5f, 0.0f, 0.0f);
  glShadeModel(GL_SMOOTH);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, g_quadPositions);
  glTexCoordPointer(2, GL_FLOAT, 0, g_quadTexCoords);
  glColor4f(1.0f, 0.0f, 1.0f, 0.0f);

  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, g_baseImage);
  glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, 7681.0f);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, 9728.0f);

  // "GL_QTX_texture_stream" also matches an implementation that lists only the "2" form.
  const GLubyte* deviceName = NULL;
  if (!LoadStreamExtension((const char*)glGetString(GL_EXTENSIONS), "GL_QTX_texture_stream", &deviceName)) return 0;

  glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MIN_FILTER, 9728.0f);
  glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MAG_FILTER, 9728.0f);

  PrintStreamDevice(deviceName);
  return 1;
}

int InitEgl(void) {
  static const EGLint kConfigAttribs[] = {EGL_BUFFER_SIZE, EGL_DONT_CARE, EGL_RED_SIZE,   5, EGL_GREEN_SIZE, 6,
                                          EGL_BLUE_SIZE,   5,             EGL_DEPTH_SIZE, 8, EGL_NONE};

  return BindEgl(kConfigAttribs, NULL, InitSceneES1);
}

void DrawFrameES1(int index) {
  glClear(GL_COLOR_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScalef(1.8f, 1.8f, 1.0f);

  // From the second frame on GL_TEXTURE_2D is still enabled: the enabled stream target
  // is what unit 0 samples then.
  g_pfnTexBindStream(0, index);
  glEnable(GL_TEXTURE_STREAM_QTX);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  glLoadIdentity();
  glTranslatef(0.5f, 0.5f, 0.0f);
  glScalef(0.5f, 0.5f, 1.0f);
  glDisable(GL_TEXTURE_STREAM_QTX);
  glEnable(GL_TEXTURE_2D);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

  eglSwapBuffers(g_eglDisplay, g_eglSurface);
}

void ShutdownEgl(void) {
  ReleaseEgl();
}
