// The device manager (activation from the registry, opening by name, requests, faults),
// the device layer's context (posting, the clock, the caller's memory), and the power
// manager with PKM1:.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <windows.h>
#include <pm.h>

#include <board/pkm_device.h>

#include "board/clock.h"
#include "board/faults.h"
#include "board/trace.h"
#include "devices/device_context.h"
#include "devices/pkm_driver.h"
#include "kernel/driver.h"
#include "kernel/registry.h"
#include "kernel/strings.h"
#include "support/board_fixture.h"

namespace {

// The echo request the test driver answers. CTL_CODE puts device type 0x22 in the top word and
// function 0x801 shifted left by two in the low word, so the value is 0x00222004, which is the
// number the device trace prints and the fault specs below name.
constexpr DWORD kEcho = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x801, METHOD_BUFFERED, FILE_ANY_ACCESS);

// What the test driver was asked, in order.
std::vector<std::string>& Calls() {
  // A function-local static, so one list lasts across sessions. SetUp clears it, and a Deinit
  // caused by OpenBoard still shows up at its end.
  static std::vector<std::string> calls;
  return calls;
}

// A stream driver that logs each entry point into Calls() and answers only kEcho. Init refuses
// when the activation key holds a Refuse value.
class TestDriver : public kernel::StreamDriver {
 public:
  // The key arrives exactly as the caller passed it, leading backslash included. A false return
  // here is what ActivationFailures sees as ERROR_GEN_FAILURE.
  bool Init(const std::u16string& key) override {
    Calls().push_back("Init " + kernel::Utf16ToUtf8(key));
    return !kernel::registry::Read(HKEY_LOCAL_MACHINE, key, u"Refuse").has_value();
  }
  void Deinit() override { Calls().push_back("Deinit"); }
  // Only the access mask is logged. The share mode and the out value are ignored, and every open
  // succeeds.
  bool Open(uint32_t access, uint32_t, uint32_t*) override {
    Calls().push_back("Open " + std::to_string(access));
    return true;
  }
  void Close() override { Calls().push_back("Close"); }
  // Any other code, a null buffer, or an output smaller than the input fails with
  // ERROR_INVALID_PARAMETER. Otherwise the input is copied out and inSize is reported. For
  // example, 4 bytes in and 8 out succeeds with 4, while 4 in and 2 out fails.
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

// Registers the test.dll factory and writes Drivers\Test with Dll "TEST.DLL". That activation
// works at all shows the DLL name is matched without regard to case.
class Devices : public testing_support::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Calls().clear();
    kernel::device_manager::RegisterDriver(u"test.dll", [] { return std::make_unique<TestDriver>(); });
    kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Test", u"Dll", u"TEST.DLL");
    kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Test", u"Prefix", u"TST");
    board::faults::RegisterDevice("TST1:");  // the device it makes, for the faults to name
  }
};

// Walks one device through activation, open, requests, close and unload, then checks that the
// driver saw each step exactly once and in order.
TEST_F(Devices, ActivateOpenRequestDeactivate) {
  // The key has no Index value, and the device comes up as TST1:, the prefix followed by 1.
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
  // This driver overrides no read, so ReadFile fails with ERROR_INVALID_FUNCTION, and nothing
  // about it appears in Calls().
  EXPECT_FALSE(ReadFile(h, out, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FUNCTION));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(DeactivateDevice(active));
  // A second unload of the same activation handle fails. After that the name no longer opens, and
  // the error is ERROR_DEV_NOT_EXIST.
  EXPECT_FALSE(DeactivateDevice(active));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateFileW(u"TST1:", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));

  // Both requests appear, including the one the driver refused on size, so the size check happens
  // in the driver, not before it.
  const std::vector<std::string> expected = {
      "Init \\Drivers\\Test",
      "Open " + std::to_string(GENERIC_READ | GENERIC_WRITE),
      "IoControl " + std::to_string(kEcho),
      "IoControl " + std::to_string(kEcho),
      "Close",
      "Deinit",
  };
  EXPECT_EQ(Calls(), expected);
  // The third dev trace line is the first request. It gives the name, the code in hex, both sizes,
  // the result and the returned count.
  auto dev = board::trace::Lines("dev");
  ASSERT_GE(dev.size(), 3u);
  EXPECT_EQ(dev[2], "DeviceIoControl TST1: 0x00222004 in 4 out 8 -> TRUE 4");
}

// Each case pairs a registry shape with its error: no key, no Dll value, an unregistered DLL, an
// Init that refuses, and a prefix whose first device already exists.
TEST_F(Devices, ActivationFailures) {
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\NoDll", u"Prefix", u"NOD");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Unknown", u"Dll", u"nothing.dll");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Unknown", u"Prefix", u"UNK");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Refuse", u"Dll", u"test.dll");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Refuse", u"Prefix", u"REF");
  kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\Refuse", u"Refuse", 1);
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Pkm", u"Dll", u"test.dll");
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Pkm", u"Prefix", u"PKM");
  // The __LINE__ field names the failing case in the message, because one loop runs them all.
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
    // Clearing first means a stale error from an earlier case cannot pass the check.
    SetLastError(0);
    EXPECT_EQ(ActivateDevice(c.key, 0), nullptr) << "case at line " << c.line;
    EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
  }
  HANDLE first = ActivateDevice(u"Drivers\\Test", 0);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ActivateDevice(u"Drivers\\Test", 0), nullptr);  // TST1: is taken
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_IN_USE));
  // An Index value of 2 makes the next activation TST2:. Opening it as "tst2:" shows device names
  // match regardless of case.
  kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\Test", u"Index", 2);
  HANDLE second = ActivateDevice(u"Drivers\\Test", 0);
  ASSERT_NE(second, nullptr);
  HANDLE h = CreateFileW(u"tst2:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  // Deactivating with the device still open closes it for the program; the handle then fails.
  EXPECT_TRUE(DeactivateDevice(second));
  char b;
  // Once the device is unloaded, the still-open handle fails with ERROR_DEVICE_NOT_CONNECTED
  // rather than ERROR_INVALID_HANDLE, and CloseHandle on it still succeeds.
  EXPECT_FALSE(DeviceIoControl(h, kEcho, &b, 1, &b, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEVICE_NOT_CONNECTED));
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_TRUE(DeactivateDevice(first));
}

TEST_F(Devices, FaultsOnOpenRequestAndCall) {
  HANDLE active = ActivateDevice(u"Drivers\\Test", 0);
  ASSERT_NE(active, nullptr);
  // An open fault makes the device look absent, giving ERROR_DEV_NOT_EXIST. Clear removes it
  // before the real open below.
  ASSERT_TRUE(board::faults::Add("open TST1:", nullptr));
  EXPECT_EQ(CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DEV_NOT_EXIST));
  board::faults::Clear();

  HANDLE h = CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // "nth 2" fails only the second matching request, with ERROR_GEN_FAILURE, so the first and third
  // succeed.
  ASSERT_TRUE(board::faults::Add("ioctl TST1: 0x00222004 nth 2", nullptr));
  char in = 'x', out = 0;
  EXPECT_TRUE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_FALSE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  EXPECT_TRUE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  // The faulted request never reached the driver.
  EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "IoControl " + std::to_string(kEcho)), 2);

  // A call fault with an error number fails the API with that code; here 21 comes back as
  // ERROR_NOT_READY.
  ASSERT_TRUE(board::faults::Add("call DeviceIoControl error 21", nullptr));
  EXPECT_FALSE(DeviceIoControl(h, kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_READY));
  // Drivers\Other does not exist, which alone would give ERROR_FILE_NOT_FOUND. Getting
  // ERROR_GEN_FAILURE instead shows that ActivateDevice passes through the ActivateDeviceEx fault
  // before reading the registry.
  ASSERT_TRUE(board::faults::Add("call ActivateDeviceEx", nullptr));
  EXPECT_EQ(ActivateDevice(u"Drivers\\Other", 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  // A made-up handle value and an activation handle are both refused as invalid for a request.
  EXPECT_FALSE(DeviceIoControl(reinterpret_cast<HANDLE>(0x5555), kEcho, &in, 1, &out, 1, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(DeviceIoControl(active, kEcho, &in, 1, &out, 1, nullptr, nullptr));  // not an open device
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  CloseHandle(h);
  // A new session unloads what the last one activated.
  OpenBoard();
  // The unload is the last thing the driver saw, and TST1: no longer opens in the new session.
  EXPECT_EQ(Calls().back(), "Deinit");
  EXPECT_EQ(CreateFileW(u"TST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
}

// Adds nothing to the board fixture, and relies on PKM1: existing from boot.
class Power : public testing_support::BoardTest {};

// The caller's memory as a device sees it: only what the accessors pass is touched.
TEST(DeviceContextMemory, AccessorsRefuseWhatCannotBeTheCallersBuffer) {
  using devices::DeviceContext;
  // Turns a plain number into a pointer, so the cases can name raw addresses that no real buffer
  // sits at.
  const auto at = [](uint64_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); };
  constexpr uint64_t kEnd = DeviceContext::kAddressSpaceEnd;
  const size_t kHuge = static_cast<size_t>(-1);
  // buffer and bufferSize are what the caller gave, and offset and size are what the device asks
  // to touch. A case passes only if the buffer is non-null, starts at 0x10000 or above, and ends
  // at or before kEnd, and if offset plus size fits in bufferSize without wrapping. For example,
  // kEnd-8 with 8 bytes ends exactly at kEnd and passes, while 9 bytes does not.
  struct Case {
    int line;
    void* buffer;
    size_t bufferSize, offset, size;
    bool reachable;
  } cases[] = {
      {__LINE__, nullptr, 8, 0, 8, false},
      {__LINE__, nullptr, 0, 0, 0, false},
      {__LINE__, at(0x10), 8, 0, 8, false},           // a small number taken for an address
      {__LINE__, at(0xFFF8), 8, 0, 8, false},         // last bytes of the first 64 KB
      {__LINE__, at(0x10000), 8, 0, 8, true},         // the first address that can be mapped
      {__LINE__, at(0x10000), 8, 0, 9, false},        // more than the caller gave
      {__LINE__, at(0x10000), 8, 4, 4, true},
      {__LINE__, at(0x10000), 8, 4, 5, false},
      {__LINE__, at(0x10000), 8, 9, 0, false},        // an offset past the end
      {__LINE__, at(0x10000), 8, 8, 0, true},         // nothing at the end
      {__LINE__, at(0x10000), 8, 4, kHuge, false},    // offset + size wraps
      {__LINE__, at(0x10000), kHuge, kHuge - 1, 1, false},  // a size past the address space
      {__LINE__, at(kEnd - 8), 8, 0, 8, true},
      {__LINE__, at(kEnd - 8), 9, 0, 8, false},       // the buffer runs past the address space
      {__LINE__, at(kEnd), 8, 0, 8, false},
      {__LINE__, at(~uint64_t{0} - 3), 8, 0, 4, false},  // wraps round to zero
  };
  // Reachable only judges the numbers, so these cases touch no memory at the addresses they name.
  for (const auto& c : cases)
    EXPECT_EQ(DeviceContext::Reachable(c.buffer, c.bufferSize, c.offset, c.size), c.reachable)
        << "case at line " << c.line;

  // Real copies: a refused access copies nothing, in either direction.
  DeviceContext context("dev");
  uint8_t caller[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  uint8_t device[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  // Read copies from caller bytes 4 to 7 into device, so device becomes 5, 6, 7, 8.
  EXPECT_TRUE(context.Read(caller, sizeof caller, 4, device, 4));
  EXPECT_EQ(device[0], 5);
  EXPECT_EQ(device[3], 8);
  // A size of 6 cannot hold offset 4 plus 4 bytes, so both directions are refused. caller[4] still
  // being 5 shows Write copied nothing.
  EXPECT_FALSE(context.Read(caller, 6, 4, device, 4));
  EXPECT_FALSE(context.Write(caller, 6, 4, device, 4));
  EXPECT_EQ(caller[4], 5) << "a refused write reached the caller's buffer";
  // Writes device's 5, 6, 7, 8 into the start of caller.
  EXPECT_TRUE(context.Write(caller, sizeof caller, 0, device, 4));
  EXPECT_EQ(caller[0], 5);
  uint32_t word = 0x11223344;
  // Address 0x20 lies below the mappable range, and 3 bytes cannot hold a 4-byte record. Both fail
  // and leave word untouched.
  EXPECT_FALSE(context.WriteRecord(at(0x20), 4, word));
  EXPECT_FALSE(context.ReadRecord(caller, 3, &word));
  EXPECT_EQ(word, 0x11223344u);
}

// A device that posts to a window on the board clock: "post WINDOW MESSAGE after DELAY".
constexpr DWORD kPostLater = CTL_CODE(FILE_DEVICE_UNKNOWN, 0x802, METHOD_BUFFERED, FILE_ANY_ACCESS);
// The input record kPostLater takes. Its size must match exactly, or the request is refused.
struct PostLater {
  HWND window;
  uint32_t message;
  uint32_t delay;  // 0 posts at once and answers whether it could
};

// What each of the device's posts gave, in order.
std::vector<bool>& Posts() {
  // Each post's result is appended when the post happens, so delayed posts show up only after
  // their time. SetUp clears the list.
  static std::vector<bool> posts;
  return posts;
}

// A device built on devices::Device rather than a stream driver. It reads its record through
// context().ReadRecord, so an unreachable input is refused just like a wrong size.
class PostingDevice : public devices::Device {
 public:
  PostingDevice() : Device("dev") {}
  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void*, uint32_t, uint32_t*,
                 uint32_t* error) override {
    PostLater r;
    if (code != kPostLater || inSize != sizeof r || !context().ReadRecord(in, inSize, &r)) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    if (r.delay == 0) {
      Posts().push_back(context().Post(r.window, r.message, 7, 9));
      // A failed immediate post sets ERROR_INVALID_WINDOW_HANDLE through the comma expression and
      // yields false.
      return Posts().back() || (*error = ERROR_INVALID_WINDOW_HANDLE, false);
    }
    // Schedules the post on the board clock and answers true at once. The lambda keeps a copy of
    // r, so the caller's record may be gone by then. Every post carries wParam 7 and lParam 9.
    context().After(r.delay, [this, r] { Posts().push_back(context().Post(r.window, r.message, 7, 9)); });
    return true;
  }
};

// Registers poster.dll, makes a window whose class uses DefWindowProcW, then activates
// Drivers\Poster as PST1: and opens it for the tests.
class DeviceLayer : public testing_support::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Posts().clear();
    kernel::device_manager::RegisterDriver(u"poster.dll", [] { return std::make_unique<PostingDevice>(); });
    kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Poster", u"Dll", u"poster.dll");
    kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"Drivers\\Poster", u"Prefix", u"PST");
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"DeviceLayerTest";
    ASSERT_NE(RegisterClassW(&wc), 0);
    window_ = CreateWindowExW(0, u"DeviceLayerTest", u"w", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    activation_ = ActivateDevice(u"Drivers\\Poster", 0);
    ASSERT_NE(activation_, nullptr);
    device_ = CreateFileW(u"PST1:", 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(device_, INVALID_HANDLE_VALUE);
  }
  // The message is WM_USER + 1000, which is 0x7E8, the number the dev trace prints.
  bool Ask(HWND window, uint32_t delay) {
    PostLater r{window, WM_USER + 1000, delay};
    return DeviceIoControl(device_, kPostLater, &r, sizeof r, nullptr, 0, nullptr, nullptr);
  }
  // Takes the device's message for the window, if there is one.
  bool Took(MSG* m) { return PeekMessageW(m, window_, WM_USER + 1000, WM_USER + 1000, PM_REMOVE); }
  // Passing no object to WaitUntil moves board time forward by ms and runs each event that falls
  // due on the way.
  void Wait(board::Millis ms) { board::WaitUntil(nullptr, board::Now() + ms, board::WaitKind::Plain); }

  HWND window_ = nullptr;
  HANDLE activation_ = nullptr;
  HANDLE device_ = INVALID_HANDLE_VALUE;
};

// The post lands at 50 ms despite a fault failing every PostMessageW, and the program's last error
// stays 1234, so the device's Post neither goes through that fault nor sets the program's error.
TEST_F(DeviceLayer, PostsWhenItsEventComesWithoutTouchingTheProgramsState) {
  ASSERT_TRUE(Ask(window_, 50));
  // What the program does meanwhile does not reach the device's post.
  ASSERT_TRUE(board::faults::Add("call PostMessageW always", nullptr));
  SetLastError(1234);
  MSG m;
  // At 49 ms nothing has come yet, and one more millisecond reaches the 50 ms event.
  Wait(49);
  EXPECT_FALSE(Took(&m)) << "posted before its time";
  Wait(1);
  ASSERT_TRUE(Took(&m));
  EXPECT_EQ(m.hwnd, window_);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(m.lParam, 9);
  EXPECT_EQ(m.time, 50u);
  EXPECT_EQ(GetLastError(), 1234u);
  EXPECT_EQ(Posts(), std::vector<bool>{true});
}

// Three refusals are recorded: the destroyed window now, a null window now, and the destroyed
// window 10 ms later. Nothing reaches any queue, and each refusal is traced.
TEST_F(DeviceLayer, APostToNoWindowIsRefusedAndTraced) {
  HWND gone = CreateWindowExW(0, u"DeviceLayerTest", u"gone", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(DestroyWindow(gone));
  EXPECT_FALSE(Ask(gone, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(Ask(nullptr, 0));
  ASSERT_TRUE(Ask(gone, 10));  // the window may go before the event comes: the post fails then
  Wait(10);
  EXPECT_EQ(Posts(), (std::vector<bool>{false, false, false}));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  auto dev = board::trace::Lines("dev");
  EXPECT_EQ(std::count_if(dev.begin(), dev.end(),
                          [](const std::string& l) { return l.find("post 0x7E8 to") == 0 &&
                                                            l.find("refused: no such window") != std::string::npos; }),
            3);
}

// Posts are scheduled at 20 and 40 ms. Unloading after the first fired cancels the second, and the
// board clock then holds no event at all, so it was removed rather than left to fire.
TEST_F(DeviceLayer, UnloadingCancelsWhatTheDeviceScheduled) {
  ASSERT_TRUE(Ask(window_, 20));
  ASSERT_TRUE(Ask(window_, 40));
  Wait(20);
  EXPECT_EQ(Posts().size(), 1u);
  EXPECT_TRUE(DeactivateDevice(activation_));  // the handle stays open: the driver lives on
  Wait(40);
  EXPECT_EQ(Posts().size(), 1u) << "an unloaded device still posted";
  EXPECT_FALSE(board::NextEventTime().has_value());
  CloseHandle(device_);
}

// Each case sends no input. A successful IOCTL_POWER_GET writes the boot state D4 and returns the
// record size, while each failure leaves returned at 0.
TEST_F(Power, Pkm1ChecksItsRecordAndHasABackend) {
  HANDLE h = CreateFileW(board::kPkmDeviceName, 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  board::PkmPowerRecord state = D1;
  const auto at = [](uintptr_t address) { return reinterpret_cast<void*>(address); };
  struct Case {
    int line;
    DWORD code;
    void* out;
    DWORD outSize;
    DWORD error;  // 0: succeeds
  } cases[] = {
      {__LINE__, IOCTL_POWER_GET, &state, sizeof state, 0},
      {__LINE__, IOCTL_POWER_GET, &state, sizeof state - 1, ERROR_INVALID_PARAMETER},
      {__LINE__, IOCTL_POWER_GET, nullptr, sizeof state, ERROR_INVALID_PARAMETER},
      {__LINE__, IOCTL_POWER_GET, at(0x40), sizeof state, ERROR_INVALID_PARAMETER},
      {__LINE__, IOCTL_POWER_SET, at(0x40), sizeof state, ERROR_INVALID_PARAMETER},
      {__LINE__, IOCTL_POWER_SET, &state, 2, ERROR_INVALID_PARAMETER},
      {__LINE__, 0x12345, &state, sizeof state, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    // Resetting to D1 means a success must really overwrite state with D4, and 99 catches a
    // failure that leaves returned unset.
    state = D1;
    DWORD returned = 99;
    BOOL ok = DeviceIoControl(h, c.code, nullptr, 0, c.out, c.outSize, &returned, nullptr);
    EXPECT_EQ(ok, c.error == 0) << "case at line " << c.line;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
      EXPECT_EQ(returned, 0u) << "case at line " << c.line;
    } else {
      EXPECT_EQ(state, D4) << "case at line " << c.line;
      EXPECT_EQ(returned, sizeof state) << "case at line " << c.line;
    }
  }
  // Answering GET requests changes nothing: the state stays 4 (D4) and no transition is recorded.
  EXPECT_EQ(devices::pkm::PowerState(), 4);
  EXPECT_TRUE(devices::pkm::Transitions().empty());

  // The backend sets the state and makes requests fail without a request of its own.
  devices::pkm::SetPowerState(D2);
  // GetDevicePower reports the state the backend set, D2, and the backend's own set records no
  // transition.
  CEDEVICE_POWER_STATE got = PwrDeviceUnspecified;
  EXPECT_EQ(GetDevicePower(const_cast<char16_t*>(u"PKM1:"), POWER_NAME, &got), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(got, D2);
  // Fails exactly the next request with ERROR_BUSY, so the second read succeeds again.
  devices::pkm::FailRequests(ERROR_BUSY, 1);
  EXPECT_EQ(GetDevicePower(const_cast<char16_t*>(u"PKM1:"), POWER_NAME, &got), static_cast<DWORD>(ERROR_BUSY));
  EXPECT_EQ(GetDevicePower(const_cast<char16_t*>(u"PKM1:"), POWER_NAME, &got), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(devices::pkm::Transitions().empty());
  CloseHandle(h);
}



// Starting from D4, a D0 requirement raises PKM1: to 0. The device follows the highest requirement
// still held, dropping to 2 and then 4 as they are released.
TEST_F(Power, RequirementHoldsPkm1InD0) {
  EXPECT_EQ(devices::pkm::PowerState(), 4);
  HANDLE r = SetPowerRequirement(const_cast<char16_t*>(u"PKM1:"), D0, POWER_NAME, nullptr, 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(devices::pkm::PowerState(), 0);
  CEDEVICE_POWER_STATE state = PwrDeviceUnspecified;
  EXPECT_EQ(GetDevicePower(const_cast<char16_t*>(u"PKM1:"), POWER_NAME, &state), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(state, D0);
  // The lowercase name reaches the same device.
  HANDLE r2 = SetPowerRequirement(const_cast<char16_t*>(u"pkm1:"), D2, POWER_NAME, nullptr, 0);
  ASSERT_NE(r2, nullptr);
  EXPECT_EQ(devices::pkm::PowerState(), 0);  // the highest requirement wins
  EXPECT_EQ(ReleasePowerRequirement(r), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(devices::pkm::PowerState(), 2);
  EXPECT_EQ(ReleasePowerRequirement(r2), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(devices::pkm::PowerState(), 4);
  // A requirement already released is refused with ERROR_INVALID_PARAMETER.
  EXPECT_EQ(ReleasePowerRequirement(r2), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // A transition is recorded for every requirement change, even the D2 one that left the state at
  // 0.
  EXPECT_EQ(devices::pkm::Transitions(), (std::vector<int>{0, 0, 2, 4}));
  auto pm = board::trace::Lines("pm");
  ASSERT_FALSE(pm.empty());
  EXPECT_EQ(pm.front().rfind("SetPowerRequirement PKM1: D0 -> ", 0), 0u);
}

// Each setup failure returns null with its error: an unknown device, an open fault, call faults
// with the default or a given code (1167 comes back as ERROR_DEVICE_NOT_CONNECTED), an
// out-of-range state, and flags without POWER_NAME.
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
    // Clearing first keeps one case's fault from reaching the next.
    board::faults::Clear();
    if (c.fault) {
      ASSERT_TRUE(board::faults::Add(c.fault, nullptr));
    }
    SetLastError(0);
    EXPECT_EQ(SetPowerRequirement(const_cast<char16_t*>(c.device), c.state, c.flags, nullptr, 0), nullptr)
        << "case at line " << c.line;
    EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
  }
  // No failed call touched the device: it is still D4 with no transitions.
  EXPECT_EQ(devices::pkm::PowerState(), 4);
  EXPECT_TRUE(devices::pkm::Transitions().empty());
}

}  // namespace
