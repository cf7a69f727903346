// The graphics core's texture-stream extension, GL_QTX_texture_stream and
// GL_QTX_texture_stream2: a texture target whose content is a capture buffer of a
// stream device, and the calls that tie a buffer to it and describe the devices.
// Include after <GLES2/gl2.h> or <GLES/gl.h>. The entry points come from
// eglGetProcAddress; the shading language names are samplerStreamQTX and
// textureStreamQTX, under "#extension GL_QTX_texture_stream2".
#ifndef __gl2qtx_h_
#define __gl2qtx_h_

#ifndef GL_APIENTRYP
#define GL_APIENTRYP GL_APIENTRY*
#endif

#define GL_QTX_texture_stream 1
#define GL_QTX_texture_stream2 1

// The texture target, for bind, parameters, enable and disable.
#define GL_TEXTURE_STREAM_QTX 0x8C0D

// Attributes of a stream device.
#define GL_STREAM_WIDTH_QTX 0x8C0F
#define GL_STREAM_HEIGHT_QTX 0x8EA0
#define GL_STREAM_FORMAT_QTX 0x8EA1
#define GL_STREAM_NUM_BUFFERS_QTX 0x8EA2

// Ties capture buffer `bufferIndex` of stream device `device` to the texture bound to
// GL_TEXTURE_STREAM_QTX on the active unit.
typedef void(GL_APIENTRYP PFNGLTEXBINDSTREAMQTXPROC)(GLint device, GLint bufferIndex);
// One attribute of a stream device.
typedef void(GL_APIENTRYP PFNGLGETTEXSTREAMDEVICEATTRIBUTEIVQTXPROC)(GLint device, GLenum pname, GLint* params);
// The device's name, or null for a device that does not exist.
typedef const GLubyte*(GL_APIENTRYP PFNGLGETTEXSTREAMDEVICENAMEQTXPROC)(GLint device);

#endif
