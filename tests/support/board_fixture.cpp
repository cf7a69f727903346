#include "support/board_fixture.h"

#include <unistd.h>

#include <atomic>
#include <utility>
#include <vector>

#include "board/clock.h"
#include "board/screen.h"
#include "board/trace.h"
#include "startup/parts.h"

namespace testing_support {

namespace {

// Folders made by this process, removed when it ends. A forked child leaves its
// parent's folders alone.
struct MadeFolders {
  std::vector<std::pair<pid_t, std::filesystem::path>> folders;
  ~MadeFolders() {
    for (const auto& [pid, dir] : folders) {
      std::error_code ec;
      if (pid == getpid()) std::filesystem::remove_all(dir, ec);
    }
  }
};

MadeFolders& Made() {
  static MadeFolders made;
  return made;
}

}  // namespace

std::filesystem::path FreshDir(const std::string& name) {
  static std::atomic<int> counter{0};
  auto dir = std::filesystem::temp_directory_path() /
             ("cemedia-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Made().folders.emplace_back(getpid(), dir);
  return dir;
}

board::EventId ArmWatchdog(board::Millis ms, const std::string& what) {
  return board::After(ms, [ms, what] {
    ADD_FAILURE() << "watchdog: " << what << " still ran after " << ms << " ms of board time";
    throw WatchdogFired{};
  });
}

uint32_t OnScreen(uint32_t rgb) {
  auto f = board::TheScreen().Format();
  return board::Screen::Unpack(f, board::Screen::Pack(f, rgb));
}

void BoardTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir_ = FreshDir(std::string(info->test_suite_name()) + "." + info->name());
  OpenBoard();
}

void BoardTest::OpenBoard(const std::string& script) {
  board::SessionOptions options;
  options.dir = dir_.string();
  if (!script.empty()) options.scriptText = script;
  options.virtualClock = true;
  options.console = false;
  std::string error;
  ASSERT_TRUE(startup::OpenBoard(options, &error)) << error;
  board::SetStallHandler([] { throw BoardStalled{}; });
  board::trace::StartRecording();
}

void BoardTest::TearDown() {
  board::trace::StopRecording();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace testing_support
