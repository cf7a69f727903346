// Programs side by side on one board: the window list under BOARD_DIR, FindWindowW and
// SetForegroundWindow across programs, and what a dead program or a bad request leaves.
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "board/peers.h"
#include "support/board_fixture.h"
#include "support/run_program.h"
#include "user/api.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Background;
using testing_support::BoardTest;
using testing_support::FreshDir;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::Reap;
using testing_support::RunProgram;
using testing_support::StartProgram;
using testing_support::WaitForText;
using testing_support::WriteFile;

// The first program runs on the real clock, so that it is still there when the second
// comes; its output goes to files the test reads while it runs.
Background StartFirst(const fs::path& dir) {
  fs::path script = dir / "first.script";
  WriteFile(script.string(), "set script.grace 30000\n");
  return StartProgram(ProgramPath("window_probe"), {"-first"},
                      {{"BOARD_DIR", dir.string()},
                       {"BOARD_SCRIPT", script.string()},
                       {"BOARD_CLOCK", "real"},
                       {"BOARD_TRACE", "+win"}},
                      (dir / "first.out").string(), (dir / "first.err").string());
}

std::vector<std::string> PeersFolder(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir / "peers", ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::map<std::string, std::string> BoardOf(const fs::path& dir) { return {{"BOARD_DIR", dir.string()}}; }

TEST(TwoPrograms, TheSecondBringsTheFirstForward) {
  struct Case {
    const char* mode;
    const char* activated;
    const char* traced;
  } const cases[] = {
      {"-second", "active dialog\nforeground dialog\n", "| owned) from process"},
      {"-plain", "active main\nforeground main\n", "SetForegroundWindow(0x10010) from process"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::path dir = FreshDir("two");
    Background first = StartFirst(dir);
    ASSERT_TRUE(WaitForText(first.out, "ready other\n")) << ReadFile(first.err);
    auto second = RunProgram(ProgramPath("window_probe"), {c.mode}, BoardOf(dir), 30);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // Only FindWindowW, IsWindow and SetForegroundWindow work on another program's window.
    EXPECT_EQ(second.out,
              "found same\nIsWindow 1\nGetWindowTextW 0 error 1400\nShowWindow 0 error 1400\n"
              "SetForegroundWindow 1\n");
    EXPECT_EQ(Reap(first), 0);
    EXPECT_EQ(ReadFile(first.out), std::string("ready other\n") + c.activated);
    EXPECT_NE(ReadFile(first.err).find(c.traced), std::string::npos) << ReadFile(first.err);
    // Both ended: neither left an entry or a socket.
    EXPECT_EQ(PeersFolder(dir), std::vector<std::string>{"lock"});
  }
}

TEST(TwoPrograms, AKilledProgramLeavesNothingForTheNext) {
  fs::path dir = FreshDir("killed");
  Background first = StartFirst(dir);
  ASSERT_TRUE(WaitForText(first.out, "ready other\n")) << ReadFile(first.err);
  EXPECT_EQ(PeersFolder(dir), (std::vector<std::string>{std::to_string(first.pid) + ".sock", "lock", "windows"}));
  kill(first.pid, SIGKILL);
  Reap(first);
  auto second = RunProgram(ProgramPath("window_probe"), {"-second"}, BoardOf(dir), 30);
  EXPECT_EQ(second.exitCode, 1) << second.err;
  EXPECT_EQ(second.out, "not found\n");
  EXPECT_EQ(PeersFolder(dir), std::vector<std::string>{"lock"});
}

// Sends raw bytes to a program's socket; the answer's status, or -1 for none.
long Ask(const fs::path& socketPath, const std::string& bytes) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socketPath.c_str());
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -2;
  }
  if (!bytes.empty()) send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  uint32_t answer[2] = {};
  long status = -1;
  pollfd p{fd, POLLIN, 0};
  if (!bytes.empty() && poll(&p, 1, 3000) == 1 && recv(fd, answer, sizeof answer, MSG_WAITALL) == sizeof answer &&
      answer[0] == board::peers::kMagic)
    status = answer[1];
  close(fd);
  return status;
}

std::string Words(std::vector<uint32_t> words) {
  return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(uint32_t));
}

TEST(TwoPrograms, MalformedRequestsAreRefusedWithoutHarm) {
  fs::path dir = FreshDir("malformed");
  Background first = StartFirst(dir);
  ASSERT_TRUE(WaitForText(first.out, "ready other\n")) << ReadFile(first.err);
  fs::path socketPath = dir / "peers" / (std::to_string(first.pid) + ".sock");
  constexpr uint32_t m = board::peers::kMagic;
  struct Case {
    const char* name;
    std::string bytes;
    long status;
  } const cases[] = {
      {"short", "abc", 1},
      {"wrong magic", Words({0x12345678, 20, 1, 0x10010, 0}), 1},
      {"wrong size", Words({m, 4096, 1, 0x10010, 0}), 1},
      {"unknown kind", Words({m, 20, 7, 0x10010, 0}), 1},
      {"unknown flag", Words({m, 20, 1, 0x10010, 0x10}), 1},
      {"no such window", Words({m, 20, 1, 0xDEAD0000, 0}), 2},
      {"a child window", Words({m, 20, 1, 0x10014, 0}), 2},
      {"a flood", std::string(1 << 16, '\xff'), 1},
      {"nothing at all", "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Ask(socketPath, c.bytes), c.status);
  }
  // Nothing moved, and it still answers a good request.
  auto second = RunProgram(ProgramPath("window_probe"), {"-plain"}, BoardOf(dir), 30);
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(Reap(first), 0);
  EXPECT_EQ(ReadFile(first.out), "ready other\nactive main\nforeground main\n");
  EXPECT_NE(ReadFile(first.err).find("refused: unknown form or size"), std::string::npos);
}

// A socket nobody listens on any more: connecting to it is refused.
void BindDeadSocket(const fs::path& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << path;
  close(fd);
}

class BoardWindows : public BoardTest {
 protected:
  HWND Make(LPCWSTR cls, LPCWSTR title, DWORD style, HWND owner) {
    return CreateWindowExW(0, cls, title, style | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr, nullptr, nullptr);
  }
  void SetUp() override {
    BoardTest::SetUp();
    RegisterPlain();
  }
  void RegisterPlain() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"Plain";
    RegisterClassW(&wc);
  }
};

TEST_F(BoardWindows, TheLowBitBringsTheOwnedWindowsAlong) {
  HWND main = Make(u"Plain", u"Main", 0, nullptr);
  HWND tip = Make(u"Plain", u"Tip", WS_POPUP, main);
  HWND dialog = Make(u"Plain", u"Dialog", WS_POPUP, main);
  HWND other = Make(u"Plain", u"Other", 0, nullptr);
  ASSERT_EQ(GetForegroundWindow(), other);
  EXPECT_TRUE(SetForegroundWindow(main));
  EXPECT_EQ(GetForegroundWindow(), main);
  EXPECT_EQ(user::TopLevelWindows(), (std::vector<HWND>{main, other, dialog, tip}));
  // Every owned window comes along in its order; the topmost of them is activated.
  EXPECT_TRUE(SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(main) | 1)));
  EXPECT_EQ(GetForegroundWindow(), dialog);
  EXPECT_EQ(user::TopLevelWindows(), (std::vector<HWND>{dialog, tip, main, other}));
  SetLastError(0);
  EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(0x7770)));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

// The list is a file on the board: whatever is in it is checked, and entries of programs
// that are gone (no process, or a socket that refuses) are dropped.
TEST_F(BoardWindows, TheListIsCheckedAndStaleEntriesAreDropped) {
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  int alive = static_cast<int>(getppid());
  fs::create_directories(dir_ / "peers");
  BindDeadSocket(dir_ / "peers" / (std::to_string(alive) + ".sock"));
  std::string a = std::to_string(alive);
  std::string lines = std::to_string(dead) + " 00010010 =Gone =Gone\n" + a +
                      " 00010010 =Refusing =Refusing%20Window\n"
                      "garbage\n"
                      "0 00010010 =Zero =Zero\n" +
                      a + " 00000000 =Null =x\n" + a + " 00010010 =Bad%2 =x\n" + a + " 00010010 Unmarked =x\n" + a + " 123456789 =Wide =x\n" +
                      "99999999999 00010010 =Huge =x\n" + a + " 00010010 =Long =" + std::string(5000, 'x') + "\n" +
                      a + " 00010010 =Extra =x =y\n";
  WriteFile((dir_ / "peers" / "windows").string(), lines);
  for (const char16_t* name : {u"Gone", u"Zero", u"Null", u"Bad", u"Wide", u"Huge", u"Long", u"Extra", u"Unmarked"}) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    EXPECT_EQ(FindWindowW(name, nullptr), nullptr);
  }
  HWND refusing = FindWindowW(u"refusing", u"Refusing Window");
  ASSERT_NE(refusing, nullptr);
  EXPECT_TRUE(IsWindow(refusing));
  SetLastError(0);
  EXPECT_FALSE(GetWindowLongW(refusing, GWL_STYLE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(SetForegroundWindow(refusing));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(refusing));
  EXPECT_EQ(FindWindowW(u"Refusing", nullptr), nullptr);
  EXPECT_FALSE(fs::exists(dir_ / "peers" / (std::to_string(alive) + ".sock")));

  // This program's own window goes in as the only well-formed entry left.
  HWND mine = Make(u"Plain", u"Mine Too", 0, nullptr);
  char expected[64];
  std::snprintf(expected, sizeof expected, "%d %08X =Plain =Mine%%20Too\n", static_cast<int>(getpid()),
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(mine)));
  EXPECT_EQ(ReadFile((dir_ / "peers" / "windows").string()), expected);
  // A new title is there for the next FindWindowW of another program.
  SetWindowTextW(mine, u"Renamed");
  EXPECT_NE(ReadFile((dir_ / "peers" / "windows").string()).find(" =Plain =Renamed\n"), std::string::npos);
  DestroyWindow(mine);
  EXPECT_FALSE(fs::exists(dir_ / "peers" / "windows"));
}

// Links planted in the board's folder are not followed: the list is then not used.
TEST_F(BoardWindows, LinksInTheBoardFolderAreNotFollowed) {
  struct Case {
    const char* name;
    const char* link;  // inside BOARD_DIR, pointing at the outside folder or at its "windows"
    bool toFolder;
    bool published;  // this program's window is in a list inside the board's folder
  } const cases[] = {
      {"the peers folder", "peers", true, false},
      {"the lock", "peers/lock", false, false},
      {"the list", "peers/windows", false, true},  // renamed over: the new list takes the link's place
  };
  // Outside, what looks like a live program's entry and socket: followed, it would be found.
  std::string outsideEntry = std::to_string(getppid()) + " 00010010 =Outside =x\n";
  std::string socketName = std::to_string(getppid()) + ".sock";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenBoard();
    RegisterPlain();
    fs::path outside = FreshDir("outside");
    WriteFile((outside / "windows").string(), outsideEntry);
    fs::remove_all(dir_ / "peers");
    if (c.toFolder) {
      BindDeadSocket(outside / socketName);
    } else {
      fs::create_directories(dir_ / "peers");
      BindDeadSocket(dir_ / "peers" / socketName);
    }
    fs::create_symlink(c.toFolder ? outside : outside / "windows", dir_ / c.link);
    HWND h = Make(u"Plain", u"Linked", 0, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(FindWindowW(u"Outside", nullptr), nullptr);
    EXPECT_EQ(ReadFile((outside / "windows").string()), outsideEntry);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), c.toFolder ? 2 : 1);
    fs::path list = dir_ / "peers" / "windows";
    EXPECT_EQ(fs::is_regular_file(fs::symlink_status(list)) &&
                  ReadFile(list.string()).find(" =Plain =Linked\n") != std::string::npos,
              c.published);
    DestroyWindow(h);
    board::peers::Leave();
  }
}

}  // namespace
