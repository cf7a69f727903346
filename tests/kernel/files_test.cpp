// Files inside the board's folder: confinement, creation dispositions, searches.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include <windows.h>

#include "board/faults.h"
#include "board/peers.h"
#include "board/session.h"
#include "board/trace.h"
#include "kernel/registry.h"
#include "kernel/strings.h"
#include "kernel/system_files.h"
#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

namespace fs = std::filesystem;

// Each test runs against the board's file-system root. Put and Get go straight to the host files
// under it, not through the Win32 calls under test, so a test can arrange or check contents on its
// own terms.
class Files : public testing_support::BoardTest {
 protected:
  // Makes any missing parent folders first, so nested names like "Media/Sub/inner.wav" work. It
  // writes in binary so the bytes land unchanged, and the temporary stream closes at the end of
  // the statement, so the file is complete before the next call.
  void Put(const std::string& relative, const std::string& bytes) {
    fs::path p = board::FileSystemRoot() / relative;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // Reads the host file, so an assertion sees what reached disk rather than what a handle reports.
  std::string Get(const std::string& relative) { return testing_support::ReadFile(board::FileSystemRoot() / relative); }
};

// One row of a table-driven open: line holds the row's __LINE__ so a failure points at the row
// itself.
struct OpenCase {
  int line;
  const char16_t* name;
  DWORD error;  // 0: opens
};

// Checks that every Win32 name resolves inside the board's root. The setup places one file inside
// the root, one file in dir_ outside it, and four links: a folder link, a link to the outside
// file, a dangling link and a link that stays inside.
TEST_F(Files, NamesStayInsideTheBoardFolder) {
  Put("Windows/x.txt", "x");
  fs::path outside = dir_ / "outside.txt";
  std::ofstream(outside) << "secret";
  fs::create_directory_symlink(dir_, board::FileSystemRoot() / "up");
  fs::create_symlink(outside, board::FileSystemRoot() / "leak.txt");
  // The target does not exist; creating through this link would make it in dir_, which the host
  // check after the table rules out.
  fs::create_symlink(dir_ / "nothing.txt", board::FileSystemRoot() / "dangling.txt");
  // Its target is the inside file, so the table expects it to open and read the same 'x'.
  fs::create_symlink(board::FileSystemRoot() / "Windows" / "x.txt", board::FileSystemRoot() / "inside.txt");
  // A ".." component is refused even when it would land back inside. Drive letters are refused
  // too, and a forward-slash name such as "/etc/passwd" is taken from the board's root, so it is
  // merely not found.
  const OpenCase cases[] = {
      {__LINE__, u"\\Windows\\x.txt", 0},
      {__LINE__, u"/Windows/x.txt", 0},
      {__LINE__, u"Windows\\x.txt", 0},                 // from the root: no current folder
      {__LINE__, u"\\WINDOWS\\X.TXT", 0},               // without regard to case
      {__LINE__, u"\\inside.txt", 0},                   // a link that stays inside
      {__LINE__, u"\\Windows\\..\\Windows\\x.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"..\\outside.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"\\..\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
      {__LINE__, u"C:\\Windows\\x.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"c:x.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"/etc/passwd", ERROR_PATH_NOT_FOUND},  // taken inside fs/, where there is no etc
      {__LINE__, u"\\up\\outside.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"\\leak.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"\\dangling.txt", ERROR_ACCESS_DENIED},
      {__LINE__, u"\\Windows\\a|b", ERROR_INVALID_NAME},
      {__LINE__, u"\\Windows\\*.txt", ERROR_INVALID_NAME},
      {__LINE__, u"\\Windows\\missing.txt", ERROR_FILE_NOT_FOUND},
      {__LINE__, u"\\NoFolder\\missing.txt", ERROR_PATH_NOT_FOUND},
      {__LINE__, u"\\Windows", ERROR_ACCESS_DENIED},  // a folder is not opened as a file
      {__LINE__, u"\\Windows\\", ERROR_PATH_NOT_FOUND},  // a name ending in a separator names no file
      {__LINE__, u"\\Windows\\x.txt\\", ERROR_PATH_NOT_FOUND},
      {__LINE__, u"", ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    // The preset value shows that a failing row set its own error rather than leaving a stale one.
    SetLastError(12345);
    // OPEN_EXISTING never creates, so the refused names in the table leave nothing behind.
    HANDLE h = CreateFileW(c.name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (c.error == 0) {
      EXPECT_NE(h, INVALID_HANDLE_VALUE) << "case at line " << c.line << " error " << GetLastError();
      char b = 0;
      DWORD n = 0;
      // Every row expected to open names a file whose first byte is the 'x' that Put wrote,
      // directly or through inside.txt.
      EXPECT_TRUE(ReadFile(h, &b, 1, &n, nullptr));
      EXPECT_EQ(b, 'x') << "case at line " << c.line;
      EXPECT_TRUE(CloseHandle(h));
    } else {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "case at line " << c.line;
      EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
    }
  }
  // Nothing can be created outside either.
  EXPECT_EQ(CreateFileW(u"\\dangling.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // Creating through the folder link must fail, like creating through the dangling link just
  // above. The host checks that follow confirm neither target file appeared in dir_.
  EXPECT_EQ(CreateFileW(u"\\up\\made.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_FALSE(fs::exists(dir_ / "nothing.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "made.txt"));
  // Deleting through the link is refused, and the file outside stays where it was.
  EXPECT_FALSE(DeleteFileW(u"\\leak.txt"));
  EXPECT_TRUE(fs::exists(outside));
  // A ".." component is refused for folders as it is for files.
  EXPECT_FALSE(CreateDirectoryW(u"\\..\\escaped", nullptr));
  // Asking for attributes through the folder link reports nothing, so a name outside cannot even
  // be probed.
  EXPECT_EQ(GetFileAttributesW(u"\\up\\outside.txt"), INVALID_FILE_ATTRIBUTES);
}

// Parses the canonical 44-byte RIFF header of both system sounds: channel count at offset 22,
// sample rate at 24 and bits per sample at 34.
TEST_F(Files, AFreshBoardHasTheSystemSounds) {
  for (const char16_t* name : {u"\\Windows\\infbeg.wav", u"\\Windows\\infend.wav"}) {
    HANDLE h = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char header[44];
    DWORD n = 0;
    ASSERT_TRUE(ReadFile(h, header, sizeof header, &n, nullptr));
    ASSERT_EQ(n, 44u);
    EXPECT_EQ(std::string(header, 4), "RIFF");
    EXPECT_EQ(std::string(header + 8, 8), "WAVEfmt ");
    uint32_t rate;
    uint16_t channels, bits;
    // memcpy reads each field from its byte offset in the char buffer without relying on
    // alignment.
    std::memcpy(&channels, header + 22, 2);
    std::memcpy(&rate, header + 24, 4);
    std::memcpy(&bits, header + 34, 2);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(bits, 16);
    // 4410 data bytes at 16 bits, mono, are 2205 samples; at 22050 Hz that is 0.1 s of sound after
    // the 44-byte header.
    EXPECT_EQ(GetFileSize(h, nullptr), 44u + 4410u);
    CloseHandle(h);
  }
}

// Walks one name through every disposition in turn: missing, created, reopened, truncated,
// deleted. Each step relies on the state the previous one left.
TEST_F(Files, CreationDispositionsAsWin32) {
  const char16_t* name = u"\\data.bin";
  // Neither OPEN_EXISTING nor TRUNCATE_EXISTING creates a missing file; the CREATE_NEW that
  // follows succeeds only because of that.
  EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  HANDLE h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // A fresh creation sets the last error to 0. OPEN_ALWAYS and CREATE_ALWAYS on an existing file
  // report ERROR_ALREADY_EXISTS instead.
  EXPECT_EQ(GetLastError(), 0u);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  // Even a zero-length read with a null buffer is refused, so access is checked before the buffer
  // or length.
  EXPECT_FALSE(ReadFile(h, nullptr, 0, &n, nullptr));  // opened for writing only
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(FlushFileBuffers(h));
  EXPECT_TRUE(CloseHandle(h));
  // The handle value is dead after the first close, so a second close reports
  // ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(Get("data.bin"), "hello world");

  EXPECT_EQ(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));

  h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // The file holds the 11 bytes "hello world"; seeking to 6 leaves "world" to read.
  EXPECT_EQ(SetFilePointer(h, 6, nullptr, FILE_BEGIN), 6u);
  char buf[16] = {};
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "world");
  EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);
  // FILE_END -5 gives 11 - 5 = 6. Then FILE_CURRENT -1 gives 5, and FILE_CURRENT -100 would give 5
  // - 100 < 0, which is refused with ERROR_NEGATIVE_SEEK.
  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  EXPECT_EQ(SetFilePointer(h, -1, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));
  LONG high = 0;
  EXPECT_EQ(SetFilePointer(h, 2, &high, FILE_BEGIN), 2u);
  EXPECT_EQ(high, 0);
  // Preset to 7 so the test sees GetFileSize write 0 into the high part.
  DWORD sizeHigh = 7;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 11u);
  EXPECT_EQ(sizeHigh, 0u);
  CloseHandle(h);

  // CREATE_ALWAYS on the existing file succeeds but truncates it to 0 bytes and reports
  // ERROR_ALREADY_EXISTS.
  h = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(GetFileSize(h, nullptr), 0u);
  CloseHandle(h);

  // 99 matches none of the disposition constants.
  EXPECT_EQ(CreateFileW(name, GENERIC_READ, 0, nullptr, 99, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));

  EXPECT_EQ(GetFileAttributesW(name) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // A folder, and the root itself, report exactly the directory bit and no other attribute.
  EXPECT_EQ(GetFileAttributesW(u"\\Windows"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesW(u"\\"), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(DeleteFileW(name));
  EXPECT_FALSE(DeleteFileW(name));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Once the file is deleted, its attributes fail with ERROR_FILE_NOT_FOUND as a missing file's
  // do.
  EXPECT_EQ(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  EXPECT_TRUE(CreateDirectoryW(u"\\My Documents", nullptr));
  // Folder names compare without case, so this spelling collides with the folder just made.
  EXPECT_FALSE(CreateDirectoryW(u"\\my documents", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  // Only one level is made per call; the missing parent "\a" gives ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(CreateDirectoryW(u"\\a\\b", nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // Created through another case of the folder's name: it lands in the folder that exists.
  h = CreateFileW(u"\\MY DOCUMENTS\\Note.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  // The host path uses the stored spelling "My Documents", so the upper-case name resolved to that
  // folder rather than making a second one.
  EXPECT_TRUE(fs::exists(board::FileSystemRoot() / "My Documents" / "Note.txt"));
}

// A null handle, INVALID_HANDLE_VALUE and a value never handed out are each refused by ReadFile,
// WriteFile and GetFileSize with ERROR_INVALID_HANDLE.
TEST_F(Files, BadHandlesAndFaults) {
  DWORD n;
  char b;
  for (HANDLE h : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x7777)}) {
    EXPECT_FALSE(ReadFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(WriteFile(h, &b, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetFileSize(h, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(h));
  }
  // The fault makes the next CreateFileW fail and leave its number as the last error, expected
  // here as ERROR_SHARING_VIOLATION.
  ASSERT_TRUE(board::faults::Add("call CreateFileW error 32", nullptr));
  EXPECT_EQ(CreateFileW(u"\\Windows\\infend.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  HANDLE h = CreateFileW(u"\\Windows\\infend.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);  // `once`: the second call works
  // A fault that gives no error number makes ReadFile fail with ERROR_GEN_FAILURE.
  ASSERT_TRUE(board::faults::Add("call ReadFile", nullptr));
  EXPECT_FALSE(ReadFile(h, &b, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_GEN_FAILURE));
  CloseHandle(h);
  // The "file" trace category must record something, and its first line must name ReadFile.
  auto lines = board::trace::Lines("file");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("ReadFile"), std::string::npos);
}

// Patterns match without regard to case. The expected lists come back in case-blind alphabetical
// order, folders such as Sub included, and the search does not descend into Sub.
TEST_F(Files, FindFirstFileMatchesWithoutRegardToCase) {
  Put("Media/Song.WAV", "1");
  Put("Media/clip.wav", "22");
  Put("Media/notes.txt", "333");
  Put("Media/README", "4");
  Put("Media/Sub/inner.wav", "5");
  struct Case {
    int line;
    const char16_t* pattern;
    std::vector<std::string> names;  // in order; empty: none found
  } cases[] = {
      {__LINE__, u"\\Media\\*.wav", {"clip.wav", "Song.WAV"}},
      {__LINE__, u"\\MEDIA\\*.WAV", {"clip.wav", "Song.WAV"}},
      {__LINE__, u"/media/s*", {"Song.WAV", "Sub"}},
      {__LINE__, u"\\Media\\????.wav", {"clip.wav", "Song.WAV"}},
      {__LINE__, u"\\Media\\*.*", {"clip.wav", "notes.txt", "README", "Song.WAV", "Sub"}},
      {__LINE__, u"\\Media\\*", {"clip.wav", "notes.txt", "README", "Song.WAV", "Sub"}},
      {__LINE__, u"\\Media\\readme", {"README"}},
      {__LINE__, u"\\Media\\*.mp3", {}},
  };
  // Each search collects names until FindNextFileW fails. A pattern that matches nothing fails
  // already at FindFirstFileW with ERROR_FILE_NOT_FOUND instead of returning a handle with no
  // entries.
  for (const auto& c : cases) {
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(c.pattern, &d);
    std::vector<std::string> found;
    if (h != INVALID_HANDLE_VALUE) {
      // do-while, because FindFirstFileW has already filled d with the first match.
      do found.push_back(kernel::Utf16ToUtf8(d.cFileName));
      while (FindNextFileW(h, &d));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
      EXPECT_TRUE(FindClose(h));
    } else {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)) << "case at line " << c.line;
    }
    EXPECT_EQ(found, c.names) << "case at line " << c.line;
  }
  WIN32_FIND_DATAW d;
  HANDLE h = FindFirstFileW(u"\\Media\\notes.txt", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // notes.txt holds "333", so its size is 3 bytes.
  EXPECT_EQ(d.nFileSizeLow, 3u);
  EXPECT_EQ(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
  FindClose(h);
  // A missing folder gives ERROR_PATH_NOT_FOUND, while a folder that exists with no match gives
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(FindFirstFileW(u"\\Nowhere\\*.wav", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_EQ(FindFirstFileW(u"\\Media\\", &d), INVALID_HANDLE_VALUE);  // a folder's name with its separator
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  // ".." is refused in a search pattern as it is in CreateFileW.
  EXPECT_EQ(FindFirstFileW(u"\\..\\*", &d), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  h = FindFirstFileW(u"\\Windows\\*.wav", &d);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Closing a made-up handle fails and leaves h intact; it still closes afterwards.
  EXPECT_FALSE(FindClose(reinterpret_cast<HANDLE>(0x9999)));
  // Search handles and file handles are of different kinds, so ReadFile turns a search handle
  // away.
  EXPECT_FALSE(ReadFile(h, &d, 1, nullptr, nullptr));  // a search is not a file
  EXPECT_TRUE(FindClose(h));
}

// Share modes over every pair of a first and a second open of one file: the second
// fails when its access is not shared by the first or the first's access is not shared
// by it; an open without access takes part in neither. 119 of the 256 pairs fail.
TEST_F(Files, ShareModesDecideTheSecondOpen) {
  // A one-byte file that each pair opens with OPEN_EXISTING, so no pair changes its contents.
  Put("shared.bin", "x");
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  // Index 0 is no access or no sharing; the table's rows and columns follow these arrays' order.
  const DWORD access[] = {0, R, W, R | W}, share[] = {0, SR, SW, SR | SW};
  // For each first open (access, share), the second opens in the same order: four groups
  // by access (0, R, W, RW), each by share (0, R, W, RW); x: refused with a sharing
  // violation, .: opens.
  const char* const expected[16] = {
      ".... .... .... ....",  // 0, share 0
      ".... .... .... ....",  // 0, share R
      ".... .... .... ....",  // 0, share W
      ".... .... .... ....",  // 0, share RW
      ".... xxxx xxxx xxxx",  // R, share 0
      ".... x.x. xxxx xxxx",  // R, share R
      ".... xxxx x.x. xxxx",  // R, share W
      ".... x.x. x.x. x.x.",  // R, share RW
      ".... xxxx xxxx xxxx",  // W, share 0
      ".... xx.. xxxx xxxx",  // W, share R
      ".... xxxx xx.. xxxx",  // W, share W
      ".... xx.. xx.. xx..",  // W, share RW
      ".... xxxx xxxx xxxx",  // RW, share 0
      ".... xxx. xxxx xxxx",  // RW, share R
      ".... xxxx xxx. xxxx",  // RW, share W
      ".... xxx. xxx. xxx.",  // RW, share RW
  };
  // Counting the refused pairs checks the table against the stated total of 119, catching a
  // mistyped row.
  int failures = 0;
  for (int a1 = 0; a1 < 4; ++a1)
    for (int s1 = 0; s1 < 4; ++s1) {
      // The first handle stays open across all 16 second opens and is closed only after them. Each
      // second is closed at once, so seconds never constrain one another.
      HANDLE first = CreateFileW(u"\\shared.bin", access[a1], share[s1], nullptr, OPEN_EXISTING, 0, nullptr);
      ASSERT_NE(first, INVALID_HANDLE_VALUE);
      for (int a2 = 0; a2 < 4; ++a2)
        for (int s2 = 0; s2 < 4; ++s2) {
          // Each group of four is followed by a space, so columns step by 5. Example: first W
          // shared R (row 9), second R shared W (column 5*1+2 = 7) gives '.', because each side's
          // access is shared by the other.
          bool refuse = expected[4 * a1 + s1][5 * a2 + s2] == 'x';
          // Cleared so a refusal must set ERROR_SHARING_VIOLATION itself.
          SetLastError(0);
          HANDLE second = CreateFileW(u"\\shared.bin", access[a2], share[s2], nullptr, OPEN_EXISTING, 0, nullptr);
          std::string which = "first " + std::to_string(a1) + "/" + std::to_string(s1) + ", second " +
                              std::to_string(a2) + "/" + std::to_string(s2);
          if (refuse) {
            ++failures;
            EXPECT_EQ(second, INVALID_HANDLE_VALUE) << which;
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << which;
          } else {
            EXPECT_NE(second, INVALID_HANDLE_VALUE) << which;
          }
          if (second != INVALID_HANDLE_VALUE) CloseHandle(second);
        }
      CloseHandle(first);
    }
  EXPECT_EQ(failures, 119);
  // A refused open leaves the file as it was: CREATE_ALWAYS does not empty it.
  HANDLE reader = CreateFileW(u"\\shared.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The reader shares nothing, so this writer is refused before CREATE_ALWAYS can truncate.
  EXPECT_EQ(CreateFileW(u"\\shared.bin", GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(Get("shared.bin"), "x");
  // Another name of the same file is the same file; a closed handle shares nothing any more.
  EXPECT_EQ(CreateFileW(u"\\SHARED.BIN", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
  // Once the only other handle is closed, even an exclusive open succeeds.
  CloseHandle(reader);
  HANDLE again = CreateFileW(u"\\SHARED.BIN", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE);
  CloseHandle(again);
}

// The read-only attribute given at creation stays with the file, also in a later session.
TEST_F(Files, ReadOnlyAttributeIsKept) {
  // The handle that creates a read-only file may still write, as the case comment says; the
  // restrictions apply to later opens.
  HANDLE h = CreateFileW(u"\\ro.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "kept", 4, &n, nullptr));  // the handle that made it may still write
  CloseHandle(h);
  // A new session on the same board: the attribute has to come back from what was stored, not from
  // this session's memory.
  OpenBoard();
  struct Case {
    int line;
    const char* what;
    std::function<bool()> call;
    DWORD error;  // 0: succeeds
  } cases[] = {
      {__LINE__, "attributes",
       [] { return GetFileAttributesW(u"\\ro.txt") == (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE); }, 0},
      {__LINE__, "delete", [] { return DeleteFileW(u"\\ro.txt") != FALSE; }, ERROR_ACCESS_DENIED},
      {__LINE__, "open to write", [] {
         return CreateFileW(u"\\ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE;
       }, ERROR_ACCESS_DENIED},
      {__LINE__, "overwrite", [] {
         // Even with GENERIC_READ, CREATE_ALWAYS would empty the file, so it is refused.
         return CreateFileW(u"\\ro.txt", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr) != INVALID_HANDLE_VALUE;
       }, ERROR_ACCESS_DENIED},
      {__LINE__, "plain file",
       [] { return GetFileAttributesW(u"\\Windows\\infend.wav") == FILE_ATTRIBUTE_ARCHIVE; }, 0},
  };
  for (const auto& c : cases) {
    // Cleared so each refused call must set its own error.
    SetLastError(0);
    EXPECT_EQ(c.call(), c.error == 0) << c.what << ", case at line " << c.line;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.what << ", case at line " << c.line;
    }
  }
  // The refused calls left the contents written before the new session.
  EXPECT_EQ(Get("ro.txt"), "kept");
  h = CreateFileW(u"\\ro.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE) << "reading is allowed";
  CloseHandle(h);
}

// Successful reads and writes leave the last error as it was; a null name is a missing path.
TEST_F(Files, LastErrorAfterReadsWritesAndDeletes) {
  // CREATE_ALWAYS with read and write access gives an empty file positioned at 0.
  HANDLE h = CreateFileW(u"\\e.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char b[4] = {'a', 'b', 'c', 'd'};
  DWORD n = 0;
  struct Case {
    const char* what;
    std::function<BOOL()> call;
  } cases[] = {
      {"zero-length write", [&] { return WriteFile(h, b, 0, &n, nullptr); }},
      {"zero-length read", [&] { return ReadFile(h, b, 0, &n, nullptr); }},
      {"write", [&] { return WriteFile(h, b, 4, &n, nullptr); }},
      {"read at the end", [&] { return ReadFile(h, b, 4, &n, nullptr); }},
  };
  for (const auto& c : cases) {
    // The preset shows that a successful read or write leaves the last error untouched.
    SetLastError(1234);
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), 1234u) << c.what;
  }
  CloseHandle(h);
  SetLastError(0);
  // A null name is treated as a missing path rather than a bad parameter.
  EXPECT_FALSE(DeleteFileW(nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

// Names too long for the device, and lone surrogates, which would alias other names.
TEST_F(Files, NameLengthsAndIllFormedNames) {
  // A host file under the name a lone surrogate would turn into; checking its contents at the end
  // shows the refused names never reached it.
  Put("a\xEF\xBF\xBD.txt", "replacement");  // "a\uFFFD.txt": what a lone surrogate would turn into
  // 255 characters is the longest name component allowed, and 256 is one too many.
  const std::u16string longest(255, u'n'), tooLong(256, u'n');
  // 1 + 100 + 1 + 100 + 1 + 57 = 260 characters.
  const std::u16string deep = u"\\" + std::u16string(100, u'd') + u"\\" + std::u16string(100, u'd') + u"\\" +
                              std::u16string(57, u'f');  // 260 characters: no room for the terminator
  struct Case {
    int line;
    std::u16string name;
    DWORD error;  // 0: created
  } cases[] = {
      {__LINE__, u"\\" + longest, 0},
      {__LINE__, u"\\" + tooLong, ERROR_FILENAME_EXCED_RANGE},
      {__LINE__, u"\\Windows\\" + tooLong, ERROR_FILENAME_EXCED_RANGE},
      {__LINE__, deep, ERROR_FILENAME_EXCED_RANGE},
      {__LINE__, deep.substr(0, 259), ERROR_PATH_NOT_FOUND},  // short enough: only its folders are missing
      {__LINE__, std::u16string(u"\\a") + char16_t(0xD800) + u".txt", ERROR_INVALID_NAME},
      {__LINE__, std::u16string(u"\\a") + char16_t(0xDC00) + u".txt", ERROR_INVALID_NAME},
      {__LINE__, std::u16string(u"\\a") + char16_t(0xD83D) + char16_t(0xDE00) + u".txt", 0},  // a proper pair
  };
  for (const auto& c : cases) {
    SetLastError(0);
    HANDLE h = CreateFileW(c.name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (c.error == 0) {
      EXPECT_NE(h, INVALID_HANDLE_VALUE) << "case at line " << c.line << " error " << GetLastError();
      CloseHandle(h);
    } else {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE) << "case at line " << c.line;
      EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
      // The attribute query of each refused name fails with the same error, so both calls check
      // the name the same way.
      EXPECT_EQ(GetFileAttributesW(c.name.c_str()), INVALID_FILE_ATTRIBUTES) << "case at line " << c.line;
      EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
    }
  }
  EXPECT_EQ(Get("a\xEF\xBF\xBD.txt"), "replacement");
}

// The first-use files are made inside the board's folder only: a link planted where
// they go is neither followed nor replaced.
TEST_F(Files, FirstUseFilesFollowNoLink) {
  // The folder the planted links point into; it has to stay empty.
  fs::path outside = testing_support::FreshDir("outside");
  struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"the folder is a link", [&] {
         // The Windows folder itself becomes a link to the outside folder.
         fs::remove_all(board::FileSystemRoot() / "Windows");
         fs::create_directory_symlink(outside, board::FileSystemRoot() / "Windows");
       }},
      {"the file is a dangling link", [&] {
         // A real Windows folder whose infend.wav is a dangling link into the outside folder.
         fs::remove_all(board::FileSystemRoot() / "Windows");
         fs::create_directory(board::FileSystemRoot() / "Windows");
         fs::create_symlink(outside / "infend.wav", board::FileSystemRoot() / "Windows" / "infend.wav");
       }},
  };
  for (const auto& c : cases) {
    // Cases run in order, and each plant removes whatever the previous case left at Windows.
    c.plant();
    // Anything OpenBoard prints is captured and dropped; only the outside folder is checked.
    testing::internal::CaptureStderr();
    OpenBoard();
    testing::internal::GetCapturedStderr();
    // Empty means the first-use sound files were neither written through the folder link nor
    // created at the dangling link's target.
    EXPECT_TRUE(fs::is_empty(outside)) << c.what;
  }
}

// A FIFO, a socket or a folder where the board looks for a plain file is refused at
// once and never opened: opening a FIFO would block the program for ever. Each call
// runs in a child, so one that blocks fails the test instead of hanging it.
TEST_F(Files, OnlyPlainFilesAreOpened) {
  // infend.wav is removed so a FIFO can take its place, and the peers folder is made so its window
  // list can be a FIFO as well.
  fs::path root = board::FileSystemRoot(), boardDir = board::BoardDir();
  fs::remove(root / "Windows" / "infend.wav");
  fs::create_directory(boardDir / "peers");
  for (const fs::path& fifo : {root / "Record0.wav", root / "Windows" / "infend.wav", boardDir / "peers" / "windows",
                               kernel::registry::FilePath()})
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0) << fifo;
  // A bound Unix socket at tone.mp3 is another kind of non-plain file.
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string sockPath = (root / "tone.mp3").string();
  // sun_path is fixed-size, so the length is checked before strcpy.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::strcpy(addr.sun_path, sockPath.c_str());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A refusal counts only with ERROR_ACCESS_DENIED; any other failure would not show that the
  // file's kind was checked.
  auto refused = [](HANDLE h) { return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED; };
  struct Case {
    const char* what;
    std::function<bool()> call;  // true: refused as it should be
    std::string errHas;
  } cases[] = {
      {"CreateFileW reads a FIFO",
       [&] { return refused(CreateFileW(u"\\Record0.wav", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)); },
       ""},
      {"CreateFileW writes over a FIFO",
       [&] { return refused(CreateFileW(u"\\Record0.wav", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); },
       ""},
      {"CreateFileW opens a FIFO always",
       [&] {
         return refused(CreateFileW(u"\\Record0.wav", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0,
                                    nullptr));
       },
       ""},
      {"CreateFileW reads a socket",
       [&] { return refused(CreateFileW(u"\\tone.mp3", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)); },
       ""},
      {"a system sound that is a FIFO (PlaySoundW reads it so)",
       [] {
         uint32_t error = 0;
         // Fails with a negative result and sets error through its out parameter.
         return kernel::OpenBoardFileForReading(u"\\Windows\\infend.wav", &error) < 0 &&
                error == ERROR_ACCESS_DENIED;
       },
       ""},
      {"the peers' window list is a FIFO", [] { return board::peers::OtherWindows().empty(); }, ""},
      {"the registry's file is a FIFO",
       [&] {
         // A new session in the child reads the registry file, which is a FIFO. Software then
         // cannot be found, and stderr has to carry the note.
         OpenBoard();
         return !kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, u"Software", nullptr);
       },
       "registry.txt: a FIFO, not a plain file; the registry starts empty"},
  };
  for (const auto& c : cases) {
    // Each call runs in a child bounded by the second argument; the child exits 0 when the call
    // was refused.
    auto r = testing_support::RunInChild([&] { return c.call() ? 0 : 1; }, 10);
    EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.what << "\n" << r.err;
  }
  close(sock);
  // The CREATE_ALWAYS and OPEN_ALWAYS cases ran in children and still left the FIFO in place.
  EXPECT_TRUE(fs::is_fifo(root / "Record0.wav"));
}

// What a program killed mid-write left of the board's own files goes when the next one
// starts; a live program's, and every file the board did not name, stay.
TEST_F(Files, TemporaryFilesOfEndedProgramsAreRemoved) {
  // A child that exits at once and is reaped gives a process ID that belongs to no running
  // program.
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  waitpid(ended, nullptr, 0);
  // getpid() is this test's own, still running program.
  const std::string gone = std::to_string(ended), live = std::to_string(getpid());
  const fs::path b = board::BoardDir();
  fs::create_directories(b / "peers");
  struct Case {
    fs::path file;
    bool removed;
  } cases[] = {
      {b / ("registry.txt." + gone + ".3.new"), true},
      {b / "fs/Windows" / ("infbeg.wav." + gone + ".1.new"), true},
      {b / "fs/Windows" / ("infend.wav." + gone + ".12.new"), true},
      {b / "peers" / ("windows." + gone + ".new"), true},
      {b / ("registry.txt." + live + ".1.new"), false},  // a live program's
      {b / "peers" / ("windows." + live + ".new"), false},
      {b / ("registry.txt." + gone + ".x.new"), false},  // not the board's pattern
      {b / ("registry.txt." + gone + ".1.new.bak"), false},
      {b / ("registry.txt." + gone + "..new"), false},
      {b / ("notes.txt." + gone + ".1.new"), false},  // not a file the board writes
      {b / "fs/Windows" / ("song.wav." + gone + ".1.new"), false},
      {b / "fs" / ("registry.txt." + gone + ".1.new"), false},  // not where the board writes it
  };
  for (const auto& c : cases) std::ofstream(c.file) << "partial";
  const fs::path folder = b / ("registry.txt." + gone + ".2.new");
  // A folder matching the pattern is left alone, since only files are removed.
  fs::create_directory(folder);  // not a file at all
  // Starting the next session is what clears the leftovers.
  OpenBoard();
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.file), !c.removed) << c.file;
  EXPECT_TRUE(fs::is_directory(folder));
}

}  // namespace
