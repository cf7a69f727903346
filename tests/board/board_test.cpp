// The board itself: scripts, faults, settings, the clock and how a scripted run ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/clock.h"
#include "board/faults.h"
#include "board/screen.h"
#include "board/script.h"
#include "board/session.h"
#include "board/settings.h"
#include "startup/parts.h"
#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

using testing_support::BoardTest;
using testing_support::ProgramPath;
using testing_support::RunProgram;

TEST(Script, ErrorsNameTheirLine) {
  struct Case {
    const char* script;
    const char* error;
  } const cases[] = {
      {"wait 10\nfrobnicate\n", "script:2: unknown command 'frobnicate'"},
      {"# comment\n\nwait ten\n", "script:3: 'wait' takes a number of milliseconds"},
      {"key VK_NOSUCH\n", "script:1: 'key' takes a key (VK_RETURN, ... or a number) and down or up"},
      {"key VK_UP sideways\n", "script:1: 'key' edge must be down or up"},
      {"set screen 10x10\n", "script:1: screen: screen size must be WxH, each from 16 to 4096"},
      {"set screen 640x480 yuv\n", "script:1: screen: unknown screen format 'yuv' (rgb565 or argb8888)"},
      {"set no.such 1\n", "script:1: unknown setting 'no.such'"},
      {"wait 5\nfault call\n", "script:2: 'fault call' takes a call name"},
      {"fault ioctl BCE1: 0x800 sometimes\n", "script:1: bad fault mode (once, times N, nth K or always)"},
      {"screenshot \"a b\n", "script:1: unclosed quotation mark"},
      {"ok now\n", "script:1: 'ok' takes nothing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    board::SessionOptions options;
    options.dir = testing_support::FreshDir("script").string();
    options.scriptText = c.script;
    options.console = false;
    std::string error;
    EXPECT_FALSE(board::OpenSession(options, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(Script, SettingsApplyBeforeTheProgramWhereverTheyStand) {
  board::SessionOptions options;
  options.dir = testing_support::FreshDir("settings").string();
  options.scriptText = "wait 100\nkey VK_RETURN\nset screen 640x480 argb8888\n";
  options.console = false;
  std::string error;
  ASSERT_TRUE(startup::OpenBoard(options, &error)) << error;
  EXPECT_EQ(board::TheScreen().Width(), 640);
  EXPECT_EQ(board::TheScreen().Format(), board::PixelFormat::ARGB8888);
  EXPECT_TRUE(board::IsVirtualClock());
}

// Faults apply to calls made in a session.
class Faults : public BoardTest {};

TEST_F(Faults, ModesFailTheRightAttempts) {
  struct Case {
    const char* spec;
    std::vector<bool> fails;  // attempt 1, 2, 3, 4
  } const cases[] = {
      {"call Foo", {true, false, false, false}},
      {"call Foo once", {true, false, false, false}},
      {"call Foo times 2", {true, true, false, false}},
      {"call Foo nth 3", {false, false, true, false}},
      {"call Foo always", {true, true, true, true}},
      {"call Bar", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    board::faults::Clear();
    std::string error;
    ASSERT_TRUE(board::faults::Add(c.spec, &error)) << error;
    for (size_t i = 0; i < c.fails.size(); ++i) EXPECT_EQ(board::faults::Call("Foo"), c.fails[i]) << "attempt " << i + 1;
  }
  board::faults::Clear();
}

TEST_F(Faults, CarryTheirErrorCodeAndTarget) {
  board::faults::Clear();
  std::string error;
  ASSERT_TRUE(board::faults::AddList("call eglCreateContext error 0x3005; ioctl bce1: 0x801 always; open TVD0:", &error));
  uint32_t code = 0;
  EXPECT_TRUE(board::faults::Faulted("eglCreateContext", &code, 0x3003));
  EXPECT_EQ(code, 0x3005u);
  EXPECT_TRUE(board::faults::Ioctl("BCE1:", 0x801));
  EXPECT_FALSE(board::faults::Ioctl("BCE1:", 0x800));
  EXPECT_TRUE(board::faults::Open("tvd0:"));
  EXPECT_FALSE(board::faults::Open("SNV0:"));
  board::faults::Clear();
}

class Clock : public BoardTest {};

TEST_F(Clock, EventsRunInTimeOrderAndTheVirtualClockJumps) {
  std::vector<std::string> order;
  board::At(30, [&] { order.push_back("b@" + std::to_string(board::Now())); });
  board::At(10, [&] { order.push_back("a@" + std::to_string(board::Now())); });
  auto cancelled = board::At(20, [&] { order.push_back("cancelled"); });
  board::At(30, [&] { order.push_back("c@" + std::to_string(board::Now())); });
  board::Cancel(cancelled);
  board::Pass(100);
  EXPECT_EQ(order, (std::vector<std::string>{"a@10", "b@30", "c@30"}));
  EXPECT_EQ(board::Now(), 100u);
}

TEST_F(Clock, WaitingForWhatCanNeverHappenStalls) {
  EXPECT_THROW(board::WaitUntil([] { return false; }, std::nullopt, board::WaitKind::Plain),
               testing_support::BoardStalled);
}

// End to end: how a scripted run of a program starts and ends.
struct RunCase {
  const char* name;
  std::string script;
  std::vector<std::string> args;
  int exitCode;
  std::string out;
  std::string errHas;
};

TEST(ScriptedRun, StartsAndEndsAsTheScriptSays) {
  const RunCase cases[] = {
      {"script error stops before the program", "wait 10\nkey\n", {}, 2, "", "script:2: 'key' takes a key"},
      {"keys at their times, then quit", "wait 100\nkey VK_RETURN\nwait 50\nkey 65\nquit\n", {}, 0,
       "key 13 at 100\nkey 65 at 150\ndone at 150\n", ""},
      {"grace then the board closes the window", "wait 20\n", {}, 0, "close at 5020\ndone at 5020\n", ""},
      {"a program that will not close ends with 3", "set script.grace 1000\n", {"-ignoreclose"}, 3,
       "close at 1000\n", "ending the run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = testing_support::FreshDir("run");
    std::string script = (dir / "run.script").string();
    ASSERT_TRUE(testing_support::WriteFile(script, c.script));
    auto r = RunProgram(ProgramPath("board_probe"), c.args, {{"BOARD_DIR", dir.string()}, {"BOARD_SCRIPT", script}});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

// Program globals live longer than the session: a constructor runs before it opens and
// a destructor after it closed. The first is refused and leaves no file anywhere; the
// second still finishes and closes its file, which keeps everything it was given: the
// session's faults (here on the second write) are over with it.
TEST(ProgramGlobals, CallsBeforeTheSessionFailAndCallsAfterItActOnWhatItLeft) {
  auto dir = testing_support::FreshDir("lifetime");
  auto r = RunProgram(ProgramPath("lifetime_probe"), {},
                      {{"BOARD_DIR", (dir / "board").string()},
                       {"BOARD_SCRIPT", "/dev/null"},
                       {"BOARD_FAULTS", "call WriteFile nth 2"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "early: refused, error 31\nmain: opened 1\nlate: wrote 1, closed 1, closed again 0\n") << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testing_support::ReadFile((dir / "board/fs/late.txt").string()), "written in WinMain; written at exit");
  EXPECT_FALSE(std::filesystem::exists(dir / "board/fs/early.txt"));
  EXPECT_FALSE(std::filesystem::exists("board"));
}

}  // namespace
