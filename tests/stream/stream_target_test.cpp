// The graphics front's texture-stream extension on a real board window: which texture a
// unit samples, when a capture buffer is uploaded, the shading-language names, and what
// eglGetProcAddress and the extension string offer.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2qtx.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "board/stream_buffers.h"
#include "support/board_fixture.h"

namespace {

using testing_support::BoardTest;

constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0, kBlue = 0x001F;

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// A 64 x 64 window with a current context of the given client version.
class StreamTargetTest : public BoardTest {
 protected:
  void Start(int version, const std::string& script = "") {
    if (!script.empty()) OpenBoard(script);
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"GfxTest";
    RegisterClassW(&wc);
    hwnd_ = CreateWindowExW(0, u"GfxTest", u"", WS_VISIBLE, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    hdc_ = GetDC(hwnd_);
    display_ = eglGetDisplay(hdc_);
    ASSERT_TRUE(eglInitialize(display_, nullptr, nullptr));
    const EGLint attribs[] = {EGL_RED_SIZE, 5, EGL_RENDERABLE_TYPE, version == 2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
                              EGL_NONE};
    EGLConfig config;
    EGLint n = 0;
    ASSERT_TRUE(eglChooseConfig(display_, attribs, &config, 1, &n));
    ASSERT_EQ(n, 1);
    surface_ = eglCreateWindowSurface(display_, config, hwnd_, nullptr);
    ASSERT_NE(surface_, EGL_NO_SURFACE);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, version, EGL_NONE};
    context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttribs);
    ASSERT_NE(context_, EGL_NO_CONTEXT);
    ASSERT_TRUE(eglMakeCurrent(display_, surface_, surface_, context_));
  }
  void Stop() {
    if (display_ != EGL_NO_DISPLAY) {
      eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display_, context_);
      eglDestroySurface(display_, surface_);
      eglTerminate(display_);
      display_ = EGL_NO_DISPLAY;
    }
    if (hwnd_) DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  void TearDown() override {
    Stop();
    BoardTest::TearDown();
  }
  // Fills capture buffer i with one colour, as the driver would.
  static void FillBuffer(size_t i, uint16_t colour, bool counted = true) {
    auto& b = board::stream::Device0().buffers[i];
    std::fill(b.pixels.begin(), b.pixels.end(), colour);
    if (counted) ++b.fills;
  }
  // The colour at the middle of the surface, as RGB565.
  static uint16_t Centre() {
    uint8_t p[4] = {};
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
  }

  HWND hwnd_ = nullptr;
  HDC hdc_ = nullptr;
  EGLDisplay display_ = EGL_NO_DISPLAY;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
};

const float kQuad[] = {-1, -1, -1, 1, 1, -1, 1, 1};
const float kTexCoords[] = {0, 1, 0, 0, 1, 1, 1, 0};

// The fixed-function scene of brookhaven: a blue default 2D texture, the stream target
// bound to capture buffer 0.
class Es1Test : public StreamTargetTest {
 protected:
  void SetUp() override {
    StreamTargetTest::SetUp();
    Start(1);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, kQuad);
    glTexCoordPointer(2, GL_FLOAT, 0, kTexCoords);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, &kBlue);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    auto bind = reinterpret_cast<PFNGLTEXBINDSTREAMQTXPROC>(eglGetProcAddress("glTexBindStreamQTX"));
    ASSERT_NE(bind, nullptr);
    FillBuffer(0, kRed);
    bind(0, 0);
  }
  uint16_t Draw() {
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    return Centre();
  }
};

TEST_F(Es1Test, EnabledStreamTargetWinsOverTexture2D) {
  struct Step {
    bool stream, texture2D;
    uint16_t expect;
  } steps[] = {{true, false, kRed}, {true, true, kRed}, {false, true, kBlue}, {true, true, kRed}};
  for (const Step& s : steps) {
    s.stream ? glEnable(GL_TEXTURE_STREAM_QTX) : glDisable(GL_TEXTURE_STREAM_QTX);
    s.texture2D ? glEnable(GL_TEXTURE_2D) : glDisable(GL_TEXTURE_2D);
    EXPECT_EQ(glIsEnabled(GL_TEXTURE_STREAM_QTX), s.stream ? GL_TRUE : GL_FALSE);
    EXPECT_EQ(Draw(), s.expect) << "stream " << s.stream << ", 2D " << s.texture2D;
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Es1Test, BufferIsUploadedOncePerFillNotPerDraw) {
  glEnable(GL_TEXTURE_STREAM_QTX);
  EXPECT_EQ(Draw(), kRed);
  FillBuffer(0, kGreen, /*counted=*/false);  // memory changed, but no fill was reported
  EXPECT_EQ(Draw(), kRed);
  FillBuffer(0, kGreen);
  EXPECT_EQ(Draw(), kGreen);
}

TEST_F(Es1Test, BadStreamBindsAreGlErrors) {
  auto bind = reinterpret_cast<PFNGLTEXBINDSTREAMQTXPROC>(eglGetProcAddress("glTexBindStreamQTX"));
  for (auto [device, buffer] : {std::pair{1, 0}, std::pair{0, 4}, std::pair{0, -1}}) {
    bind(device, buffer);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_INVALID_VALUE)) << device << "/" << buffer;
  }
  glEnable(GL_TEXTURE_STREAM_QTX);
  EXPECT_EQ(Draw(), kRed) << "a refused bind changed the tie";
}

class Es2Test : public StreamTargetTest {
 protected:
  GLuint Compile(GLenum type, const char* text, std::string* log) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    char buffer[1024] = {};
    glGetShaderInfoLog(s, sizeof buffer, nullptr, buffer);
    *log = buffer;
    return ok ? s : 0;
  }
};

const char kVertex[] =
    "attribute vec4 position; attribute vec2 tc; varying mediump vec2 t;\n"
    "void main() { t = tc; gl_Position = position; }\n";
const char kStreamFragment[] =
    "#ifdef GL_QTX_texture_stream2\n"
    "#extension GL_QTX_texture_stream2 : enable\n"
    "#endif\n"
    "varying mediump vec2 t; uniform samplerStreamQTX s;\n"
    "void main() { gl_FragColor = textureStreamQTX(s, t); }\n";

TEST_F(Es2Test, StreamSamplerReadsTheStreamTextureOfItsUnit) {
  Start(2);
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, kVertex, &log);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, kStreamFragment, &log);
  ASSERT_TRUE(vs && fs) << log;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glBindAttribLocation(program, 0, "position");
  glBindAttribLocation(program, 1, "tc");
  glLinkProgram(program);
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "s"), 1);

  // Unit 0: a blue picture; unit 1: a stream texture on capture buffer 3.
  GLuint textures[2];
  glGenTextures(2, textures);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, textures[0]);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, &kBlue);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_STREAM_QTX, textures[1]);
  glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameterf(GL_TEXTURE_STREAM_QTX, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  FillBuffer(3, kGreen);
  reinterpret_cast<PFNGLTEXBINDSTREAMQTXPROC>(eglGetProcAddress("glTexBindStreamQTX"))(0, 3);

  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, kTexCoords);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  EXPECT_EQ(Centre(), kGreen);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Es2Test, CompileErrorsKeepTheirLineNumbers) {
  Start(2);
  const char broken[] =
      "#ifdef GL_QTX_texture_stream2\n"
      "#extension GL_QTX_texture_stream2 : enable\n"
      "#endif\n"
      "uniform samplerStreamQTX s;\n"
      "void main() { gl_FragColor = undeclared; }\n";
  std::string log;
  EXPECT_EQ(Compile(GL_FRAGMENT_SHADER, broken, &log), 0u);
  EXPECT_NE(log.find("0:5("), std::string::npos) << log;
}

TEST_F(Es2Test, ExtensionStringFollowsTheSetting) {
  struct Case {
    const char* value;
    bool stream, stream2, entryPoints;
  } cases[] = {{"none", false, false, false},
               {"stream", true, false, true},
               {"stream2", false, true, true},
               {"both", true, true, true}};
  for (const Case& c : cases) {
    Stop();
    Start(2, std::string("set gfx.extension ") + c.value + "\n");
    std::string ext = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    std::string padded = " " + ext + " ";
    EXPECT_EQ(padded.find(" GL_QTX_texture_stream ") != std::string::npos, c.stream) << c.value;
    EXPECT_EQ(padded.find(" GL_QTX_texture_stream2 ") != std::string::npos, c.stream2) << c.value;
    EXPECT_EQ(eglGetProcAddress("glGetTexStreamDeviceNameQTX") != nullptr, c.entryPoints) << c.value;
  }
}

TEST_F(Es2Test, GetProcAddressAnswersNullForUnknownNames) {
  Start(2);
  EXPECT_EQ(eglGetProcAddress("glNoSuchCall"), nullptr);
  EXPECT_EQ(eglGetProcAddress("eglNoSuchCall"), nullptr);
  EXPECT_EQ(eglGetProcAddress(nullptr), nullptr);
  EXPECT_NE(eglGetProcAddress("glDrawArrays"), nullptr);
  auto attribute = reinterpret_cast<PFNGLGETTEXSTREAMDEVICEATTRIBUTEIVQTXPROC>(
      eglGetProcAddress("glGetTexStreamDeviceAttributeivQTX"));
  ASSERT_NE(attribute, nullptr);
  GLint values[4] = {};
  const GLenum names[4] = {GL_STREAM_NUM_BUFFERS_QTX, GL_STREAM_WIDTH_QTX, GL_STREAM_HEIGHT_QTX, GL_STREAM_FORMAT_QTX};
  for (int i = 0; i < 4; ++i) attribute(0, names[i], &values[i]);
  EXPECT_EQ(values[0], 4);
  EXPECT_EQ(values[1], 320);
  EXPECT_EQ(values[2], 240);
  EXPECT_EQ(values[3], GL_RGB565);
}

}  // namespace
