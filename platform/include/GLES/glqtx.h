// The texture-stream extension for OpenGL ES 1.x: the same names as for ES 2.0.
// Include after <GLES/gl.h>.
#ifndef __glqtx_h_
#define __glqtx_h_
#include "../GLES2/gl2qtx.h"
#endif
