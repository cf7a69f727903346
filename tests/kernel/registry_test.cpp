// The registry: Win32 results and sizes, and persistence from one session to the next.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <windows.h>

#include "board/faults.h"
#include "kernel/registry.h"
#include "support/board_fixture.h"

namespace {

class Registry : public testing_support::BoardTest {
 protected:
  HKEY Create(const char16_t* path) {
    HKEY k = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disposition),
              ERROR_SUCCESS);
    return k;
  }
};

TEST_F(Registry, ValuesAndTheirSizes) {
  HKEY k = Create(u"\\Corvane\\BCExample");
  ASSERT_NE(k, nullptr);
  DWORD one = 1;
  const char16_t text[] = u"bc_example.dll";
  EXPECT_EQ(RegSetValueExW(k, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, u"Dll", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, u"Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 2),
            ERROR_INVALID_PARAMETER);  // a REG_DWORD is 4 bytes

  DWORD type = 0, value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(k, u"index", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(size, 4u);

  size = 0;
  EXPECT_EQ(RegQueryValueExW(k, u"Dll", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  char16_t small[4] = {u'#', u'#', u'#', u'#'};
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(k, u"Dll", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(small[0], u'#');  // nothing read past what it holds, nothing copied
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(k, u"Dll", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);

  EXPECT_EQ(RegDeleteValueW(k, u"DLL"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"Dll"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(k, u"Index", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);

  HKEY o = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"CORVANE\\bcexample", 0, KEY_READ, &o), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Corvane\\Nothing", 0, KEY_READ, &o), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Corvane"), ERROR_SUCCESS);  // with what is below it, as on CE
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Corvane\\BCExample", 0, KEY_READ, &o), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Corvane"), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, SurvivesASecondSession) {
  HKEY k = Create(u"Software\\Test");
  DWORD disposition = 0;
  HKEY again = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\test", 0, nullptr, 0, 0, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(again);
  const char16_t text[] = u"quote \" back\\slash \u00e9 \U0001F600\nline";
  const BYTE blob[] = {0, 1, 0xFE, 0xFF};
  const char16_t odd[] = u"no terminator";
  DWORD dword = 0xDEADBEEF;
  RegSetValueExW(k, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  RegSetValueExW(k, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), sizeof odd - 2);
  RegSetValueExW(k, u"Blob", 0, REG_BINARY, blob, sizeof blob);
  RegSetValueExW(k, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4);
  RegSetValueExW(k, u"Empty", 0, REG_BINARY, nullptr, 0);
  RegCloseKey(k);
  HKEY user = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Empty\\Key", 0, nullptr, 0, 0, nullptr, &user, nullptr);
  RegCloseKey(user);

  OpenBoard();  // the same BOARD_DIR: a second run
  HKEY o = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Test", 0, KEY_READ, &o), ERROR_SUCCESS);
  struct Case {
    const char16_t* name;
    DWORD type;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {u"Text", REG_SZ, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(text),
                                             reinterpret_cast<const uint8_t*>(text) + sizeof text)},
      {u"Odd", REG_SZ, std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(odd),
                                            reinterpret_cast<const uint8_t*>(odd) + sizeof odd - 2)},
      {u"Blob", REG_BINARY, std::vector<uint8_t>(blob, blob + sizeof blob)},
      {u"", REG_DWORD, {0xEF, 0xBE, 0xAD, 0xDE}},
      {u"Empty", REG_BINARY, {}},
  };
  for (const auto& c : cases) {
    BYTE buf[128];
    DWORD type = 0, size = sizeof buf;
    ASSERT_EQ(RegQueryValueExW(o, c.name, nullptr, &type, buf, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), c.bytes);
  }
  RegCloseKey(o);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Empty\\Key", 0, KEY_READ, &o), ERROR_SUCCESS);
  RegCloseKey(o);
  // The file is text a person can read.
  std::ifstream in(kernel::registry::FilePath());
  std::string file((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Software\\Test]"), std::string::npos);
  EXPECT_NE(file.find("@=dword:deadbeef"), std::string::npos);
  EXPECT_NE(file.find("\"Blob\"=hex(3):00,01,fe,ff"), std::string::npos);
}

TEST_F(Registry, VolatileKeysDoNotPersist) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Temp", 0, nullptr, REG_OPTION_VOLATILE, 0, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  OpenBoard();
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Temp", 0, 0, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, FaultsAndHelpers) {
  ASSERT_TRUE(board::faults::Add("call RegOpenKeyExW error 1011", nullptr));
  HKEY k = nullptr;
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"\\Drivers\\X", u"Prefix", u"XYZ");
  kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\X", u"Index", 3);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\X", 0, 0, &k), ERROR_CANTOPEN);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\X", 0, 0, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(kernel::registry::ReadString(HKEY_LOCAL_MACHINE, u"drivers\\x", u"prefix"), u"XYZ");
  EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"drivers\\x", u"Index"), 3u);
  EXPECT_FALSE(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"drivers\\x", u"Prefix").has_value());
  EXPECT_FALSE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"drivers\\y", nullptr));
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4444), u"x", 0, 0, &k), ERROR_INVALID_HANDLE);
}

}  // namespace
