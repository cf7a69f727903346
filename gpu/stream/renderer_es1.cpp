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


PFNGLTEXBINDSTREAMQTXPROC g_pfnTexBindStream = NULL;
PFNGLGETTEXSTREAMDEVICEATTRIBUTEIVQTXPROC g_pfnGetTexStreamDeviceAttributeiv = NULL;
PFNGLGETTEXSTREAMDEVICENAMEQTXPROC g_pfnGetTexStreamDeviceName = NULL;

int g_numBuffers = 0;
int g_streamWidth = 0;
int g_streamHeight = 0;
int g_streamFormat = 0;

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
  const char* extensions = (const char*)glGetString(GL_EXTENSIONS);
  if (extensions == NULL || strstr(extensions, "GL_QTX_texture_stream") == NULL) return 0;

  g_pfnTexBindStream = (PFNGLTEXBINDSTREAMQTXPROC)eglGetProcAddress("glTexBindStreamQTX");
  g_pfnGetTexStreamDeviceAttributeiv =
      (PFNGLGETTEXSTREAMDEVICEATTRIBUTEIVQTXPROC)eglGetProcAddress("glGetTexStreamDeviceAttributeivQTX");
  g_pfnGetTexStreamDeviceName = (PFNGLGETTEXSTREAMDEVICENAMEQTXPROC)eglGetProcAddress("glGetTexStreamDeviceNameQTX");
  if (g_pfnTexBindStream == NULL || g_pfnGetTexStreamDeviceAttributeiv == NULL || g_pfnGetTexStreamDeviceName == NULL)
    return 0;

  const GLubyte* deviceName = g_pfnGetTexStreamDeviceName(0);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_NUM_BUFFERS_QTX, &g_numBuffers);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_WIDTH_QTX, &g_streamWidth);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_HEIGHT_QTX, &g_streamHeight);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_FORMAT_QTX, &g_streamFormat);

  glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MIN_FILTER, 9728.0f);
  glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MAG_FILTER, 9728.0f);

  printf("\nStream Device %s: numBuffers = %d, width = %d, height = %d, format = %x\n",
         deviceName ? (const char*)deviceName : "(null)", g_numBuffers, g_streamWidth, g_streamHeight,
         g_streamFormat);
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
