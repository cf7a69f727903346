// The texture-stream extension as both renderers find it: its name in the extension
// string, its three entry points, and the figures of stream device 0.
#include <stdio.h>
#include <string.h>

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2qtx.h>

#include "stream_scene.h"

PFNGLTEXBINDSTREAMQTXPROC g_pfnTexBindStream = NULL;
PFNGLGETTEXSTREAMDEVICEATTRIBUTEIVQTXPROC g_pfnGetTexStreamDeviceAttributeiv = NULL;
PFNGLGETTEXSTREAMDEVICENAMEQTXPROC g_pfnGetTexStreamDeviceName = NULL;

int g_numBuffers = 0;
int g_streamWidth = 0;
int g_streamHeight = 0;
int g_streamFormat = 0;

int LoadStreamExtension(const char* extensions, const char* name, const unsigned char** deviceName) {
  if (extensions == NULL || strstr(extensions, name) == NULL) return 0;

  g_pfnTexBindStream = (PFNGLTEXBINDSTREAMQTXPROC)eglGetProcAddress("glTexBindStreamQTX");
  g_pfnGetTexStreamDeviceAttributeiv =
      (PFNGLGETTEXSTREAMDEVICEATTRIBUTEIVQTXPROC)eglGetProcAddress("glGetTexStreamDeviceAttributeivQTX");
  g_pfnGetTexStreamDeviceName = (PFNGLGETTEXSTREAMDEVICENAMEQTXPROC)eglGetProcAddress("glGetTexStreamDeviceNameQTX");
  if (g_pfnTexBindStream == NULL || g_pfnGetTexStreamDeviceAttributeiv == NULL || g_pfnGetTexStreamDeviceName == NULL)
    return 0;

  *deviceName = g_pfnGetTexStreamDeviceName(0);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_NUM_BUFFERS_QTX, &g_numBuffers);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_WIDTH_QTX, &g_streamWidth);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_HEIGHT_QTX, &g_streamHeight);
  g_pfnGetTexStreamDeviceAttributeiv(0, GL_STREAM_FORMAT_QTX, &g_streamFormat);
  return 1;
}

void PrintStreamDevice(const unsigned char* deviceName) {
  printf("\nStream Device %s: numBuffers = %d, width = %d, height = %d, format = %x\n",
         deviceName ? (const char*)deviceName : "(null)", g_numBuffers, g_streamWidth, g_streamHeight,
         g_streamFormat);
}
