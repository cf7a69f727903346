// blitwick run as a program on a fresh board: its screen at the moment the copy is
// complete, and the one line it prints for each failure.
#include <gtest/gtest.h>

#include <vector>

#include "car_picture.h"
#include "support/board_fixture.h"
#include "support/png_image.h"
#include "support/run_program.h"

namespace {

using testing_support::FreshDir;
using testing_support::Image;
using testing_support::ReadPng;
using testing_support::ProgramPath;
using testing_support::RunProgram;


// A picture pixel as the screen shows it: RGB565 keeps the top bits of each channel.
uint32_t OnScreen(uint32_t rgb, bool rgb565) {
  if (!rgb565) return rgb & 0xFFFFFF;
  uint32_t r = (rgb >> 19) & 0x1F, g = (rgb >> 10) & 0x3F, b = (rgb >> 3) & 0x1F;
  return ((r << 3) | (r >> 2)) << 16 | ((g << 2) | (g >> 4)) << 8 | ((b << 3) | (b >> 2));
}

testing_support::RunResult RunBlitwick(const std::string& dir, const std::string& script,
                                       std::map<std::string, std::string> env = {}) {
  env["BOARD_DIR"] = dir;
  env["BOARD_SCRIPT"] = script;
  return RunProgram(ProgramPath("blitwick"), {}, env);
}

class BlitwickScreen : public testing::TestWithParam<const char*> {};

TEST_P(BlitwickScreen, WhiteWithThePictureAt20x20) {
  std::string name = GetParam();
  auto dir = FreshDir("blitwick-" + name);
  auto result = RunBlitwick(dir.string(), std::string(BLIT_SCENARIOS) + "/blit_" + name + ".script");
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  Image shot = ReadPng(dir / "blitwick.png");
  ASSERT_GT(shot.width, 0) << result.err;
  ASSERT_EQ(shot.width, 800);
  ASSERT_EQ(shot.height, 480);
  int wrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 800; ++x) {
      bool inPicture = x >= 20 && x <= 144 && y >= 20 && y <= 103;
      uint32_t expected =
          inPicture ? OnScreen(g_adwCarPixels[(y - 20) * 125 + (x - 20)], name == "rgb565") : 0xFFFFFF;
      if (shot.At(x, y) != expected && ++wrong <= 5)
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << shot.At(x, y) << ", not " << expected;
    }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlitwickScreen, testing::Values("rgb565", "argb8888"));

TEST(BlitwickFailures, OneLineEachAndEverythingReleased) {
  struct Case {
    const char* name;
    const char* script;
    const char* line;
    bool contextClosed;
    int queries;  // completion queries: the frame-buffer wait once a frame buffer was obtained,
                  // and the wait before the picture is freed (-1: as many as the waits take)
  };
  const Case cases[] = {
      {"no display-class device", "set svc.displays 0\n", "Corvane device not found\n", false, 0},
      {"context without a display", "fault call KZMSRVOpenDCDevice nth 2\n", "KZM2DGetFrameBuffer failed\n", true, 0},
      {"unrecognised display format", "set svc.display.format 2\n", "KZM2DGetScreenMode failed\n", true, 1},
      {"refused blit", "fault call HLXQueueTransfer\n", "KZM2DBlt failed\n", true, 2},
      {"display information unreadable", "fault call KZMSRVGetDCInfo\n", "KZM2DEnumerateDevices failed\n", false, 0},
      {"context creation refused", "fault call HLXCreateTransferContext\n", "KZM2DCreateDeviceContext failed\n",
       true, 0},
      {"no memory for the picture", "fault call ServicesAllocDeviceMemory\n", "AllocAndLoadKZM2DBmp failed\n", true,
       1},
      // The picture's memory cannot be freed: its record is dropped all the same (the
      // sanitizer build's leak check ends the run with an error otherwise).
      {"picture free refused", "fault call ServicesFreeDeviceMemory\n", "", true, 3},
      {"engine slower than the waits", "set svc.blit.time 100000\n", "", true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = FreshDir("blitwick-failure");
    std::string script = (dir / "script.txt").string();
    ASSERT_TRUE(testing_support::WriteFile(script, c.script));
    auto result = RunBlitwick(dir.string(), script, {{"BOARD_TRACE", "svc"}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, c.line);
    // Whatever failed, a context that was created is closed.
    bool closed = result.err.find("ServicesDestroyMemoryContext(") != std::string::npos;
    EXPECT_EQ(closed, c.contextClosed) << result.err;
    int queries = 0;
    size_t closeAt = result.err.find("ServicesDestroyMemoryContext(");
    for (size_t at = result.err.find("HLX2DQueryBlitsComplete("); at != std::string::npos;
         at = result.err.find("HLX2DQueryBlitsComplete(", at + 1)) {
      ++queries;
      EXPECT_LT(at, closeAt) << "waits come before the context closes";
    }
    if (c.queries >= 0) {
      EXPECT_EQ(queries, c.queries) << result.err;
    }
  }
}

TEST(BlitwickFailures, RefusedBlitStillFreesThePicture) {
  auto dir = FreshDir("blitwick-refused");
  std::string script = (dir / "script.txt").string();
  ASSERT_TRUE(testing_support::WriteFile(script, "fault call HLXQueueTransfer\n"));
  auto result = RunBlitwick(dir.string(), script, {{"BOARD_TRACE", "svc"}});
  EXPECT_EQ(result.out, "KZM2DBlt failed\n");
  size_t freed = result.err.find("ServicesFreeDeviceMemory(");
  ASSERT_NE(freed, std::string::npos) << result.err;
  EXPECT_LT(freed, result.err.rfind("ServicesDisconnect(")) << "picture freed before the context closes";
}

}  // namespace
