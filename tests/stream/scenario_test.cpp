// End-to-end runs of brookmere and brookhaven: the real executables on a fresh board with
// a script, checked by standard output and error, exit code and screen pixels.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
      {"counts differ", "fault call glGetTexStreamDeviceAttributeivQTX error 0",
       "\nStream Device bc_example: numBuffers = 0, width = 320, height = 240, format = 8d62\n"
       "Capture buffers Count 4 doesn't match num stream device buffers 0 - exiting...\n",
       0, ""},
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

// Rows of one program only.
TEST_F(StreamScenario, BrookmereShowsTheCompilersLogVerbatim) {
  RunResult r = Run("brookmere", "fault call glCompileShader nth 2\nwait 3000\nkey VK_RETURN\n");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kStarted + kDeviceLine + "Error: Failed to compile GLSL shader\n" +
                       "0:1(1): error: the shader compiler is unavailable (board fault on glCompileShader; "
                       "100% of tries fail)\n");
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
// device first. T = eglTerminate, C = BCE1: closed, D = driver deactivated.
std::string ReleaseOrder(const std::string& trace) {
  std::string order;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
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
      {"# a completed run", "TCD"},
      {"fault ioctl BCE1: 0x800 always", "TCD"},
      {"fault open BCE1:", "D"},
      {"fault ioctl BCE1: 0x801", "CDT"},
      {"set gfx.extension none", "TCDT"},  // InitEgl's own release, then the failure path's
      {"set bce.buffers 0", "CDT"},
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

// Buffers are asked for in rotation, and Up resumes with the one after the last filled;
// while frozen no fill goes out (beyond the one of the pass that takes the key).
TEST_F(StreamScenario, FillsInRotationAndNotWhileFrozen) {
  dir_ = FreshDir("rotation");
  std::ofstream(dir_ / "run.script") << "wait 1300\nkey VK_DOWN\nwait 400\nkey VK_UP\nwait 300\nkey VK_RETURN\n";
  RunResult r = RunProgram(ProgramPath("brookmere"), {},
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
  for (size_t i = 0; i < filled.size(); ++i) EXPECT_EQ(filled[i], static_cast<int>(i % 4)) << "fill " << i;
}

}  // namespace
