// The file-open dialog: what it lists, the answers a script gives it, and what it gives
// back to the program.
#include <gtest/gtest.h>

#include <commdlg.h>

#include "board/trace.h"
#include "dialog_fixture.h"

namespace user_test {
namespace {

class FileDialog : public DialogTest {
 protected:
  // The same files on every board the test opens (its folder stays).
  void Files() {
    // An existing \Music is taken to mean every file below was made on an earlier run. CREATE_NEW
    // would fail on a second run without this check.
    if (GetFileAttributesW(u"\\Music") != INVALID_FILE_ATTRIBUTES) return;
    ASSERT_TRUE(CreateDirectoryW(u"\\Music", nullptr));
    ASSERT_TRUE(CreateDirectoryW(u"\\Music\\Live", nullptr));
    for (const char16_t* name : {u"\\Music\\a.mp3", u"\\Music\\b.MP3", u"\\Music\\notes.txt", u"\\top.mp3"}) {
      HANDLE h = CreateFileW(reinterpret_cast<LPCWSTR>(name), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
      ASSERT_NE(h, INVALID_HANDLE_VALUE);
      CloseHandle(h);
    }
  }
  // Runs the dialog with a script's answers.
  BOOL Run(const std::string& script, OPENFILENAMEW* ofn) {
    // The board is reopened with the script first; the files and the owner are then made on that
    // board.
    ReopenWith(script);
    Files();
    owner_ = Make("owner");
    ofn->hwndOwner = owner_;
    ArmWatchdog(5000);
    return GetOpenFileNameW(ofn);
  }
  HWND owner_ = nullptr;
};

OPENFILENAMEW Request(WCHAR* buffer, DWORD size) {
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.lpstrFile = buffer;
  ofn.nMaxFile = size;
  // The literal's own terminator ends the list of description and pattern pairs. Index 1 chooses
  // "*.mp3".
  ofn.lpstrFilter = u"MP3 files\0*.mp3\0All files\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
  return ofn;
}

TEST_F(FileDialog, AnswersGiveTheFileBack) {
  struct Case {
    const char* script;
    const char16_t* initialDir;
    const char16_t* defExt;
    BOOL result;
    std::u16string file;
    WORD offset, extension;
  };
  // Offsets count UTF-16 units. In "\Music\a.mp3" the name starts at 7 and the extension at 9. In
  // "\top.mp3" they are 1 and 5. The fifth case gives slashes and "..", and the default extension
  // turns "a" into "a.mp3". In the third, the answer "Music" opens that folder and "b.MP3" is then
  // taken inside it.
  const Case cases[] = {
      {"file \"\\Music\\a.mp3\"", nullptr, nullptr, TRUE, u"\\Music\\a.mp3", 7, 9},
      {"file \"a.mp3\"", u"\\Music", nullptr, TRUE, u"\\Music\\a.mp3", 7, 9},
      {"file \"Music\"\nwait 10\nfile \"b.MP3\"", nullptr, nullptr, TRUE, u"\\Music\\b.MP3", 7, 9},
      {"file \"..\\..\\top.mp3\"", u"\\Music", nullptr, TRUE, u"\\top.mp3", 1, 5},
      {"file \"/Music/Live/../a\"", nullptr, u"mp3", TRUE, u"\\Music\\a.mp3", 7, 9},
      {"file cancel", nullptr, nullptr, FALSE, u"", 0, 0},
      {"cancel", nullptr, nullptr, FALSE, u"", 0, 0},
      {"close", nullptr, nullptr, FALSE, u"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    WCHAR buffer[MAX_PATH] = {};
    // The title buffer receives only the name part, which must equal the path from nFileOffset
    // onward.
    WCHAR title[16] = {};
    OPENFILENAMEW ofn = Request(buffer, MAX_PATH);
    ofn.lpstrInitialDir = c.initialDir;
    ofn.lpstrDefExt = c.defExt;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = 16;
    EXPECT_EQ(Run(std::string("wait 10\n") + c.script + "\n", &ofn), c.result);
    // A cancel or close is no error either: FALSE with an extended error of 0.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(std::u16string(buffer), c.file);
    if (c.result) {
      EXPECT_EQ(ofn.nFileOffset, c.offset);
      EXPECT_EQ(ofn.nFileExtension, c.extension);
      EXPECT_EQ(std::u16string(title), c.file.substr(c.offset));
    }
    // After each outcome the owner must be enabled again and active.
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetActiveWindow(), owner_);
  }
}

TEST_F(FileDialog, AMissingFileIsRefusedAndTheDialogStaysUp) {
  WCHAR buffer[MAX_PATH] = {};
  OPENFILENAMEW ofn = Request(buffer, MAX_PATH);
  testing::internal::CaptureStderr();
  // Each missing name is answered with "ok" on the message box, and the dialog stays up for the
  // next answer. Only the third name is given back.
  EXPECT_TRUE(Run("wait 10\nfile \"\\Music\\gone.mp3\"\nwait 10\nok\nwait 10\nfile \"\\Nowhere\\x.mp3\"\nwait 10\n"
                  "ok\nwait 10\nfile \"\\Music\\a.mp3\"\n",
                  &ofn));
  // The message boxes are printed to stderr with their caption and text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[MessageBox] Open: \\Music\\gone.mp3\nFile not found.\nPlease verify the correct file name was given.\n"
            "[MessageBox] Open: \\Nowhere\\x.mp3\nPath does not exist.\nCheck the path and try again.\n");
  EXPECT_EQ(std::u16string(buffer), u"\\Music\\a.mp3");

  // Without the checks a new name is taken as it is.
  ofn = Request(buffer, MAX_PATH);
  // Without OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST nothing checks the name.
  ofn.Flags = 0;
  EXPECT_TRUE(Run("wait 10\nfile \"\\Music\\new.mp3\"\n", &ofn));
  EXPECT_EQ(std::u16string(buffer), u"\\Music\\new.mp3");
}

TEST_F(FileDialog, TheListShowsFoldersThenTheFilesOfTheFilter) {
  struct Case {
    DWORD filterIndex;
    const char* listing;
  };
  // Folders come first in brackets, with [..] because \Music is not the root. Index 2 is "*.*",
  // and 9 is out of range, so it falls back to the first filter.
  const Case cases[] = {
      {1, "file dialog lists \\Music: [..] [Live] a.mp3 b.MP3"},
      {2, "file dialog lists \\Music: [..] [Live] a.mp3 b.MP3 notes.txt"},
      {9, "file dialog lists \\Music: [..] [Live] a.mp3 b.MP3"},  // out of range: the first
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filterIndex);
    WCHAR buffer[MAX_PATH] = {};
    OPENFILENAMEW ofn = Request(buffer, MAX_PATH);
    ofn.lpstrInitialDir = u"\\Music";
    ofn.nFilterIndex = c.filterIndex;
    EXPECT_FALSE(Run("wait 10\ncancel\n", &ofn));
    std::vector<std::string> lists;
    // rfind at position 0 is a starts-with test on each line of the "win" trace.
    for (const auto& l : board::trace::Lines("win"))
      if (l.rfind("file dialog lists", 0) == 0) lists.push_back(l);
    EXPECT_LINES(std::vector<std::string>{c.listing}, lists);
  }
  // A pattern typed into the name field lists by it.
  WCHAR buffer[MAX_PATH] = {};
  OPENFILENAMEW ofn = Request(buffer, MAX_PATH);
  ofn.lpstrFilter = nullptr;
  EXPECT_FALSE(Run("wait 10\nfile \"*.txt\"\nwait 10\nfile \"Music\"\nwait 10\ncancel\n", &ofn));
  std::vector<std::string> lists;
  for (const auto& l : board::trace::Lines("win"))
    if (l.rfind("file dialog lists", 0) == 0) lists.push_back(l);
  // With no filter the root lists its one file. "*.txt" lists only the folders there, and opening
  // Music then lists all three files.
  const std::vector<std::string> expected = {"file dialog lists \\: [Music] [Windows] top.mp3",
                                             "file dialog lists \\: [Music] [Windows]",
                                             "file dialog lists \\Music: [..] [Live] a.mp3 b.MP3 notes.txt"};
  EXPECT_LINES(expected, lists);
}

TEST_F(FileDialog, RequestsItCannotServe) {
  // Five units cannot hold "\Music\a.mp3", which has 12 characters and a terminator, so 13 is
  // written to the first unit.
  WCHAR small[5] = {};
  OPENFILENAMEW ofn = Request(small, 5);
  EXPECT_FALSE(Run("wait 10\nfile \"\\Music\\a.mp3\"\n", &ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  EXPECT_EQ(small[0], 13) << "the size it would take, terminator included";

  WCHAR buffer[MAX_PATH] = {};
  ofn = Request(buffer, MAX_PATH);
  // A structure four bytes short, and a null pointer, are both refused with CDERR_STRUCTSIZE
  // before any dialog runs.
  ofn.lStructSize = sizeof ofn - 4;
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  EXPECT_FALSE(GetOpenFileNameW(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  // A null file buffer is refused with CDERR_INITIALIZATION.
  ofn = Request(nullptr, MAX_PATH);
  EXPECT_FALSE(GetOpenFileNameW(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));

  // A file answer with no file dialog up is refused.
  testing::internal::CaptureStderr();
  ReopenWith("wait 10\nfile \"\\top.mp3\"\n");
  // Runs the board so that the script's "file" answer is taken while no dialog is open.
  board::Pass(20);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no file dialog is up"), std::string::npos);
}

}  // namespace
}  // namespace user_test
