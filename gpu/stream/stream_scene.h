// What the stream-device client and its renderer share in brookmere (ES 2.0) and
// brookhaven (ES 1.x): the test window, the renderer's three operations, the buffer
// count the renderer reads from the texture-stream extension, and the scene's data.
#pragma once

#include <windows.h>

#include <EGL/egl.h>

// The test window's device context and the window, set by TestMain before InitEgl.
extern HDC g_hdc;
extern HWND g_hWnd;
// The texture-stream extension's entry points, fetched at run time (the types are in the
// extension's GL header), and stream device 0's figures as the extension reports them.
// Include after the GL headers to see the entry point.
#ifdef GL_QTX_texture_stream
extern PFNGLTEXBINDSTREAMQTXPROC g_pfnTexBindStream;
#endif
extern int g_numBuffers;
extern int g_streamWidth, g_streamHeight, g_streamFormat;

// Finds `name` in the extension string, fetches the three entry points and reads stream
// device 0's name and figures. Returns 0 when the extension or an entry point is missing.
int LoadStreamExtension(const char* extensions, const char* name, const unsigned char** deviceName);
// The line that tells what the stream device is.
void PrintStreamDevice(const unsigned char* deviceName);

// The renderer. InitEgl returns 1 when EGL and the scene are ready, 0 when the scene
// could not be set up (EGL is then released again); an EGL failure ends the program.
int InitEgl(void);
void DrawFrameES2(int index);
void DrawFrameES1(int index);
void ShutdownEgl(void);

// EGL bound to the test window, shared by the renderer's operations.
extern EGLDisplay g_eglDisplay;
extern EGLSurface g_eglSurface;
extern EGLContext g_eglContext;

// Binds EGL to the test window with the renderer's configuration and context
// attributes, makes the context current and builds the scene with initScene. Returns 1
// when all is ready; when the scene cannot be built EGL is released again and 0 is
// returned. A failed EGL call ends the program (EglFatal).
int BindEgl(const EGLint* configAttribs, const EGLint* contextAttribs, int (*initScene)(void));
// Releases the context, the surface and the display; harmless when nothing is bound.
void ReleaseEgl(void);

// Reports a failed EGL call on standard error and ends the program with exit code 1.
void EglFatal(const char* call);
extern const char* const EGL_ERROR_NAMES[14];

// The quad as a four-corner triangle strip, and its texture coordinates: the first row
// of a texture lies along the quad's top edge.
extern const float g_quadPositions[8];
extern const float g_quadTexCoords[8];

// The built-in picture: 256 x 256 RGB565 pixels, then its halvings down to 1 x 1.
#define BASE_IMAGE_BYTES 174762
extern const unsigned char g_baseImage[BASE_IMAGE_BYTES];
