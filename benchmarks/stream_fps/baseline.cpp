// The baseline of brookmere's frame rate: the same GL work straight on Mesa, without the
// board or the graphics front. Each frame uploads one 320 x 240 RGB565 buffer, clears,
// draws the stream quad and the picture quad with two programs, reads the 800 x 480
// surface back in its native layout and copies it, flipped, into a screen-sized buffer.
// It takes the configuration brookmere's request gets on the board (RGB565 with a depth
// buffer), and fails on any GL error or a read-back frame that shows nothing drawn.
// Usage: stream_fps_baseline FRAMES [WIDTH HEIGHT [CAPTURE_WIDTH CAPTURE_HEIGHT]]
// Prints "baseline: N frames in S s = F fps".
#include "baseline_egl.h"
#include <GLES2/gl2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const char kVertex[] =
    "varying mediump vec2 texcoord; attribute vec4 position; attribute vec2 inputtexcoord; uniform mat4 mvp;"
    "void main(void) { texcoord = inputtexcoord; gl_Position = mvp * position; }";
const char kFragment[] =
    "varying mediump vec2 texcoord; uniform sampler2D tex;"
    "void main(void) { gl_FragColor = texture2D(tex, texcoord); }";

GLuint Program(GLuint vs, GLuint fs) {
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glBindAttribLocation(p, 0, "position");
  glBindAttribLocation(p, 1, "inputtexcoord");
  glLinkProgram(p);
  return p;
}

GLuint Shader(GLenum type, const char* text) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = argc > 1 ? std::atoi(argv[1]) : 600;
  const int W = argc > 3 ? std::atoi(argv[2]) : 800, H = argc > 3 ? std::atoi(argv[3]) : 480;
  const int SW = argc > 5 ? std::atoi(argv[4]) : 320, SH = argc > 5 ? std::atoi(argv[5]) : 240;
  if (frames < 1 || W < 1 || H < 1 || SW < 1 || SH < 1 || W > 4096 || H > 4096 || SW > 4096 || SH > 4096) {
    std::fprintf(stderr, "usage: stream_fps_baseline FRAMES [WIDTH HEIGHT [CAPTURE_WIDTH CAPTURE_HEIGHT]]\n");
    return 2;
  }
  BaselineSurface egl;
  if (!OpenBaselineSurface(W, H, EGL_OPENGL_ES2_BIT, 2, &egl)) return 1;
  EGLDisplay d = egl.display;
  EGLSurface s = egl.surface;

  std::vector<uint16_t> picture(256 * 256, 0xF800), stream(SW * SH);
  GLuint textures[2];
  glGenTextures(2, textures);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 256, 256, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, picture.data());
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, textures[1]);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, SW, SH, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, stream.data());

  GLuint vs = Shader(GL_VERTEX_SHADER, kVertex), fs = Shader(GL_FRAGMENT_SHADER, kFragment);
  GLuint programs[2] = {Program(vs, fs), Program(vs, fs)};
  glUseProgram(programs[0]);
  glUniform1i(glGetUniformLocation(programs[0], "tex"), 1);
  glUseProgram(programs[1]);
  glUniform1i(glGetUniformLocation(programs[1], "tex"), 0);
  const float quad[] = {-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f, 0.5f};
  const float texcoords[] = {0, 1, 0, 0, 1, 1, 1, 0};
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
  const float mvpStream[16] = {1.8f, 0, 0, 0, 0, 1.8f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float mvpPicture[16] = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f, 0.5f, 0, 1};
  glClearColor(0.5f, 0, 0, 0);

  std::vector<uint8_t> readback(W * H * 2), screen(W * H * 2);
  auto start = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    std::fill(stream.begin(), stream.end(), static_cast<uint16_t>((f * 2654435761u) | 0x0821));
    glActiveTexture(GL_TEXTURE1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, SW, SH, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, stream.data());
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(programs[0]);
    glUniformMatrix4fv(glGetUniformLocation(programs[0], "mvp"), 1, GL_FALSE, mvpStream);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glUseProgram(programs[1]);
    glUniformMatrix4fv(glGetUniformLocation(programs[1], "mvp"), 1, GL_FALSE, mvpPicture);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, readback.data());
    CopyFlipped(readback, W, H, &screen);
    eglSwapBuffers(d, s);
    if (GLenum error = glGetError(); error != GL_NO_ERROR) {
      std::fprintf(stderr, "baseline: GL error 0x%x in frame %d\n", error, f);
      return 1;
    }
  }
  return ReportBaseline(egl, screen, W, H, SW, SH, stream[0], frames, start);
}
