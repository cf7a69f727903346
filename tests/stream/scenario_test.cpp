// End-to-end runs of brookmere and brookhaven: the real executables on a fresh board with
// a script, checked by standard output and error, exit code and screen pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/board_fixture.h"
#include "support/png_image.h"
#include "support/run_program.h"

namespace {

using testing_support::FreshDir;
using testing_support::Image;
using testing_support::ReadPng;
using testing_support::ProgramPath;
using testing_support::RunProgram;
using testing_support::RunResult;

const std::string kStarted = "--------------------- started ---------------------\n";
const std::string kFinished = "--------------------- finished ---------------------\n";
const std::string kDeviceLine =
    "\nStream Device bc_example: numBuffers = 4, width = 320, height = 240, format = 8d62\n";


// Within a few steps of RGB565 rounding.
bool Near(uint32_t a, uint32_t b) {
  for (int shift : {16, 8, 0})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 12) return false;
  return true;
}

// Each of the eight bars is a full colour: every channel near 0 or 255.
bool IsBarColour(uint32_t c) {
  for (int shift : {16, 8, 0}) {
    int v = (c >> shift) & 0xFF;
    if (v > 12 && v < 243) return false;
  }
  return true;
}

class StreamScenario : public ::testing::TestWithParam<const char*> {
 protected:
  RunResult Run(const std::string& program, const std::string& script) {
    dir_ = FreshDir(program);
    std::ofstream(dir_ / "run.script") << script;
    return RunProgram(ProgramPath(program), {},
                      {{"BOARD_DIR", (dir_ / "board").string()}, {"BOARD_SCRIPT", (dir_ / "run.script").string()}});
  }
  RunResult RunFile(const std::string& program, const std::string& scriptFile) {
    dir_ = FreshDir(program);
    return RunProgram(ProgramPath(program), {},
                      {{"BOARD_DIR", (dir_ / "board").string()},
                       {"BOARD_SCRIPT", std::string(STREAM_SCENARIO_DIR) + "/" + scriptFile}});
  }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

// Frames go by, Down freezes, Up resumes, Enter ends; the screen shows the scene.
TEST_P(StreamScenario, RunsFreezesResumesAndEnds) {
  std::string program = GetParam();
  RunResult r = RunFile(program, "stream_" + program + ".script");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kStarted + kDeviceLine + kFinished);
  // The driver's key, as ActivateDevice reads it.
  EXPECT_NE(testing_support::ReadFile((dir_ / "board/registry.txt").string())
                .find("[HKEY_LOCAL_MACHINE\\Corvane\\BCExample]\n\"Prefix\"=sz:\"BCE\"\n"
                      "\"Dll\"=sz:\"bc_example.dll\"\n\"Keep\"=dword:00000001\n"),
            std::string::npos);

  Image frozen1 = ReadPng(dir_ / "board/frozen_1.png");
  Image frozen2 = ReadPng(dir_ / "board/frozen_2.png");
  Image resumed = ReadPng(dir_ / "board/resumed.png");
  ASSERT_EQ(frozen1.width, 800);
  ASSERT_EQ(frozen2.width, 800);
  ASSERT_EQ(resumed.width, 800);
  EXPECT_EQ(frozen1.rgb, frozen2.rgb) << "the picture moved while frozen";
  EXPECT_NE(frozen2.rgb, resumed.rgb) << "the picture did not move after Up";

  // 800 x 480 screen: the stream quad covers x 40..760, y 24..456; the picture quad
  // x 500..700, y 60..180.
  uint32_t clear = program == "brookmere" ? 0x800000 : 0x008000;
  const Image& s = resumed;
  EXPECT_TRUE(Near(s.At(10, 10), clear)) << std::hex << s.At(10, 10);
  EXPECT_TRUE(Near(s.At(790, 470), clear));
  // The test picture, its first row at the top: black band above, white band below.
  EXPECT_TRUE(Near(s.At(400, 40), 0x000000)) << std::hex << s.At(400, 40);
  EXPECT_TRUE(Near(s.At(400, 440), 0xFFFFFF)) << std::hex << s.At(400, 440);
  EXPECT_TRUE(IsBarColour(s.At(300, 300))) << std::hex << s.At(300, 300);
  // The built-in picture: red, green / blue, yellow quadrants.
  struct {
    int x, y;
    int strongest;  // 16 red, 8 green, 0 blue
  } quadrants[] = {{540, 80, 16}, {660, 80, 8}, {540, 160, 0}, {660, 160, -1}};
  for (const auto& q : quadrants) {
    uint32_t c = s.At(q.x, q.y);
    int r8 = (c >> 16) & 0xFF, g8 = (c >> 8) & 0xFF, b8 = c & 0xFF;
    bool ok = q.strongest == 16  ? r8 > g8 + 60 && r8 > b8 + 60
              : q.strongest == 8 ? g8 > r8 + 60 && g8 > b8 + 60
              : q.strongest == 0 ? b8 > r8 + 60 && b8 > g8 + 60
                                 : r8 > b8 + 60 && g8 > b8 + 60;  // yellow
    EXPECT_TRUE(ok) << q.x << "," << q.y << ": " << std::hex << c;
  }
}

// Failures of either program, through settings and faults. Each row: the script's first
// line, what standard output holds after the banner, the exit code, and standard error.
struct FailureRow {
  const char* what;
  const char* setup;
  std::string out;
  int exitCode;
  std::string err;
};

TEST_P(StreamScenario, FailureRows) {
  std::string program = GetParam();
  const FailureRow rows[] = {
      {"no extension", "set gfx.extension none", "", 0, ""},
      {"an entry point missing", "fault call eglGetProcAddress nth 3", "", 0, ""},
      {"eglCreateContext fails", "fault call eglCreateContext error 0x3005", "", 1,
       "'eglCreateContext' returned egl error 'EGL_BAD_CONFIG' (0x3005)\n"},
      {"eglInitialize fails", "fault call eglInitialize error 0x3001", "", 1,
       "'eglInitialize' returned egl error 'EGL_NOT_INITIALIZED' (0x3001)\n"},
      {"a code past the table", "fault call eglMakeCurrent error 0x300E", "", 1,
       "'eglMakeCurrent' returned egl error 'EGL_UNKNOWN_ERROR' (0x300e)\n"},
      {"zero buffers", "set bce.buffers 0",
       "\nStream Device bc_example: numBuffers = 0, width = 320, height = 240, format = 8d62\n"
       "no capture buffers available - exiting...\n",
       0, ""},
      // The ES 2.0 exerciser checks the GL error after its query; the ES 1.x one finds the
      // counts differ.
      {"the device query fails", "fault call glGetTexStreamDeviceAttributeivQTX",
       "\nStream Device bc_example: numBuffers = 0, width = 320, height = 240, format = 8d62\n" +
           std::string(program == "brookmere"
                            ? "GL ERROR = 502"
                            : "Capture buffers Count 4 doesn't match num stream device buffers 0 - exiting...\n"),
       0, ""},
      {"driver reports fewer than the extension", "set bce.count 3",
       kDeviceLine + "Capture buffers Count 3 doesn't match num stream device buffers 4 - exiting...\n", 0, ""},
      {"BCE1: missing", "fault open BCE1:", "!!!!  CreateFile failed : GetLastError() = 55\n", 0, ""},
      {"count request fails", "fault ioctl BCE1: 0x801", "!!!!  DeviceIoControl failed \n", 0, ""},
      {"fills refused for 5 s", "fault ioctl BCE1: 0x800 always",
       kDeviceLine + "!!!!  capture buffer 0 not filled for 5 seconds - exiting...\n", 0, ""},
  };
  for (const FailureRow& row : rows) {
    SCOPED_TRACE(row.what);
    RunResult r = Run(program, std::string(row.setup) + "\nwait 3000\nkey VK_RETURN\n");
    EXPECT_EQ(r.exitCode, row.exitCode) << r.err;
    EXPECT_EQ(r.out, kStarted + row.out);
    EXPECT_EQ(r.err, row.err);
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, StreamScenario, ::testing::Values("brookmere", "brookhaven"));

// Enter's key-down ends the run at once: a key-up alone does not, and nothing of the
// script after the key-down runs.
TEST_P(StreamScenario, EnterKeyDownEndsTheRun) {
  dir_ = FreshDir("enter");
  std::ofstream(dir_ / "run.script") << "wait 1500\nkey VK_RETURN up\nwait 300\nscreenshot up_only.png\n"
                                        "key VK_RETURN down\nwait 2000\nscreenshot after_enter.png\n";
  RunResult r = RunProgram(ProgramPath(GetParam()), {},
                           {{"BOARD_DIR", (dir_ / "board").string()},
                            {"BOARD_SCRIPT", (dir_ / "run.script").string()}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kStarted + kDeviceLine + kFinished);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "board/up_only.png")) << "a key-up ended the run";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "board/after_enter.png")) << "the run went on after Enter";
}

// Every frame shows the buffer filled last: from the trace, the stream texture that the
// frame's first draw samples is tied to the buffer of the last fill.
TEST_P(StreamScenario, EachFrameDrawsTheBufferJustFilled) {
  dir_ = FreshDir("drawn");
  std::ofstream(dir_ / "run.script") << "wait 1400\nkey VK_RETURN\n";
  RunResult r = RunProgram(ProgramPath(GetParam()), {},
                           {{"BOARD_DIR", (dir_ / "board").string()},
                            {"BOARD_SCRIPT", (dir_ / "run.script").string()},
                            {"BOARD_TRACE", "+bce,+gl,+egl"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::map<unsigned, int> tie;  // stream texture -> capture buffer
  unsigned bound = 0;           // the stream target's texture (0: its default)
  int lastFilled = -1, framesChecked = 0;
  std::set<int> shown;
  bool firstDraw = true;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    unsigned a = 0, b = 0;
    size_t at;
    if ((at = line.find("IOCTL_BCE_FILL_BUFFER ")) != std::string::npos && line.find("= frame") != std::string::npos) {
      lastFilled = std::atoi(line.c_str() + at + 22);
    } else if (std::sscanf(line.c_str(), "trace:gl: glBindTexture(0x8c0d, 0x%x)", &a) == 1) {
      bound = a;
    } else if (std::sscanf(line.c_str(), "trace:gl: glTexBindStreamQTX(%u, %u)", &a, &b) == 2) {
      tie[bound] = static_cast<int>(b);
    } else if (line.find("glDrawArrays(") != std::string::npos && firstDraw) {
      firstDraw = false;
      if (lastFilled < 0) continue;
      ASSERT_TRUE(tie.count(bound)) << "texture " << bound << " shows no buffer";
      EXPECT_EQ(tie[bound], lastFilled) << "frame " << framesChecked;
      shown.insert(tie[bound]);
      ++framesChecked;
    } else if (line.find("eglSwapBuffers(") != std::string::npos) {
      firstDraw = true;
    }
  }
  EXPECT_GT(framesChecked, 8);
  EXPECT_EQ(shown.size(), 4u) << "every buffer is shown in turn";
}

// Rows of one program only.
TEST_F(StreamScenario, BrookmereShowsTheCompilersLogVerbatim) {
  RunResult r = Run("brookmere", "fault call glCompileShader nth 2\nwait 3000\nkey VK_RETURN\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kStarted + kDeviceLine + "Error: Failed to compile GLSL shader\n" +
                       "0:1(1): error: the shader compiler is unavailable (board fault on glCompileShader; "
                       "100% of tries fail)\n");
}

// Each failed step of the shader set-up has its line; a log or status the driver could
// not give counts as an empty log and a failure, never as what memory held.
TEST_F(StreamScenario, BrookmereShaderFailureLines) {
  const struct {
    const char* faults;
    const char* line;
  } rows[] = {
      {"fault call glLinkProgram", "Error: Failed to link GLSL program\n"},
      {"fault call glValidateProgram", "Error: Failed to validate GLSL program\n"},
      {"fault call glGetProgramiv", "Error: Failed to link GLSL program\n"},
      {"fault call glGetShaderiv", "Error: Failed to compile GLSL shader\n"},
      {"fault call glCompileShader nth 2\nfault call glGetShaderInfoLog", "Error: Failed to compile GLSL shader\n"},
      {"fault call glLinkProgram\nfault call glGetProgramInfoLog", "Error: Failed to link GLSL program\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.faults);
    RunResult r = Run("brookmere", std::string(row.faults) + "\nwait 3000\nkey VK_RETURN\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kStarted + kDeviceLine + row.line);
  }
}

// A run ends under any fault: with every swap failing and the picture frozen, board time
// still goes by, so Enter is taken and the run finishes.
TEST_P(StreamScenario, EndsWhileEverySwapFails) {
  dir_ = FreshDir("swapfault");
  RunResult r = RunProgram(ProgramPath(GetParam()), {},
                           {{"BOARD_DIR", (dir_ / "board").string()},
                            {"BOARD_SCRIPT", std::string(STREAM_SCENARIO_DIR) + "/stream_" + GetParam() + ".script"},
                            {"BOARD_FAULTS", "call eglSwapBuffers always"}},
                           30);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kStarted + kDeviceLine + kFinished);
}

// A window larger than the graphics core renders gets no surface: EGL's allocation error,
// never a read outside the frame.
TEST_P(StreamScenario, ImpossibleWindowSizesFailAsEglAllocation) {
  for (const auto& size : {std::pair{"2147483647", "1"}, std::pair{"2147483647", "2147483647"}, std::pair{"1", "100000"}}) {
    SCOPED_TRACE(std::string(size.first) + "x" + size.second);
    dir_ = FreshDir("hugewindow");
    std::ofstream(dir_ / "run.script") << "wait 2000\nkey VK_RETURN\n";
    RunResult r = RunProgram(ProgramPath(GetParam()), {"-width", size.first, "-height", size.second},
                             {{"BOARD_DIR", (dir_ / "board").string()},
                              {"BOARD_SCRIPT", (dir_ / "run.script").string()}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kStarted);
    EXPECT_EQ(r.err, "'eglCreateWindowSurface' returned egl error 'EGL_BAD_ALLOC' (0x3003)\n");
  }
}

TEST_F(StreamScenario, BrookmereReportsAPendingGlError) {
  RunResult r = Run("brookmere", "fault call glUniform1i\nwait 3000\nkey VK_RETURN\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kStarted + kDeviceLine + "GL ERROR = 502");
}

// brookhaven accepts an implementation that lists only the "2" name; brookmere needs it.
TEST_F(StreamScenario, ExtensionNameEachRendererNeeds) {
  RunResult haven = Run("brookhaven", "set gfx.extension stream2\nwait 2000\nkey VK_RETURN\n");
  EXPECT_EQ(haven.out, kStarted + kDeviceLine + kFinished);
  RunResult mere = Run("brookmere", "set gfx.extension stream\nwait 2000\nkey VK_RETURN\n");
  EXPECT_EQ(mere.out, kStarted);
}

// What each path releases, and in which order: a completed run, and a loop ended by a
// driver that never fills, release EGL first; a failure before the loop closes the
// device first; the context goes before its surface. x = eglDestroyContext,
// s = eglDestroySurface, T = eglTerminate, C = BCE1: closed, D = driver deactivated.
std::string ReleaseOrder(const std::string& trace) {
  std::string order;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("eglDestroyContext(") != std::string::npos) order += 'x';
    if (line.find("eglDestroySurface(") != std::string::npos) order += 's';
    if (line.find("eglTerminate(") != std::string::npos) order += 'T';
    if (line.find("Close BCE1:") != std::string::npos) order += 'C';
    if (line.find("DeactivateDevice BCE1:") != std::string::npos) order += 'D';
  }
  return order;
}

TEST_P(StreamScenario, ReleasesInOrderOnEveryPath) {
  struct {
    const char* setup;
    const char* order;
  } rows[] = {
      {"# a completed run", "xsTCD"},
      {"fault ioctl BCE1: 0x800 always", "xsTCD"},
      {"fault open BCE1:", "D"},
      {"fault ioctl BCE1: 0x801", "CDxsT"},
      {"set gfx.extension none", "xsTCDxsT"},  // InitEgl's own release, then the failure path's
      {"set bce.buffers 0", "CDxsT"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.setup);
    dir_ = FreshDir("release");
    std::ofstream(dir_ / "run.script") << row.setup << "\nwait 2000\nkey VK_RETURN\n";
    RunResult r = RunProgram(ProgramPath(GetParam()), {},
                             {{"BOARD_DIR", (dir_ / "board").string()},
                              {"BOARD_SCRIPT", (dir_ / "run.script").string()},
                              {"BOARD_TRACE", "+egl,+dev"}});
    EXPECT_EQ(ReleaseOrder(r.err), row.order);
  }
}

// Buffers are asked for in rotation over the driver's count, and Up resumes with the one
// after the last filled; while frozen no fill goes out (beyond the one of the pass that
// takes the key).
TEST_P(StreamScenario, FillsInRotationAndNotWhileFrozen) {
  for (int count : {4, 3, 5}) {
    SCOPED_TRACE(std::to_string(count) + " buffers");
    dir_ = FreshDir("rotation");
    std::ofstream(dir_ / "run.script") << "set bce.buffers " << count
                                       << "\nwait 1300\nkey VK_DOWN\nwait 400\nkey VK_UP\nwait 300\nkey VK_RETURN\n";
    RunResult r = RunProgram(ProgramPath(GetParam()), {},
                             {{"BOARD_DIR", (dir_ / "board").string()},
                              {"BOARD_SCRIPT", (dir_ / "run.script").string()},
                              {"BOARD_TRACE", "+bce,+script"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<int> filled;
    int fillsWhileFrozen = -1;
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("key VK_DOWN") != std::string::npos) fillsWhileFrozen = 0;
      if (line.find("key VK_UP") != std::string::npos) {
        EXPECT_GE(fillsWhileFrozen, 0) << "Up before Down";
        EXPECT_LE(fillsWhileFrozen, 1);
      }
      size_t at = line.find("IOCTL_BCE_FILL_BUFFER ");
      if (at == std::string::npos || line.find("= frame") == std::string::npos) continue;
      filled.push_back(std::atoi(line.c_str() + at + 22));
      if (fillsWhileFrozen >= 0) ++fillsWhileFrozen;
    }
    ASSERT_GT(filled.size(), 8u);
    for (size_t i = 0; i < filled.size(); ++i) EXPECT_EQ(filled[i], static_cast<int>(i % count)) << "fill " << i;
  }
}

// Enter queued before the loop starts: the first pass takes the key and then WM_QUIT,
// finishes with its draw and ends the loop. The window's first WM_PAINT, which waits
// behind WM_QUIT, stays queued.
TEST_P(StreamScenario, ThePassThatTakesQuitDrawsOnceAndDispatchesNothingBehindIt) {
  dir_ = FreshDir("quit");
  std::ofstream(dir_ / "run.script") << "key VK_RETURN\n";
  RunResult r = RunProgram(ProgramPath(GetParam()), {},
                           {{"BOARD_DIR", (dir_ / "board").string()},
                            {"BOARD_SCRIPT", (dir_ / "run.script").string()},
                            {"BOARD_TRACE", "+msg,+egl"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, kStarted + kDeviceLine + kFinished);
  int swapsBefore = 0, swapsAfter = 0, paints = 0;
  bool quit = false;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("PostQuitMessage(") != std::string::npos) quit = true;
    if (line.find("eglSwapBuffers(") != std::string::npos) ++(quit ? swapsAfter : swapsBefore);
    if (line.find("dispatch WM_PAINT") != std::string::npos) ++paints;
  }
  ASSERT_TRUE(quit) << r.err;
  EXPECT_EQ(swapsBefore, 0);
  EXPECT_EQ(swapsAfter, 1) << "the pass that took WM_QUIT draws once, and no pass follows";
  EXPECT_EQ(paints, 0) << "a message behind WM_QUIT was dispatched";
}

// The driver gets 1000 ms of board time after its activation before BCE1: is opened:
// script lines at 990 and 1010 ms run on either side of the open.
TEST_P(StreamScenario, GivesTheDriverASecondBeforeOpeningIt) {
  dir_ = FreshDir("settle");
  std::ofstream(dir_ / "run.script") << "wait 990\nscreenshot before.png\nwait 20\nscreenshot after.png\n"
                                        "wait 500\nkey VK_RETURN\n";
  RunResult r = RunProgram(ProgramPath(GetParam()), {},
                           {{"BOARD_DIR", (dir_ / "board").string()},
                            {"BOARD_SCRIPT", (dir_ / "run.script").string()},
                            {"BOARD_TRACE", "+dev,+script"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string order;
  std::istringstream lines(r.err);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("ActivateDevice ") != std::string::npos) order += 'A';
    if (line.find("Open BCE1:") != std::string::npos) order += 'O';
    if (line.find("screenshot before.png") != std::string::npos) order += '<';
    if (line.find("screenshot after.png") != std::string::npos) order += '>';
  }
  EXPECT_EQ(order, "A<O>") << r.err;
}

}  // namespace
