// The registry: Win32 results and sizes, persistence from one session to the next, and
// the file shared by the programs of one board.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include <windows.h>

#include "board/faults.h"
#include "kernel/registry.h"
#include "kernel/strings.h"
#include "board/session.h"
#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

// Create opens or makes a key under HKEY_LOCAL_MACHINE with full access. A failure is recorded
// without stopping the test, and the returned handle stays null.
class Registry : public testing_support::BoardTest {
 protected:
  // Keeps the null handle when the call fails, so callers can ASSERT_NE on it.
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
  // A REG_DWORD takes exactly 4 bytes, as the refused 2-byte set below shows.
  EXPECT_EQ(RegSetValueExW(k, u"Index", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_SUCCESS);
  // sizeof text counts the terminator: 15 UTF-16 units, 30 bytes.
  EXPECT_EQ(RegSetValueExW(k, u"Dll", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExW(k, u"Bad", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 2),
            ERROR_INVALID_PARAMETER);  // a REG_DWORD is 4 bytes

  DWORD type = 0, value = 0, size = sizeof value;
  // Value names are looked up without case.
  EXPECT_EQ(RegQueryValueExW(k, u"index", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(size, 4u);

  size = 0;
  // A null data pointer asks for the size alone: 30 bytes.
  EXPECT_EQ(RegQueryValueExW(k, u"Dll", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, sizeof text);
  char16_t small[4] = {u'#', u'#', u'#', u'#'};
  size = sizeof small;
  // The 8-byte buffer is too small: the call reports ERROR_MORE_DATA and the needed 30 bytes.
  EXPECT_EQ(RegQueryValueExW(k, u"Dll", nullptr, &type, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(small[0], u'#');  // nothing read past what it holds, nothing copied
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  // Data without a size pointer is refused.
  EXPECT_EQ(RegQueryValueExW(k, u"Dll", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr),
            ERROR_INVALID_PARAMETER);

  // Deletion also ignores case, so the second delete finds nothing.
  EXPECT_EQ(RegDeleteValueW(k, u"DLL"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"Dll"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  // The handle is dead after closing, for RegCloseKey and RegQueryValueExW alike.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(k, u"Index", nullptr, &type, nullptr, &size), ERROR_INVALID_HANDLE);

  HKEY o = nullptr;
  // Opens without a leading backslash and without regard to case; create accepted "\Corvane" with
  // one.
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
  // A different case and a leading backslash still find the same key, reported as
  // REG_OPENED_EXISTING_KEY.
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\SOFTWARE\\test", 0, nullptr, 0, 0, nullptr, &again, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(again);
  // The string holds a quote, a backslash, a non-ASCII letter, a surrogate pair and a newline,
  // each of which the text file must carry through.
  const char16_t text[] = u"quote \" back\\slash \u00e9 \U0001F600\nline";
  const BYTE blob[] = {0, 1, 0xFE, 0xFF};
  const char16_t odd[] = u"no terminator";
  DWORD dword = 0xDEADBEEF;
  RegSetValueExW(k, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  // Stored without its terminator; the next session reads it back terminated, at the full sizeof
  // odd.
  RegSetValueExW(k, u"Odd", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), sizeof odd - 2);
  RegSetValueExW(k, u"Blob", 0, REG_BINARY, blob, sizeof blob);
  // A null name sets the key's default value, read back under an empty name and written as "@".
  RegSetValueExW(k, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4);
  RegSetValueExW(k, u"Empty", 0, REG_BINARY, nullptr, 0);
  RegCloseKey(k);
  HKEY user = nullptr;
  // A key with no values, under another root, must persist too.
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
                                            reinterpret_cast<const uint8_t*>(odd) + sizeof odd)},  // terminated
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
  std::string file = testing_support::ReadFile(kernel::registry::FilePath());
  // The header is the root name and path in brackets, "@" names the default value, and REG_BINARY
  // is written as hex(3) with comma-separated bytes.
  EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Software\\Test]"), std::string::npos);
  EXPECT_NE(file.find("@=dword:deadbeef"), std::string::npos);
  EXPECT_NE(file.find("\"Blob\"=hex(3):00,01,fe,ff"), std::string::npos);
}

TEST_F(Registry, VolatileKeysDoNotPersist) {
  HKEY k = nullptr;
  // A volatile key lives only in this session's memory, so the next session does not find it.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Temp", 0, nullptr, REG_OPTION_VOLATILE, 0, nullptr, &k, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(k);
  OpenBoard();
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Temp", 0, 0, &k), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, FaultsAndHelpers) {
  // The fault hits the next RegOpenKeyExW and returns 1011, seen as ERROR_CANTOPEN. The helpers
  // below do not use it up: the explicit open after them is the one that fails.
  ASSERT_TRUE(board::faults::Add("call RegOpenKeyExW error 1011", nullptr));
  HKEY k = nullptr;
  // The helpers accept a path with or without a leading backslash; both writes reach Drivers\X.
  kernel::registry::WriteString(HKEY_LOCAL_MACHINE, u"\\Drivers\\X", u"Prefix", u"XYZ");
  kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Drivers\\X", u"Index", 3);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\X", 0, 0, &k), ERROR_CANTOPEN);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Drivers\\X", 0, 0, &k), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(kernel::registry::ReadString(HKEY_LOCAL_MACHINE, u"drivers\\x", u"prefix"), u"XYZ");
  EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"drivers\\x", u"Index"), 3u);
  // Prefix holds a string, so reading it as a DWORD gives no value.
  EXPECT_FALSE(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"drivers\\x", u"Prefix").has_value());
  EXPECT_FALSE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"drivers\\y", nullptr));
  // A made-up root handle is refused before the path is looked at.
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(0x4444), u"x", 0, 0, &k), ERROR_INVALID_HANDLE);
}

// Copies n raw bytes into a vector so stored data can be compared byte for byte.
std::vector<uint8_t> Bytes(const void* p, size_t n) {
  return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
}

// What RegSetValueExW stores, and what it refuses.
TEST_F(Registry, SetValueStoresWhatTheDeviceStores) {
  // Each row sets a value and reads it back; a refused set must leave no value behind.
  HKEY k = Create(u"Software\\Set");
  const char16_t text[] = u"abc";
  const BYTE odd[] = {'a', 0, 'b'};
  DWORD one = 1;
  const std::u16string longestName(255, u'v'), tooLongName(256, u'v');
  struct Case {
    int line;
    std::u16string name;
    DWORD type;
    const BYTE* data;
    DWORD size;
    LONG result;
    std::vector<uint8_t> stored;  // when it succeeds
  } cases[] = {
      {__LINE__, u"Whole", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text, ERROR_SUCCESS,
       Bytes(text, sizeof text)},
      {__LINE__, u"Unterminated", REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text - 2, ERROR_SUCCESS,
       Bytes(text, sizeof text)},
      {__LINE__, u"Expand", REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), 2, ERROR_SUCCESS, {'a', 0, 0, 0}},
      {__LINE__, u"OddSize", REG_SZ, odd, 3, ERROR_SUCCESS, {'a', 0, 'b', 0, 0, 0}},
      {__LINE__, u"EmptyText", REG_SZ, nullptr, 0, ERROR_SUCCESS, {}},  // no terminator is added to nothing
      {__LINE__, u"Binary", REG_BINARY, reinterpret_cast<const BYTE*>(text), 2, ERROR_SUCCESS, {'a', 0}},
      {__LINE__, u"BadPointer", REG_SZ, reinterpret_cast<const BYTE*>(1), 8, ERROR_NOACCESS, {}},
      {__LINE__, u"BadPointer64K", REG_BINARY, reinterpret_cast<const BYTE*>(0xFFFF), 4, ERROR_NOACCESS, {}},
      {__LINE__, u"ShortDword", REG_DWORD, reinterpret_cast<const BYTE*>(&one), 2, ERROR_INVALID_PARAMETER, {}},
      {__LINE__, longestName, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4, ERROR_SUCCESS, {1, 0, 0, 0}},
      {__LINE__, tooLongName, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4, ERROR_INVALID_PARAMETER, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegSetValueExW(k, c.name.c_str(), 0, c.type, c.data, c.size), c.result) << "case at line " << c.line;
    BYTE buf[64];
    DWORD type = 0, size = sizeof buf;
    LONG found = RegQueryValueExW(k, c.name.c_str(), nullptr, &type, buf, &size);
    if (c.result == ERROR_SUCCESS) {
      EXPECT_EQ(found, ERROR_SUCCESS) << "case at line " << c.line;
      EXPECT_EQ(std::vector<uint8_t>(buf, buf + size), c.stored) << "case at line " << c.line;
    } else {
      EXPECT_EQ(found, ERROR_FILE_NOT_FOUND) << "case at line " << c.line;
    }
  }
  // A value name pointer below 64K is refused the same way.
  EXPECT_EQ(RegSetValueExW(k, reinterpret_cast<LPCWSTR>(2), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
            ERROR_NOACCESS);
  RegCloseKey(k);
}

// RegQueryValueExW's sizes and RegOpenKeyExW's handle when they fail.
TEST_F(Registry, QueryAndOpenResultsAsTheDevice) {
  HKEY k = Create(u"Software\\Query");
  const char16_t text[] = u"value";
  ASSERT_EQ(RegSetValueExW(k, u"Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text), ERROR_SUCCESS);
  BYTE buf[32];
  struct Case {
    int line;
    const char* what;
    std::function<LONG(DWORD* out)> call;
    LONG result;
    DWORD out;  // the size or handle variable afterwards
  } cases[] = {
      {__LINE__, "missing value, no buffer: size 0",
       [&](DWORD* size) { return RegQueryValueExW(k, u"Missing", nullptr, nullptr, nullptr, size); },
       ERROR_FILE_NOT_FOUND, 0},
      {__LINE__, "one variable for type and size: the size is read first",
       [&](DWORD* both) {
         *both = sizeof buf;
         // With one variable for type and size, the 32-byte buffer size is taken in and the
         // variable ends holding 12, the size of "value" with its terminator, not the type.
         return RegQueryValueExW(k, u"Text", nullptr, both, buf, both);
       },
       ERROR_SUCCESS, sizeof text},
      {__LINE__, "too small a buffer: the size needed",
       [&](DWORD* size) {
         *size = 4;
         // A 4-byte buffer gets ERROR_MORE_DATA and the needed 12.
         return RegQueryValueExW(k, u"Text", nullptr, nullptr, buf, size);
       },
       ERROR_MORE_DATA, sizeof text},
      {__LINE__, "a bad size pointer",
       [&](DWORD*) { return RegQueryValueExW(k, u"Text", nullptr, nullptr, nullptr, reinterpret_cast<DWORD*>(8)); },
       ERROR_NOACCESS, 77},
  };
  for (const auto& c : cases) {
    DWORD out = 77;
    EXPECT_EQ(c.call(&out), c.result) << c.what << ", case at line " << c.line;
    EXPECT_EQ(out, c.out) << c.what << ", case at line " << c.line;
  }
  RegCloseKey(k);

  struct OpenCase {
    int line;
    const char16_t* subkey;
    LONG result;
  } opens[] = {
      {__LINE__, u"Software\\Query", ERROR_SUCCESS},
      {__LINE__, u"Software\\Nothing", ERROR_FILE_NOT_FOUND},
      {__LINE__, u"\\Software\\Query", ERROR_BAD_PATHNAME},
  };
  for (const auto& c : opens) {
    // Preset so a failed open can be seen writing null into the handle.
    HKEY o = reinterpret_cast<HKEY>(0x5555);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, c.subkey, 0, 0, &o), c.result) << "case at line " << c.line;
    if (c.result == ERROR_SUCCESS) EXPECT_EQ(RegCloseKey(o), ERROR_SUCCESS);
    else EXPECT_EQ(o, nullptr) << "case at line " << c.line;
  }
  // Creating through a path with a leading backslash works, as the device's driver key needs.
  HKEY c = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"\\Software\\Query", 0, nullptr, 0, 0, nullptr, &c, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(c);
}

// An empty subkey deletes the key the handle names; a root is never deleted.
TEST_F(Registry, DeleteKeyThroughItsOwnHandle) {
  HKEY k = Create(u"Software\\Doomed");
  HKEY below = Create(u"Software\\Doomed\\Below");
  struct Case {
    int line;
    HKEY key;
    const char16_t* subkey;
    LONG result;
  } cases[] = {
      {__LINE__, k, nullptr, ERROR_INVALID_PARAMETER},  // only an empty name stands for the key itself
      {__LINE__, k, u"", ERROR_SUCCESS},
      {__LINE__, k, u"", ERROR_KEY_DELETED},      // the handle's key is gone
      {__LINE__, below, u"", ERROR_KEY_DELETED},  // and what was below it
      {__LINE__, HKEY_LOCAL_MACHINE, u"", ERROR_ACCESS_DENIED},
      {__LINE__, HKEY_LOCAL_MACHINE, nullptr, ERROR_ACCESS_DENIED},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RegDeleteKeyW(c.key, c.subkey), c.result) << "case at line " << c.line;
  HKEY o = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Doomed", 0, 0, &o), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software", 0, 0, &o), ERROR_SUCCESS);
  RegCloseKey(o);
  // Handles to deleted keys still close normally.
  EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(below), ERROR_SUCCESS);
  // The deletion reached the file: a new session still does not find Doomed.
  OpenBoard();
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Doomed", 0, 0, &o), ERROR_FILE_NOT_FOUND);
}

// Keys nest at most 16 deep below a root, with names of at most 255 characters.
TEST_F(Registry, DepthAndNameBounds) {
  // Joins `levels` names of `nameLength` 'k's with backslashes; path(16, 3) is 16*3 + 15 = 63
  // characters.
  auto path = [](int levels, size_t nameLength) {
    std::u16string p;
    for (int i = 0; i < levels; ++i) p += (i ? u"\\" : u"") + std::u16string(nameLength, u'k');
    return p;
  };
  struct Case {
    int line;
    HKEY base;
    std::u16string subkey;
    LONG result;
  } cases[] = {
      {__LINE__, HKEY_LOCAL_MACHINE, path(16, 3), ERROR_SUCCESS},
      {__LINE__, HKEY_LOCAL_MACHINE, path(17, 3), ERROR_INVALID_PARAMETER},
      {__LINE__, HKEY_LOCAL_MACHINE, path(1, 255), ERROR_SUCCESS},
      {__LINE__, HKEY_LOCAL_MACHINE, path(1, 256), ERROR_INVALID_PARAMETER},
      {__LINE__, nullptr, u"x", ERROR_INVALID_PARAMETER},  // below a key already 16 deep
  };
  HKEY deepest = nullptr;
  for (const auto& c : cases) {
    HKEY k = reinterpret_cast<HKEY>(0x5555);
    // The first success, the 16-deep key, becomes deepest, and the last row creates "x" below it,
    // which would be level 17. Every other success is closed.
    LONG r = RegCreateKeyExW(c.base ? c.base : deepest, c.subkey.c_str(), 0, nullptr, 0, 0, nullptr, &k, nullptr);
    EXPECT_EQ(r, c.result) << "case at line " << c.line;
    if (r != ERROR_SUCCESS) {
      EXPECT_EQ(k, nullptr) << "case at line " << c.line;
    } else if (!deepest) {
      deepest = k;
    } else {
      RegCloseKey(k);
    }
  }
  RegCloseKey(deepest);
  HKEY o = nullptr;
  // The refused 17-deep create left none of its levels behind.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, path(17, 3).c_str(), 0, 0, &o), ERROR_FILE_NOT_FOUND);
}

// A file the board cannot fully read: what it cannot read is reported and kept as it
// was at the next write, and no depth of nesting in it costs more than its size.
TEST_F(Registry, UnreadLinesAreKept) {
  // 32000 nested "\a" levels make a header of 64020 characters; it must neither be expanded nor
  // cost more than its length.
  std::string deep = "[HKEY_LOCAL_MACHINE";
  for (int i = 0; i < 32000; ++i) deep += "\\a";
  deep += "]";
  const std::vector<std::string> kept = {
      "stray line before any section",
      "[HKEY_LOCAL_MACHINE\\Good]",
      "\"Broken\"=dword:zz",
      deep,
      "\"UnderDeep\"=dword:00000001",
      "[HKEY_NOWHERE\\X]",
      "[HKEY_LOCAL_MACHINE\\Unclosed",
      // Names that are not UTF-8: read with replacement characters the two keys would be one.
      "[HKEY_LOCAL_MACHINE\\Bad\xFF]",
      "\"V\"=dword:00000001",
      "[HKEY_LOCAL_MACHINE\\Bad\xFE]",
      "\"V\"=dword:00000002",
      "[HKEY_LOCAL_MACHINE\\Good2]",
      "\"N\xC3\"=dword:00000003",
  };
  {
    std::ofstream out(kernel::registry::FilePath(), std::ios::binary);
    // The file's lines: 1 stray, 2 Good, 3 Fine, 4 Broken, 5 deep, 6 UnderDeep, 7 HKEY_NOWHERE, 8
    // Unclosed, 9 and 11 the Bad headers, 10 and 12 their values, 13 Good2, 14 the bad value name.
    out << kept[0] << "\n" << kept[1] << "\n\"Fine\"=dword:00000002\n" << kept[2] << "\n" << kept[3] << "\n"
        << kept[4] << "\n" << kept[5] << "\n" << kept[6] << "\n";
    for (size_t i = 7; i < kept.size(); ++i) out << kept[i] << "\n";
  }
  testing::internal::CaptureStderr();
  OpenBoard();
  std::string notes = testing::internal::GetCapturedStderr();
  for (const char* line : {":1:", ":4:", ":5:", ":7:", ":8:", ":9:", ":11:", ":14:"})
    EXPECT_NE(notes.find(line), std::string::npos) << line;
  EXPECT_NE(notes.find(":9: a key name that is not UTF-8"), std::string::npos) << notes;
  EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"Good", u"Fine"), 2u);
  // Neither Bad key was loaded under a replacement-character name.
  EXPECT_FALSE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Bad\uFFFD", nullptr));
  // Good2 loads even though its only value line is unread.
  EXPECT_TRUE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Good2", nullptr));
  // Each session writes a value, checks the unread lines are still in the file, then reopens. So
  // the lines survive both a write and a reload.
  for (int session = 0; session < 2; ++session) {
    kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Good", u"Written", static_cast<DWORD>(session));
    std::string file = testing_support::ReadFile(kernel::registry::FilePath());
    for (const auto& line : kept)
      EXPECT_NE(file.find(line + "\n"), std::string::npos) << "session " << session << ": " << line.substr(0, 40);
    // Kept lines are written once, not doubled, and the deep header stays at about its own length.
    EXPECT_LT(file.size(), 2 * deep.size());
    testing::internal::CaptureStderr();
    OpenBoard();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"Good", u"Written"), static_cast<DWORD>(session));
  }
}

// A link at the registry's name is refused as a FIFO there is: nothing is read through
// it, and the board's next write replaces it with what the program has, never written
// through it nor through a link at a temporary name beside it. A link at the lock's
// name is not followed either: the change is written without the lock.
TEST_F(Registry, ALinkAtTheFileIsNeitherReadNorWrittenThrough) {
  namespace fs = std::filesystem;
  // Contents placed at each link's target: they must never be read in, and the target must stay as
  // planted.
  const std::string planted = "[HKEY_LOCAL_MACHINE\\Planted]\n\"Value\"=dword:00000001\n";
  fs::path file = kernel::registry::FilePath();
  struct Case {
    const char* what;
    fs::path target;
    bool midSession;  // planted after the program read the file and wrote to it
    const char* note;
  } cases[] = {
      {"a file outside the board's folder", testing_support::FreshDir("registry_outside") / "target.txt", false,
       "registry.txt: a link, not a plain file; the registry starts empty"},
      {"a file inside the board's folder", file.parent_path() / "fs" / "target.txt", false,
       "registry.txt: a link, not a plain file; the registry starts empty"},
      {"planted while the program runs", testing_support::FreshDir("registry_outside") / "target.txt", true,
       "registry.txt: a link, not a plain file; this program's registry is written in its place"},
  };
  for (const auto& c : cases) {
    // The target is rewritten each time, since an earlier case may share it.
    ASSERT_TRUE(testing_support::WriteFile(c.target, planted)) << c.what;
    fs::remove(file);
    fs::remove(file.parent_path() / "registry.lock");
    // For the mid-session case, the program reads and writes the file before the links are
    // planted.
    if (c.midSession) {
      OpenBoard();
      kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Before", u"Value", 1);
    }
    fs::remove(file);
    fs::create_symlink(c.target, file);
    // The temporary names and the lock also point at the target, so writing through any of them
    // would change it.
    for (const char* other : {"registry.txt.new", "registry.txt.tmp", "registry.lock"}) {
      fs::remove(file.parent_path() / other);
      fs::create_symlink(c.target, file.parent_path() / other);
    }
    testing::internal::CaptureStderr();
    // Other cases start their session only now, with the link in place.
    if (!c.midSession) OpenBoard();
    EXPECT_FALSE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Planted", nullptr)) << c.what;
    kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Software\\Linked", u"Value", 7);
    std::string notes = testing::internal::GetCapturedStderr();
    EXPECT_NE(notes.find(c.note), std::string::npos) << c.what << "\n" << notes;
    EXPECT_NE(notes.find("registry.lock: a link, not a plain file; the registry is written without it"),
              std::string::npos)
        << c.what << "\n" << notes;
    // The target is unchanged and the registry file is a plain file again, holding this program's
    // keys.
    EXPECT_EQ(testing_support::ReadFile(c.target), planted) << c.what;
    EXPECT_FALSE(fs::is_symlink(file)) << c.what;
    EXPECT_EQ(testing_support::ReadFile(file).find("Planted"), std::string::npos) << c.what;
    OpenBoard();
    EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Linked", u"Value"), 7u) << c.what;
    // Before exists only when it was written before the link appeared.
    EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"Software\\Before", u"Value").has_value(),
              c.midSession)
        << c.what;
  }
}

// Two programs on one board: what the other wrote since this one read the file stays
// as it left it, and this one's write applies only its own change over it. Handles
// this one holds stay good, and one whose key the other deleted says so.
TEST_F(Registry, AnotherProgramsChangesSurviveThisOnesWrite) {
  using kernel::registry::ReadDword;
  using kernel::registry::WriteDword;
  WriteDword(HKEY_LOCAL_MACHINE, u"Shared", u"Changed", 1);
  WriteDword(HKEY_LOCAL_MACHINE, u"Shared", u"Removed", 2);
  WriteDword(HKEY_LOCAL_MACHINE, u"Shared", u"Both", 3);
  WriteDword(HKEY_LOCAL_MACHINE, u"Doomed", u"Value", 4);
  HKEY shared = nullptr, doomed = nullptr, temp = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, 0, &shared), ERROR_SUCCESS);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Doomed", 0, 0, &doomed), ERROR_SUCCESS);
  // Volatile, so no write reaches the file.
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Temp", 0, nullptr, REG_OPTION_VOLATILE, 0, nullptr, &temp, nullptr),
            ERROR_SUCCESS);  // this program's alone: never in the file
  // The child acts as the other program: it adds a key, changes two values, and deletes one value
  // and one key.
  auto other = testing_support::RunInChild([] {  // the other program, started with this one
    WriteDword(HKEY_LOCAL_MACHINE, u"Other", u"Added", 5);
    WriteDword(HKEY_LOCAL_MACHINE, u"Shared", u"Changed", 10);
    WriteDword(HKEY_LOCAL_MACHINE, u"Shared", u"Both", 30);
    HKEY k = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Shared", 0, 0, &k);
    bool done = RegDeleteValueW(k, u"Removed") == ERROR_SUCCESS && RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Doomed") == 0;
    return done ? 0 : 1;
  });
  ASSERT_EQ(other.exitCode, 0) << other.err;
  // Both was changed by the child too; this program's write comes later, so 300 is kept.
  WriteDword(HKEY_LOCAL_MACHINE, u"Shared", u"Both", 300);  // the same value: this later change wins
  HKEY mine = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Mine", 0, nullptr, 0, 0, nullptr, &mine, nullptr), ERROR_SUCCESS);
  DWORD six = 6;
  EXPECT_EQ(RegSetValueExW(mine, u"Added", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&six), 4), ERROR_SUCCESS);
  RegCloseKey(mine);

  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(shared, u"Changed", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  // An open handle sees the other program's value without being reopened.
  EXPECT_EQ(value, 10u);
  // The other program deleted Doomed, so a change through the old handle fails.
  EXPECT_EQ(RegSetValueExW(doomed, u"Late", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&six), 4), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(temp, u"Volatile", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&six), 4), ERROR_SUCCESS);
  RegCloseKey(shared);
  RegCloseKey(doomed);
  RegCloseKey(temp);
  // A person's edit in place of the file this program wrote last, and its next change.
  {
    // Appending stands for a hand edit: a new section, a section the board cannot read, and a
    // second Mine section with a comment.
    std::ofstream edit(kernel::registry::FilePath(), std::ios::app);
    edit << "[HKEY_LOCAL_MACHINE\\Edited]\n\"ByHand\"=dword:00000007\n[HKEY_NOWHERE\\ByHand]\n"
            "[HKEY_LOCAL_MACHINE\\Mine]\n; noted by hand\n";
  }
  // This write merges over the edited file. The unreadable section stays, and Later is placed just
  // before the hand comment.
  WriteDword(HKEY_LOCAL_MACHINE, u"Mine", u"Later", 8);
  std::string file = testing_support::ReadFile(kernel::registry::FilePath());
  EXPECT_NE(file.find("\n[HKEY_NOWHERE\\ByHand]\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\"Later\"=dword:00000008\n; noted by hand\n"), std::string::npos) << file;
  struct Case {
    const char16_t* key;
    const char16_t* name;
    std::optional<DWORD> value;
  } expected[] = {
      {u"Other", u"Added", 5},         {u"Shared", u"Changed", 10}, {u"Shared", u"Removed", std::nullopt},
      {u"Shared", u"Both", 300},       {u"Doomed", u"Value", std::nullopt},
      {u"Doomed", u"Late", std::nullopt}, {u"Mine", u"Added", 6}, {u"Edited", u"ByHand", 7},
  };
  // Checked before any reload, since the volatile key is not in the file.
  EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, u"Temp", u"Volatile"), 6u);
  // The first pass checks this session's memory; the reopen at the end of it makes the second pass
  // check the file.
  for (int session = 0; session < 2; ++session) {
    for (const auto& c : expected)
      EXPECT_EQ(ReadDword(HKEY_LOCAL_MACHINE, c.key, c.name), c.value)
          << "session " << session << ": " << kernel::Utf16ToUtf8(c.key) << " " << kernel::Utf16ToUtf8(c.name);
    OpenBoard();  // and what the file holds
  }
}

// A key another program deleted since this one opened it: the first change through the
// handle says so, whichever call it is, and writes nothing back.
TEST_F(Registry, AKeyAnotherProgramDeletedSaysSo) {
  DWORD one = 1;
  const BYTE* data = reinterpret_cast<const BYTE*>(&one);
  struct Case {
    int line;
    std::function<LONG(HKEY)> call;
  } cases[] = {
      {__LINE__, [&](HKEY k) { return RegSetValueExW(k, u"Late", 0, REG_DWORD, data, 4); }},
      {__LINE__, [&](HKEY k) { return RegDeleteValueW(k, u"Value"); }},
      {__LINE__,
       [&](HKEY k) {
         HKEY below = nullptr;
         return RegCreateKeyExW(k, u"Below", 0, nullptr, 0, 0, nullptr, &below, nullptr);
       }},
      {__LINE__, [&](HKEY k) { return RegDeleteKeyW(k, u""); }},
  };
  for (const auto& c : cases) {
    // Each case writes Doomed again, since the previous case left it deleted.
    kernel::registry::WriteDword(HKEY_LOCAL_MACHINE, u"Doomed", u"Value", 1);
    HKEY doomed = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Doomed", 0, 0, &doomed), ERROR_SUCCESS);
    // RegDeleteKeyW returns 0 on success, so the child exits 0.
    auto other = testing_support::RunInChild([] { return RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Doomed") ? 1 : 0; });
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(c.call(doomed), ERROR_KEY_DELETED) << "case at line " << c.line;
    RegCloseKey(doomed);
    // A new session confirms the failed change did not bring the key back.
    OpenBoard();
    EXPECT_FALSE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Doomed", nullptr)) << "case at line " << c.line;
  }
}

// Two programs writing at once, each its own values, over a registry large enough that
// a write takes a while: every value of both is kept.
TEST_F(Registry, ProgramsWritingAtOnceKeepEveryValue) {
  using kernel::registry::WriteDword;
  // 20000 values make each rewrite of the file slow enough for the two writers to overlap.
  std::string bulk = "[HKEY_LOCAL_MACHINE\\Bulk]\n";
  char line[48];
  for (int i = 0; i < 20000; ++i) {
    std::snprintf(line, sizeof line, "\"b%d\"=dword:%08x\n", i, static_cast<unsigned>(i));
    bulk += line;
  }
  ASSERT_TRUE(testing_support::WriteFile(kernel::registry::FilePath(), bulk));
  OpenBoard();
  constexpr int kRounds = 20;
  auto nameOf = [](int i) {
    std::string n = "v" + std::to_string(i);
    return std::u16string(n.begin(), n.end());
  };
  auto both = testing_support::RunInChild(
      [&] {
        // This fork makes two writers, each writing 20 values to its own key. The parent returns 0
        // only if the second exited with status 0.
        pid_t second = fork();
        if (second == 0) alarm(120);  // never outlives a failed run
        const char16_t* key = second == 0 ? u"Second" : u"First";
        for (int i = 0; i < kRounds; ++i) WriteDword(HKEY_LOCAL_MACHINE, key, nameOf(i), static_cast<DWORD>(i));
        if (second == 0) _exit(0);
        int status = 0;
        return second > 0 && waitpid(second, &status, 0) == second && WIFEXITED(status) && WEXITSTATUS(status) == 0
                   ? 0
                   : 1;
      },
      120);
  ASSERT_EQ(both.exitCode, 0) << both.err;
  // Reloads from the file, so the counts below reflect what both writers left on disk.
  OpenBoard();
  kernel::registry::Values values;
  for (const char16_t* key : {u"First", u"Second"}) {
    ASSERT_TRUE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, key, &values)) << kernel::Utf16ToUtf8(key);
    EXPECT_EQ(values.size(), static_cast<size_t>(kRounds)) << kernel::Utf16ToUtf8(key);
  }
  ASSERT_TRUE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Bulk", &values));
  // The bulk values survive the concurrent rewrites as well.
  EXPECT_EQ(values.size(), 20000u);
}

// Comment lines a person wrote stay where they stand, at the top and inside their
// section, through this program's writes, another program's, and the next session's;
// the board's own heading is written once.
TEST_F(Registry, CommentsStayWhereTheyStand) {
  using kernel::registry::WriteDword;
  // Comments sit at the top, inside sections, indented, under a root, under an unreadable section
  // and at the very end. Gone's Next has a note that must outlive Next itself.
  ASSERT_TRUE(testing_support::WriteFile(kernel::registry::FilePath(),
                                         "; my own note\n"
                                         "[HKEY_LOCAL_MACHINE\\Noted]\n"
                                         "; about A\n"
                                         "\"A\"=dword:00000001\n"
                                         "  ; about B, indented\n"
                                         "\"B\"=dword:00000002\n"
                                         "; closing note\n"
                                         "[HKEY_CURRENT_USER]\n"
                                         "; a root's own note\n"
                                         "[HKEY_NOWHERE\\X]\n"
                                         "; under a section the board cannot read\n"
                                         "junk\n"
                                         "[HKEY_LOCAL_MACHINE\\Gone]\n"
                                         "\"Old\"=dword:00000001\n"
                                         "; about Next\n"
                                         "\"Next\"=dword:00000002\n"
                                         "; the file's last line\n"));
  testing::internal::CaptureStderr();
  OpenBoard();
  std::string notes = testing::internal::GetCapturedStderr();
  EXPECT_EQ(notes.find(":5:"), std::string::npos) << notes;  // a comment is no unreadable line
  auto count = [](const std::string& text, const std::string& part) {
    size_t n = 0;
    // Steps one character past each hit, so every occurrence is counted.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  // Each session writes, lets another program write, deletes Gone's Next, then checks the file and
  // reopens.
  for (int session = 0; session < 2; ++session) {
    WriteDword(HKEY_LOCAL_MACHINE, u"Noted", u"A", 10);
    WriteDword(HKEY_LOCAL_MACHINE, u"Noted", u"Added", 5);
    auto other = testing_support::RunInChild([] {
      WriteDword(HKEY_LOCAL_MACHINE, u"Elsewhere", u"V", 1);
      return 0;
    });
    ASSERT_EQ(other.exitCode, 0) << other.err;
    HKEY gone = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Gone", 0, 0, &gone);
    RegDeleteValueW(gone, u"Next");  // its note stays in the section
    RegCloseKey(gone);
    std::string file = testing_support::ReadFile(kernel::registry::FilePath());
    std::string s = "session " + std::to_string(session) + ":\n" + file;
    // The top note is followed by a blank line and then the HKEY_CURRENT_USER section with its own
    // note.
    EXPECT_NE(file.find("; my own note\n\n[HKEY_CURRENT_USER]\n; a root's own note\n"), std::string::npos) << s;
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Elsewhere]\n\"V\"=dword:00000001\n"), std::string::npos) << s;
    // The changed A keeps its place and note, and the new Added goes after B, before the closing
    // note.
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Noted]\n"
                        "; about A\n"
                        "\"A\"=dword:0000000a\n"
                        "  ; about B, indented\n"
                        "\"B\"=dword:00000002\n"
                        "\"Added\"=dword:00000005\n"
                        "; closing note\n"),
              std::string::npos)
        << s;
    // Next is gone but its note stays, ahead of the file's last line.
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\Gone]\n\"Old\"=dword:00000001\n; about Next\n; the file's last line\n"),
              std::string::npos)
        << s;
    EXPECT_NE(file.find("[HKEY_NOWHERE\\X]\n; under a section the board cannot read\njunk\n"), std::string::npos) << s;
    // Each note, and each heading the board writes, appears once after repeated writes and
    // sessions.
    for (const char* once : {"; my own note", "; about A", "; closing note", "; under a section", "; The board's",
                             "; Lines the board could not read"})
      EXPECT_EQ(count(file, once), 1u) << once << "\n" << s;
    testing::internal::CaptureStderr();
    OpenBoard();
    testing::internal::GetCapturedStderr();
  }
}

// A key of many values loads in linear time: 100,000 of them take a moment (a lookup
// per value over the key's values took half a minute). The last of two spellings of one
// name wins, in the place of the first.
TEST_F(Registry, AKeyOfManyValuesLoads) {
  // Parsed with LoadText straight from memory, so the test times the parse alone.
  constexpr int kValues = 100000;
  std::string text = "[HKEY_LOCAL_MACHINE\\Many]\n";
  char line[48];
  for (int i = 0; i < kValues; ++i) {
    std::snprintf(line, sizeof line, "\"v%d\"=dword:%08x\n", i, static_cast<unsigned>(i));
    text += line;
  }
  // V7 differs from v7 only in case, so it is one value with two spellings.
  text += "\"V7\"=dword:ffffffff\n";
  kernel::registry::LoadText(text);
  kernel::registry::Values values;
  ASSERT_TRUE(kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Many", &values));
  // The count stays 100000. Entry 7 keeps the name v7 and its place, and now holds ffffffff.
  ASSERT_EQ(values.size(), static_cast<size_t>(kValues));
  EXPECT_EQ(values[7].first, u"v7");
  EXPECT_EQ(kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, u"Many", u"v7"), 0xFFFFFFFFu);
  EXPECT_EQ(values.back().first, u"v99999");
}

}  // namespace
