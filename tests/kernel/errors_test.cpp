// Errors and their texts, local memory, time, debug output and the program's module.
#include <gtest/gtest.h>

#include <windows.h>

#include "board/clock.h"
#include "board/faults.h"
#include "kernel/handles.h"
#include "kernel/strings.h"
#include "support/board_fixture.h"

namespace {

class Errors : public testing_support::BoardTest {};

struct TextCase {
  DWORD code;
  // Each case gives a system error code and the text expected for it.
  const char16_t* text;  // null: the system has none
};

TEST_F(Errors, FormatMessageGivesTheSystemTexts) {
  const TextCase cases[] = {
      {ERROR_FILE_NOT_FOUND, u"The system cannot find the file specified.\r\n"},
      {ERROR_ACCESS_DENIED, u"Access is denied.\r\n"},
      {ERROR_GEN_FAILURE, u"A device attached to the system is not functioning.\r\n"},
      {ERROR_DEV_NOT_EXIST, u"The specified network resource or device is no longer available.\r\n"},
      {ERROR_INVALID_PARAMETER, u"The parameter is incorrect.\r\n"},
      {ERROR_DEVICE_NOT_CONNECTED, u"The device is not connected.\r\n"},
      {0x12345, nullptr},
      {0x80004005, nullptr},
  };
  for (const auto& c : cases) {
    WCHAR buf[256];
    SetLastError(0);
    // With a caller buffer, the count excludes the terminator but includes the "\r\n" line end.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, c.code,
                             MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buf, 256, nullptr);
    if (c.text) {
      EXPECT_EQ(n, std::u16string(c.text).size()) << c.code;
      EXPECT_EQ(std::u16string(buf), c.text) << c.code;
      LPWSTR allocated = nullptr;
      // ALLOCATE_BUFFER writes a new pointer into the buffer argument, hence passing &allocated
      // cast to LPWSTR. LocalFree returns null once it frees it.
      n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, c.code, 0,
                         reinterpret_cast<LPWSTR>(&allocated), 0, nullptr);
      ASSERT_NE(allocated, nullptr);
      EXPECT_EQ(std::u16string(allocated), c.text);
      EXPECT_EQ(LocalFree(allocated), nullptr);
    } else {
      // Codes with no system text, including an HRESULT, give 0 and ERROR_MR_MID_NOT_FOUND.
      EXPECT_EQ(n, 0u) << c.code;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MR_MID_NOT_FOUND)) << c.code;
    }
  }
  WCHAR small[4];
  // Four characters cannot hold the text, so nothing is written and ERROR_INSUFFICIENT_BUFFER is
  // set.
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, small, 4, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  WCHAR line[64];
  // MAX_WIDTH_MASK drops the line end, leaving the 17 characters of "Access is denied.".
  EXPECT_EQ(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_MAX_WIDTH_MASK, nullptr, ERROR_ACCESS_DENIED,
                           0, line, 64, nullptr),
            17u);
  EXPECT_EQ(std::u16string(line), u"Access is denied.");
}

TEST_F(Errors, LocalMemory) {
  auto* p = static_cast<BYTE*>(LocalAlloc(LPTR, 16));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(LocalFree(p), nullptr);
  int notOurs;
  // Memory that did not come from LocalAlloc is handed back unfreed, with ERROR_INVALID_HANDLE.
  EXPECT_EQ(LocalFree(&notOurs), &notOurs);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  // A LocalAlloc call fault fails the allocation with ERROR_NOT_ENOUGH_MEMORY.
  ASSERT_TRUE(board::faults::Add("call LocalAlloc", nullptr));
  EXPECT_EQ(LocalAlloc(LPTR, 16), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST_F(Errors, SleepLetsBoardTimePassAndRunsEvents) {
  std::vector<DWORD> fired;
  board::After(30, [&] { fired.push_back(GetTickCount()); });
  DWORD start = GetTickCount();
  // Sleep(0) moves no board time, so the 30 ms event has not run.
  Sleep(0);
  EXPECT_TRUE(fired.empty());
  // Sleep(50) moves the tick count by exactly 50 and runs the event at start + 30 on the way.
  Sleep(50);
  EXPECT_EQ(GetTickCount() - start, 50u);
  EXPECT_EQ(fired, std::vector<DWORD>{start + 30});
}

TEST_F(Errors, DebugOutputIsExactlyTheText) {
  testing::internal::CaptureStderr();
  // %s takes a wide string and %S a narrow one. Output is written as UTF-8, so é becomes C3 A9,
  // and a null string writes nothing.
  NKDbgPrintfW(u"%s=%d %S\r\n", u"caf\u00e9", 5, "x");
  OutputDebugStringW(u"no line end");
  OutputDebugStringW(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "caf\xC3\xA9=5 x\r\nno line end");
}

TEST_F(Errors, TheProgramsModule) {
  HMODULE self = GetModuleHandleW(nullptr);
  EXPECT_NE(self, nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), self);
  WCHAR name[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, name, MAX_PATH);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(std::u16string(name), u"\\Windows\\kernel_tests.exe");
  WCHAR cut[5];
  // A 5-character buffer gets 4 characters plus a terminator. The return is the buffer size, and
  // the error is ERROR_INSUFFICIENT_BUFFER.
  EXPECT_EQ(GetModuleFileNameW(self, cut, 5), 5u);
  EXPECT_EQ(std::u16string(cut), u"\\Win");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(GetModuleHandleW(u"other.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(Errors, ANewSessionClosesLeftHandles) {
  HANDLE h = CreateFileW(u"\\Windows\\infend.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_GT(kernel::OpenHandleCount(), 0u);
  // Opening a new session closes the handle left open here.
  OpenBoard();
  EXPECT_EQ(kernel::OpenHandleCount(), 0u);
}

}  // namespace
