// TVD0:, the TV-out encoder: what it accepts and refuses in each state, how it checks
// its records, and the display's escape that gives the frame buffer's address.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <windows.h>

#include "board/faults.h"
#include "board/screen.h"
#include "devices/tvd_driver.h"
#include "support/board_fixture.h"

namespace {

constexpr DWORD Code(DWORD function) { return 0xB0000000u | (function << 2); }
constexpr DWORD kRequestResource = Code(101), kReleaseResource = Code(102), kRequestSource = Code(105),
                kReleaseSource = Code(106), kConfigure = Code(201), kStartDisplay = Code(202),
                kStopDisplay = Code(203), kSourceParams = Code(401), kStartSource = Code(402),
                kStopSource = Code(403), kHdmiControl = Code(803);

using Words = std::vector<uint32_t>;

class TvdDriver : public testing_support::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    device_ = CreateFileW(u"TVD0:", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device_, INVALID_HANDLE_VALUE);
  }
  void TearDown() override {
    CloseHandle(device_);
    BoardTest::TearDown();
  }
  // Sends a request with `in` as its record (none when empty); ERROR_SUCCESS or the
  // error the device gave.
  DWORD Send(DWORD code, Words in = {}) {
    DWORD returned = 0;
    SetLastError(ERROR_SUCCESS);
    BOOL ok = DeviceIoControl(device_, code, in.empty() ? nullptr : in.data(),
                              static_cast<DWORD>(in.size() * sizeof(uint32_t)), nullptr, 0, &returned, nullptr);
    return ok ? static_cast<DWORD>(ERROR_SUCCESS) : GetLastError();
  }
  HANDLE device_ = INVALID_HANDLE_VALUE;
};

Words SourceParams(uint32_t address) {
  return {0, 0, 2, 4, 0, 0, 0, 0, address, 800, 800, 720, 0, 0, 3, 3, 0, 0};
}
// The source parameters with word `i` changed to `value`.
Words SourceParamsWith(size_t i, uint32_t value) {
  Words w = SourceParams(0x4F000000);
  w[i] = value;
  return w;
}

// The encoder's state machine: each step in order on one device, with what it answers.
TEST_F(TvdDriver, KeepsTheEncodersStateAndRefusesWhatItWould) {
  struct Step {
    int line;
    DWORD code;
    Words in;
    DWORD expect;
  } const steps[] = {
      {__LINE__, kStartDisplay, {}, ERROR_NOT_READY},              // nothing held or configured
      {__LINE__, kConfigure, {0x1005, 3}, ERROR_NOT_READY},        // no resource yet
      {__LINE__, kReleaseResource, {}, ERROR_NOT_READY},           // nothing to release
      {__LINE__, kRequestResource, {}, ERROR_SUCCESS},
      {__LINE__, kRequestResource, {}, ERROR_BUSY},                // held already
      {__LINE__, kStartDisplay, {}, ERROR_NOT_READY},              // not configured
      {__LINE__, kConfigure, {0x1006, 3}, ERROR_INVALID_PARAMETER},  // unknown mode
      {__LINE__, kConfigure, {0x1005, 2}, ERROR_INVALID_PARAMETER},  // second word not 3
      {__LINE__, kConfigure, {0x1005}, ERROR_INVALID_PARAMETER},     // short record
      {__LINE__, kConfigure, {0x1005, 3}, ERROR_SUCCESS},
      {__LINE__, kHdmiControl, {0}, ERROR_SUCCESS},
      {__LINE__, kHdmiControl, {0, 0}, ERROR_INVALID_PARAMETER},
      {__LINE__, kHdmiControl, {2}, ERROR_INVALID_PARAMETER},     // a switch: 0 or 1
      {__LINE__, kStartDisplay, {}, ERROR_SUCCESS},
      {__LINE__, kStartDisplay, {}, ERROR_BUSY},
      {__LINE__, kConfigure, {0x1004, 3}, ERROR_BUSY},             // not while it runs
      {__LINE__, kReleaseResource, {}, ERROR_BUSY},                // the display runs on it
      {__LINE__, kStartSource, {}, ERROR_NOT_READY},
      {__LINE__, kSourceParams, SourceParams(0x4F000000), ERROR_NOT_READY},  // no source resource
      {__LINE__, kRequestSource, {}, ERROR_SUCCESS},
      {__LINE__, kRequestSource, {}, ERROR_BUSY},
      {__LINE__, kStartSource, {}, ERROR_NOT_READY},               // parameters first
      {__LINE__, kSourceParams, Words(17, 0), ERROR_INVALID_PARAMETER},
      {__LINE__, kSourceParams, SourceParamsWith(8, 0x4F000002), ERROR_INVALID_PARAMETER},  // frame buffer off a word
      {__LINE__, kSourceParams, SourceParamsWith(9, 0), ERROR_INVALID_PARAMETER},           // an empty picture
      {__LINE__, kSourceParams, SourceParamsWith(11, 0), ERROR_INVALID_PARAMETER},
      {__LINE__, kSourceParams, SourceParamsWith(10, 2049), ERROR_INVALID_PARAMETER},       // wider than it scans
      {__LINE__, kSourceParams, SourceParamsWith(9, 2048), ERROR_SUCCESS},
      {__LINE__, kSourceParams, SourceParams(0), ERROR_SUCCESS},  // the address a failed escape leaves
      {__LINE__, kSourceParams, SourceParams(0x4F000000), ERROR_SUCCESS},
      {__LINE__, kStartSource, {}, ERROR_SUCCESS},
      {__LINE__, kReleaseSource, {}, ERROR_BUSY},
      {__LINE__, kStopDisplay, {}, ERROR_SUCCESS},
      {__LINE__, kStopDisplay, {}, ERROR_NOT_READY},
      {__LINE__, kReleaseResource, {}, ERROR_SUCCESS},
      {__LINE__, kStopSource, {}, ERROR_SUCCESS},
      {__LINE__, kStopSource, {}, ERROR_NOT_READY},
      {__LINE__, kReleaseSource, {}, ERROR_SUCCESS},
      {__LINE__, kReleaseSource, {}, ERROR_NOT_READY},
      {__LINE__, kRequestResource, {1}, ERROR_INVALID_PARAMETER},  // takes no record
      {__LINE__, 0xB0000190, {}, ERROR_NOT_SUPPORTED},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "step at line " << s.line << ": " << devices::tvd::RequestName(s.code));
    EXPECT_EQ(Send(s.code, s.in), s.expect);
  }
  const auto* state = devices::tvd::CurrentState();
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->resourceHeld || state->displayStarted || state->sourceResourceHeld || state->sourceStarted);
  EXPECT_EQ(state->sourceParams[8], 0x4F000000u);
}

TEST_F(TvdDriver, RecordsAtAddressesItCannotReachAreRefused) {
  ASSERT_EQ(Send(kRequestResource), static_cast<DWORD>(ERROR_SUCCESS));
  DWORD returned = 0;
  struct Case {
    const void* in;
    DWORD size;
  } const cases[] = {
      {nullptr, 8},                                 // a size without a record
      {reinterpret_cast<const void*>(0x1000), 8},  // the never-mapped first 64 KB
      {reinterpret_cast<const void*>(~uintptr_t{0} - 3), 8},  // wraps the address space
  };
  for (const auto& c : cases) {
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(DeviceIoControl(device_, kConfigure, const_cast<void*>(c.in), c.size, nullptr, 0, &returned, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  EXPECT_EQ(devices::tvd::CurrentState()->outputMode, 0u);
}

TEST_F(TvdDriver, StateOutlivesTheHandleAndFaultsNameTheDevice) {
  ASSERT_EQ(Send(kRequestResource), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(device_);
  device_ = CreateFileW(u"TVD0:", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(Send(kRequestResource), static_cast<DWORD>(ERROR_BUSY));  // the hardware still holds it

  std::string error;
  ASSERT_TRUE(board::faults::Add("ioctl TVD0: 0xB0000198", &error)) << error;
  EXPECT_NE(Send(kReleaseResource), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(devices::tvd::CurrentState()->resourceHeld);  // a faulted request does nothing
  EXPECT_EQ(Send(kReleaseResource), static_cast<DWORD>(ERROR_SUCCESS));

  ASSERT_TRUE(board::faults::Add("open TVD0:", &error)) << error;
  EXPECT_EQ(CreateFileW(u"TVD0:", GENERIC_READ, 3, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

using DisplayEscape = testing_support::BoardTest;

TEST_F(DisplayEscape, GivesTheFrameBufferAddressOnTheDisplayOnly) {
  HDC screen = GetDC(nullptr);
  DWORD address = 0xDEADBEEF;
  EXPECT_EQ(ExtEscape(screen, 0x20100, 0, nullptr, 4, reinterpret_cast<LPSTR>(&address)), 1);
  EXPECT_EQ(address, board::Screen::kPhysicalAddress);

  DWORD asked = 0x20100;
  EXPECT_EQ(ExtEscape(screen, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
  asked = 0x20101;
  EXPECT_EQ(ExtEscape(screen, QUERYESCSUPPORT, 4, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 0);
  EXPECT_EQ(ExtEscape(screen, 0x20101, 0, nullptr, 4, reinterpret_cast<LPSTR>(&address)), 0);

  uint16_t small = 0;
  EXPECT_LT(ExtEscape(screen, 0x20100, 0, nullptr, 2, reinterpret_cast<LPSTR>(&small)), 0);
  EXPECT_EQ(small, 0);
  EXPECT_LT(ExtEscape(screen, 0x20100, 0, nullptr, 4, nullptr), 0);
  ReleaseDC(nullptr, screen);

  HDC memory = CreateCompatibleDC(nullptr);
  address = 0;
  EXPECT_EQ(ExtEscape(memory, 0x20100, 0, nullptr, 4, reinterpret_cast<LPSTR>(&address)), 0);
  EXPECT_EQ(address, 0u);
  DeleteDC(memory);
  EXPECT_LT(ExtEscape(reinterpret_cast<HDC>(0x1234), 0x20100, 0, nullptr, 4, reinterpret_cast<LPSTR>(&address)), 0);
}

}  // namespace
