// The BCE1: driver: every request is checked before it is believed, fills keep to the
// capture rate, and a fill lands in the buffer the extension shows.
#include <gtest/gtest.h>

#include <winerror.h>

#include "devices/bce_driver.h"
#include "board/clock.h"
#include "board/stream_buffers.h"
#include "board/trace.h"
#include "support/board_fixture.h"

namespace {

using testing_support::BoardTest;

class BceDriverTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    driver_ = devices::CreateBceDriver();
    ASSERT_TRUE(driver_->Init(u"\\Corvane\\BCExample"));
  }
  bool Request(uint32_t code, const void* in, uint32_t inSize, void* out = nullptr, uint32_t outSize = 0) {
    error_ = 0;
    uint32_t returned = 0;
    return driver_->IoControl(code, in, inSize, out, outSize, &returned, &error_);
  }
  std::unique_ptr<kernel::StreamDriver> driver_;
  uint32_t error_ = 0;
};

TEST_F(BceDriverTest, RefusesMalformedRequests) {
  uint32_t record[3] = {0, 0, 0};
  uint32_t outWord = 0;
  struct Case {
    const char* what;
    uint32_t code;
    const void* in;
    uint32_t inSize;
    void* out;
    uint32_t outSize;
    uint32_t error;
  } cases[] = {
      {"unknown code", 0x802, record, 8, nullptr, 0, ERROR_INVALID_FUNCTION},
      {"count, short record", board::kIoctlBceGetBufferCount, record, 7, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"count, long record", board::kIoctlBceGetBufferCount, record, 12, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"count, no record", board::kIoctlBceGetBufferCount, nullptr, 8, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"count, an output", board::kIoctlBceGetBufferCount, record, 8, &outWord, 4, ERROR_INVALID_PARAMETER},
      {"fill, short record", board::kIoctlBceFillBuffer, record, 4, nullptr, 0, ERROR_INVALID_PARAMETER},
      {"fill, record at an address never mapped", board::kIoctlBceFillBuffer, reinterpret_cast<void*>(0x40), 8,
       nullptr, 0, ERROR_INVALID_PARAMETER},
      {"count, record at an address never mapped", board::kIoctlBceGetBufferCount, reinterpret_cast<void*>(0xFFF8),
       8, nullptr, 0, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Request(c.code, c.in, c.inSize, c.out, c.outSize)) << c.what;
    EXPECT_EQ(error_, c.error) << c.what;
  }
  EXPECT_EQ(record[0], 0u) << "a refused count request wrote the record";
  EXPECT_EQ(outWord, 0u);
}

TEST_F(BceDriverTest, CountsItsBuffersAndRefusesAnIndexPastThem) {
  uint32_t record[2] = {0xDEAD, 0};
  ASSERT_TRUE(Request(board::kIoctlBceGetBufferCount, record, 8));
  EXPECT_EQ(record[0], 4u);
  record[1] = 4;
  EXPECT_FALSE(Request(board::kIoctlBceFillBuffer, record, 8));
  EXPECT_EQ(error_, static_cast<uint32_t>(ERROR_INVALID_PARAMETER));
  record[1] = 0xFFFFFFFF;
  EXPECT_FALSE(Request(board::kIoctlBceFillBuffer, record, 8));
}

TEST_F(BceDriverTest, FillsKeepToTheCaptureRate) {
  uint32_t record[2] = {0, 1};
  ASSERT_TRUE(Request(board::kIoctlBceFillBuffer, record, 8));
  EXPECT_EQ(board::stream::Device0().buffers[1].fills, 1u);
  // 30 frames a second: the next frame is there 33.3 ms later.
  EXPECT_FALSE(Request(board::kIoctlBceFillBuffer, record, 8));
  EXPECT_EQ(error_, static_cast<uint32_t>(ERROR_NOT_READY));
  board::WaitUntil(nullptr, board::Now() + 33, board::WaitKind::Plain);
  EXPECT_FALSE(Request(board::kIoctlBceFillBuffer, record, 8));
  board::WaitUntil(nullptr, board::Now() + 1, board::WaitKind::Plain);
  EXPECT_TRUE(Request(board::kIoctlBceFillBuffer, record, 8));
  EXPECT_EQ(board::stream::Device0().buffers[1].fills, 2u);
}

TEST_F(BceDriverTest, FillPaintsTheTestPictureTopDown) {
  uint32_t record[2] = {0, 2};
  ASSERT_TRUE(Request(board::kIoctlBceFillBuffer, record, 8));
  const auto& dev = board::stream::Device0();
  const auto& px = dev.buffers[2].pixels;
  // A black band with the number at the top, white at the bottom, full colours between.
  EXPECT_EQ(px[static_cast<size_t>(2) * dev.width + dev.width - 2], 0x0000);
  EXPECT_EQ(px[static_cast<size_t>(dev.height - 2) * dev.width + 2], 0xFFFF);
  EXPECT_EQ(dev.buffers[0].fills, 0u);
}

TEST_F(BceDriverTest, BackendSetsStateAndConfigurationAndForcesFailures) {
  devices::bce::State* state = devices::bce::LoadedState();
  devices::bce::Config* config = devices::bce::LoadedConfig();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(config->rate, 30);
  state->frame = 41;
  config->rate = 10;
  board::BceBufferRequest record{0, 1};
  ASSERT_TRUE(Request(board::kIoctlBceFillBuffer, &record, sizeof record));
  EXPECT_EQ(state->frame, 42u);
  EXPECT_EQ(board::trace::Lines("bce").back(), "BCE1: IOCTL_BCE_FILL_BUFFER 1 = frame 41");
  // At 10 frames a second the next one is 100 ms away.
  board::WaitUntil(nullptr, board::Now() + 99, board::WaitKind::Plain);
  EXPECT_FALSE(Request(board::kIoctlBceFillBuffer, &record, sizeof record));
  EXPECT_EQ(error_, static_cast<uint32_t>(ERROR_NOT_READY));
  board::WaitUntil(nullptr, board::Now() + 1, board::WaitKind::Plain);
  devices::bce::FailRequests(ERROR_BUSY, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_FALSE(Request(board::kIoctlBceGetBufferCount, &record, sizeof record));
    EXPECT_EQ(error_, static_cast<uint32_t>(ERROR_BUSY));
  }
  EXPECT_TRUE(Request(board::kIoctlBceFillBuffer, &record, sizeof record));
  EXPECT_EQ(board::stream::Device0().buffers[1].fills, 2u);
  driver_.reset();
  EXPECT_EQ(devices::bce::LoadedState(), nullptr);
}

class BceSettingsTest : public BoardTest {};

TEST_F(BceSettingsTest, SettingsSizeTheSharedBuffers) {
  OpenBoard("set bce.buffers 0\nset bce.size 64x32\n");
  auto driver = devices::CreateBceDriver();
  uint32_t record[2] = {7, 0}, returned = 0, error = 0;
  ASSERT_TRUE(driver->IoControl(board::kIoctlBceGetBufferCount, record, 8, nullptr, 0, &returned, &error));
  EXPECT_EQ(record[0], 0u);
  EXPECT_FALSE(driver->IoControl(board::kIoctlBceFillBuffer, record, 8, nullptr, 0, &returned, &error));
  EXPECT_EQ(board::stream::Device0().width, 64);
  EXPECT_EQ(board::stream::Device0().height, 32);
}

}  // namespace
