// The device manager (activation from the registry, opening by name, requests, faults)
// and the power manager with PKM1:.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <windows.h>
#include <pm.h>

#include "kernel/driver.h"
#include "board/faults.h"
#include "devices/pkm_device.h"
#include "board/trace.h"
#include "kernel/registry.h"
#include "kernel/strings.h"
#include "support/board_fixture.h"

namespace {

constexpr DWORD kEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);

// What the test driver was asked, in order.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

class TestDriver : public kernel::StreamDriver {
 public:
  bool Init(const std::u16string& key) override {
    Calls().push_back("Init " + kernel::Utf16ToUtf8(key));
    return !kernel::registry::Read(HKEY_LOCAL_MACHINE, key, u"Refuse").has_value();
  }
  void Deinit() override { Calls().push_back("Deinit"); }
  bool Open(uint32_t access, uint32_t, uint32_t*) override {
    Calls().push_back("Open " + std::to_string(access));
    return true;
  }
  void Close() override { Calls().push_back("Close"); }
  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                 uint32_t* error) override {
    Calls().push_back("IoControl " + std::to_string(code));
    if (code != kEcho || !in || !out || outSize < inSize) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    std::memcpy(out, in, inSize);
    *returned = inSize;
    return true;
  }
};

class Devices : public testing_support::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Calls().clear();
    kernel::devices::RegisterDriver(u"test.dll", [] { return std::make_unique<TestDriver>(); });
    kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Test", u"Dll", u"TEST.DLL");
    kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Test", u"Prefix", u"TST");
  }
};

TEST_F(Devices, ActivateOpenRequestDeactivate) {
  HANDLE active = ActivateDeviceEx(u"\\Drivers\\Test", nullptr, 0, nullptr);
  ASSERT_NE(active, nullptr);
  ASSERT_NE(active, INVALID_HANDLE_VALUE);
  HANDLE h = CreateFileW(u"TST1:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char in[4] = {'p', 'i', 'n', 'g'}, out[8] = {};
  DWORD returned = 0;
  EXPECT_TRUE(DeviceIoControl(h, kEcho, in, 4, out, 8, &returned, nullptr));
  EXPECT_EQ(returned, 4u);
  EXPECT_EQ(std::string(out, 4), "ping");
  EXPECT_FALSE(DeviceIoControl(h, kEcho, in, 4, out, 2, &returned, nullptr));  // the driver checks sizes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD n;
  EXPECT_FALSE(ReadFile(h, out, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(DeactivateDevice(active));
  EXPECT_FALSE(DeactivateDevice(active));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateFileW(u"TST1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));

  const std::vector<std::string> expected = {
      "Init \\Drivers\\Test",
      "Open " + std::to_string(GENERIC_READ | GENERIC_WRITE),
      "IoControl " + std::to_string(kEcho),
      "IoControl " + std::to_string(kEcho),
      "Close",
      "Deinit",
  };
  EXPECT_EQ(Calls(), expected);
  auto dev = board::trace::Lines("dev");
  ASSERT_GE(dev.size(), 3u);
  EXPECT_EQ(dev[2], "DeviceIoControl TST1: 0x00222004 in 4 out 8 -> TRUE 4");
}

TEST_F(Devices, ActivationFailures) {
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\NoDll", u"Prefix", u"NOD");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Unknown", u"Dll", u"nothing.dll");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Unknown", u"Prefix", u"UNK");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Refuse", u"Dll", u"test.dll");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Refuse", u"Prefix", u"REF");
  kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\Refuse", u"Refuse", 1);
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Pkm", u"Dll", u"test.dll");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Pkm", u"Prefix", u"PKM");
  struct Case {
    int line;
    const char16_t* key;
    DWORD error;
  } cases[] = {
      {__LINE__, u"Drivers\\Missing", ERROR_FILE_NOT_FOUND},
      {__LINE__, u"Drivers\\NoDll", ERROR_INVALID_PARAMETER},
      {__LINE__, u"Drivers\\Unknown", ERROR_MOD_NOT_FOUND},
      {__LINE__, u"Drivers\\Refuse", ERROR_GEN_FAILURE},
      {__LINE__, u"Drivers\\Pkm", ERROR_DEVICE_IN_USE},  // PKM1: is there from boot
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(ActivateDevice(c.key, 0), nullptr) << "case at line " << c.line;
    EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
  }
  HANDLE first = ActivateDevice(u"Drivers\\Test", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ActivateDevice(u"Drivers\\Test", 0), nullptr);  // TST1: is taken
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_IN_USE));
  kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\Test", u"Index", 2);
  HANDLE second = ActivateDevice(u"Drivers\\Test", 0);
  ASSERT_NE(second, nullptr);
  HANDLE h = CreateFileW(u"tst2:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  // Deactivating with the device still open closes it for the program; the handle then fails.
  EXPECT_TRUE(DeactivateDevice(second));
  char b;
  EXPECT_FALSE(DeviceIoControl(h, kEcho, &b, 1, &b, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(DeactivateDevice(first));
}

TEST_F(Devices, FaultsOnOpenRequestAndCall) {
  HANDLE active = ActivateDevice(u"Drivers\\Test", 0);
  ASSERT_NE(active, nullptr);
  ASSERT_TRUE(board::faults::Add("open TST1:", nullptr));
  EXPECT_EQ(CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  board::faults::Clear();

  HANDLE h = CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(board::faults::Add("ioctl TST1: 0x00222004 nth 2", nullptr));
  char in = 'x', out = 0;
  EXPECT_TRUE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_FALSE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_TRUE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  // The faulted request never reached the driver.
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "IoControl " + std::to_string(kEcho)), 2);

  ASSERT_TRUE(board::faults::Add("call DeviceIoControl error 21", nullptr));
  EXPECT_FALSE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  ASSERT_TRUE(board::faults::Add("call ActivateDeviceEx", nullptr));
  EXPECT_EQ(ActivateDevice(u"Drivers\\Other", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x5555), kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeviceIoControl(active, kEcho, &in, 1, &out, 1, nullptr, nullptr));  // not an open device
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(h);
  // A new session unloads what the last one activated.
  OpenBoard();
  EXPECT_EQ(Calls().back(), "Deinit");
  EXPECT_EQ(CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

class Power : public testing_support::BoardTest {};

TEST_F(Power, RequirementHoldsPkm1InD0) {
  EXPECT_EQ(board::pkm::PowerState(), 4);
  HANDLE r = SetPowerRequirement(const_cast<char16_t*>(u"PKM1:"), D0, POWER_NAME, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(board::pkm::PowerState(), 0);
  CEDEVICE_POWER_STATE state = PwrDeviceUnspecified;
  EXPECT_EQ(GetDevicePower(const_cast<char16_t*>(u"PKM1:"), POWER_NAME, &state), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(state, D0);
  HANDLE r2 = SetPowerRequirement(const_cast<char16_t*>(u"pkm1:"), D2, POWER_NAME, nullptr, 0);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(board::pkm::PowerState(), 0);  // the highest requirement wins
  EXPECT_EQ(ReleasePowerRequirement(r), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(board::pkm::PowerState(), 2);
  EXPECT_EQ(ReleasePowerRequirement(r2), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(board::pkm::PowerState(), 4);
  EXPECT_EQ(ReleasePowerRequirement(r2), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(board::pkm::Transitions(), (std::vector<int>{0, 0, 2, 4}));
  auto pm = board::trace::Lines("pm");
  ASSERT_FALSE(pm.empty());
  EXPECT_EQ(pm.front().rfind("SetPowerRequirement PKM1: D0 -> ", 0), 0u);
}

TEST_F(Power, FailuresReturnNullWithTheError) {
  struct Case {
    int line;
    const char* fault;
    const char16_t* device;
    CEDEVICE_POWER_STATE state;
    ULONG flags;
    DWORD error;
  } cases[] = {
      {__LINE__, nullptr, u"XYZ1:", D0, POWER_NAME, ERROR_DEV_NOT_EXIST},
      {__LINE__, "open PKM1:", u"PKM1:", D0, POWER_NAME, ERROR_DEV_NOT_EXIST},
      {__LINE__, "call SetPowerRequirement", u"PKM1:", D0, POWER_NAME, ERROR_GEN_FAILURE},
      {__LINE__, "call SetPowerRequirement error 1167", u"PKM1:", D0, POWER_NAME, ERROR_DEVICE_NOT_CONNECTED},
      {__LINE__, nullptr, u"PKM1:", PwrDeviceMaximum, POWER_NAME, ERROR_INVALID_PARAMETER},
      {__LINE__, nullptr, u"PKM1:", D0, 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    board::faults::Clear();
    if (c.fault) {
      ASSERT_TRUE(board::faults::Add(c.fault, nullptr));
    }
    SetLastError(0);
    EXPECT_EQ(SetPowerRequirement(const_cast<char16_t*>(c.device), c.state, c.flags, nullptr, 0), nullptr)
        << "case at line " << c.line;
    EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
  }
  EXPECT_EQ(board::pkm::PowerState(), 4);
  EXPECT_TRUE(board::pkm::Transitions().empty());
}

}  // namespace
