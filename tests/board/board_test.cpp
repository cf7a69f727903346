// The board itself: scripts, faults, settings, the clock and how a scripted run ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "board/calls.h"
#include "board/clock.h"
#include "board/faults.h"
#include "board/screen.h"
#include "board/script.h"
#include "board/session.h"
#include "board/settings.h"
#include "board/trace.h"
#include "startup/parts.h"
#include "support/board_fixture.h"
#include "support/run_program.h"

namespace {

using testing_support::BoardTest;
using testing_support::ProgramPath;
using testing_support::RunProgram;

TEST(Script, ErrorsNameTheirLine) {
  using namespace std::string_literals;
  // The script is a std::string rather than a const char*, because a char pointer would end the
  // NUL cases at the \0. The 70000-byte line is built by concatenation.
  struct Case {
    std::string script;
    // The whole expected message is compared with EXPECT_EQ, not searched for.
    const char* error;
  } const cases[] = {
      {"wait 10\nkey VK_\0RETURN\n"s, "script:2: the line holds a NUL byte"},
      {"# a comment \0 too\n"s, "script:1: the line holds a NUL byte"},
      {"wait 10\ntype 1 \"" + std::string(70000, 'a') + "\"\n", "script:2: the line is longer than 65536 bytes"},
      {"wait 10\nfrobnicate\n", "script:2: unknown command 'frobnicate'"},
      {"# comment\n\nwait ten\n", "script:3: 'wait' takes a number of milliseconds"},
      {"key VK_NOSUCH\n", "script:1: 'key' takes a key (VK_RETURN, ... or a number) and down or up"},
      {"key VK_UP sideways\n", "script:1: 'key' edge must be down or up"},
      {"set screen 10x10\n", "script:1: screen: screen size must be WxH, each from 16 to 4096"},
      {"set screen 640x480 yuv\n", "script:1: screen: unknown screen format 'yuv' (rgb565 or argb8888)"},
      {"set no.such 1\n", "script:1: unknown setting 'no.such'"},
      {"wait 5\nfault call\n", "script:2: 'fault call' takes a call name"},
      {"fault ioctl BCE1: 0x800 sometimes\n", "script:1: bad fault mode (once, times N, nth K or always)"},
      {"wait 5\nfault ioctl NOPE: 5\n", "script:2: unknown device 'NOPE:' (the board has BCE1:, PKM1:, SNV0:, TVD0:)"},
      {"screenshot \"a b\n", "script:1: unclosed quotation mark"},
      {"ok now\n", "script:1: 'ok' takes nothing"},
      {"wait 3600001\n", "script:1: 'wait' takes at most 3600000 milliseconds"},
      {"wait 99999999999999999999999\n", "script:1: 'wait' takes a number of milliseconds"},
      {"fault call CreateWindowExWW always\n",
       "script:1: unknown call 'CreateWindowExWW' (BOARD_FAULTS=help lists the calls)"},
      {"wait 5\nfault call glClear error 0\n", "script:2: 'glClear' fails with a GL error from 0x0500 to 0x0506"},
      {"screenshot ../x.png\n", "script:1: 'screenshot': '../x.png' leaves the board's folder"},
      {"screenshot fs/../../x.png\n", "script:1: 'screenshot': 'fs/../../x.png' leaves the board's folder"},
      {"on svc X screenshot /tmp/x.png\n",
       "script:1: 'on': 'screenshot': '/tmp/x.png' is not a path inside the board's folder"},
      {"on nosuch X show\n", "script:1: 'on': unknown trace channel 'nosuch'"},
      {"on svc X key VK_RETURN\n", "script:1: 'on' runs screenshot, show or fault"},
      {"on svc X fault call Nope\n", "script:1: 'on': unknown call 'Nope' (BOARD_FAULTS=help lists the calls)"},
      {"on win X click 1\n", "script:1: 'on' runs screenshot, show or fault"},
      {"key alt+\n", "script:1: 'key' takes a key (VK_RETURN, ... or a number) and down or up"},
      {"key alt+alt+A\n", "script:1: 'key' takes a key (VK_RETURN, ... or a number) and down or up"},
      {"key meta+A\n", "script:1: 'key' takes a key (VK_RETURN, ... or a number) and down or up"},
      {"click\n", "script:1: 'click' takes a control id, its \"text\" or a point X Y (0 to 4095)"},
      {"click \"\"\n", "script:1: 'click' takes a control id, its \"text\" or a point X Y (0 to 4095)"},
      {"click 70000\n", "script:1: 'click' takes a control id, its \"text\" or a point X Y (0 to 4095)"},
      {"click 10 4096\n", "script:1: 'click' takes a control id, its \"text\" or a point X Y (0 to 4095)"},
      {"click -1 5\n", "script:1: 'click' takes a control id, its \"text\" or a point X Y (0 to 4095)"},
      {"click 1 2 3\n", "script:1: 'click' takes a control id, its \"text\" or a point X Y (0 to 4095)"},
      {"mouse press 1 2\n", "script:1: 'mouse' takes down, up or move and a point X Y (0 to 4095)"},
      {"mouse down 1\n", "script:1: 'mouse' takes down, up or move and a point X Y (0 to 4095)"},
      {"mouse move 1 \"2\"\n", "script:1: 'mouse' takes down, up or move and a point X Y (0 to 4095)"},
      {"menu\n", "script:1: 'menu' takes a command id or \"Popup/Item\""},
      {"menu 0\n", "script:1: 'menu' takes a command id or \"Popup/Item\""},
      {"menu 65536\n", "script:1: 'menu' takes a command id or \"Popup/Item\""},
      {"menu \"File//Open\"\n", "script:1: 'menu' takes a command id or \"Popup/Item\""},
      {"menu \"File/\"\n", "script:1: 'menu' takes a command id or \"Popup/Item\""},
      {"select 1001\n", "script:1: 'select' takes a control id and an entry's index or \"text\""},
      {"select \"1001\" 2\n", "script:1: 'select' takes a control id and an entry's index or \"text\""},
      {"select 1001 -1\n", "script:1: 'select' takes a control id and an entry's index or \"text\""},
      {"slider 300\n", "script:1: 'slider' takes a control id and a position"},
      {"slider 300 99999999999\n", "script:1: 'slider' takes a control id and a position"},
      {"slider 300 \"5\"\n", "script:1: 'slider' takes a control id and a position"},
      {"type 1001\n", "script:1: 'type' takes a control id and a \"text\""},
      {"type x \"a\"\n", "script:1: 'type' takes a control id and a \"text\""},
  };
  // The calls are registered before any case runs, because the 'fault call' and 'on ... fault
  // call' lines are checked against the registered names and codes. An example is
  // 'CreateWindowExWW' being refused as unknown.
  std::string registered;
  // On failure, registered holds the reason, and it is printed with the assertion.
  ASSERT_TRUE(startup::RegisterCalls(&registered)) << registered;
  for (const auto& c : cases) {
    // The trace keeps only the first 80 characters, since one script runs to 70000 bytes.
    SCOPED_TRACE(c.script.substr(0, 80));
    board::SessionOptions options;
    // Each case gets a new folder, so nothing a case leaves there reaches the next.
    options.dir = testing_support::FreshDir("script").string();
    options.scriptText = c.script;
    // With no console, the session takes its lines from scriptText alone.
    options.console = false;
    std::string error;
    // A refused script makes OpenSession return false and fill error. No session is left open, so
    // the loop opens no matching CloseSession.
    EXPECT_FALSE(board::OpenSession(options, &error));
    EXPECT_EQ(error, c.error);
  }
}

// Every form of the input lines loads.
TEST(Script, InputLinesLoadInEveryForm) {
  // These cases cover each input form the refusal cases reject. Modifiers are given singly and in
  // pairs, keys by punctuation, VK name or edge. Clicks are given by a named id, a number, quoted
  // or bare text, or a corner point. One coordinate is hex (0x10), and menus are given by id, path
  // or bare item. An empty quoted entry or text is accepted for select and type, though click ""
  // is refused.
  const char* script =
      "key alt+/\nkey ctrl+shift+VK_F4 up\nkey shift+. down\nkey VK_OEM_2\n"
      "click IDCANCEL\nclick 2000\nclick \"&Go\"\nclick OK\nclick \"2000\"\nclick 0 4095\n"
      "mouse down 10 20\nmouse move 0x10 20\nmouse up 11 21\n"
      "menu 40003\nmenu \"&Help/&About\"\nmenu About\n"
      "select 2 0\nselect 2 \"22050\"\nselect 2 \"\"\nslider 300 -5\nslider 300 30\n"
      "type 1001 \"a b\"\ntype 1001 \"\"\ntype 1001 word\n";
  // The options match the refusal test, so the only difference is that every line here is valid.
  board::SessionOptions options;
  options.dir = testing_support::FreshDir("script").string();
  options.scriptText = script;
  options.console = false;
  std::string error;
  // A valid script opens a session, and error is printed only when it does not.
  EXPECT_TRUE(board::OpenSession(options, &error)) << error;
  // The session is closed so the next test does not find one open.
  board::CloseSession();
}

// The 'set screen' on the last line still configures the screen by the time OpenBoard returns,
// before any wait or key has run. Opening with this script also leaves the clock virtual.
TEST(Script, SettingsApplyBeforeTheProgramWhereverTheyStand) {
  board::SessionOptions options;
  options.dir = testing_support::FreshDir("settings").string();
  options.scriptText = "wait 100\nkey VK_RETURN\nset screen 640x480 argb8888\n";
  options.console = false;
  std::string error;
  ASSERT_TRUE(startup::OpenBoard(options, &error)) << error;
  // The size 640 and the format both come from the third script line, not from a default.
  EXPECT_EQ(board::TheScreen().Width(), 640);
  EXPECT_EQ(board::TheScreen().Format(), board::PixelFormat::ARGB8888);
  EXPECT_TRUE(board::IsVirtualClock());
}

// A part of the test's own, registered beside the platform's parts.
constexpr board::CallInfo kTestCalls[] = {
    {"BoardTestCall", board::Failure::LastError, 31},
    {"BoardTestEgl", board::Failure::EglError, 0x3003},
};
// The part name "test" lets EveryFaultableCallEnters skip these two calls, since no platform
// source enters them. Each row gives a name, its kind of failure and its default code;
// BoardTestCall defaults to last error 31.
constinit board::CallList testCalls("test", kTestCalls);
using TestCall = board::ListedCall<kTestCalls>;

// This wraps board::Enter with the test list and the call's index. It returns true on the attempts
// where a fault fires, and writes the fault's code to *code when code is given. Callers pass the
// name as a string literal, which becomes a TestCall.
bool EnterTest(TestCall call, uint32_t* code = nullptr) { return board::Enter(testCalls, call.Index(), code); }

// Faults apply to calls made in a session.
class Faults : public BoardTest {
 protected:
  // The fixture's setup runs first; the test list is then added to the platform's calls.
  void SetUp() override {
    BoardTest::SetUp();
    std::string error;
    // This can be done in every test, because registering the same list again succeeds and changes
    // nothing, as NoCallIsListedByTwoParts checks.
    ASSERT_TRUE(board::RegisterCalls(testCalls, &error)) << error;
  }
};

// A fault with no mode acts as "once". "times 2" fails the first two attempts, and "nth 3" fails
// only the third. Faults on another call, whether BoardTestEgl or ReleaseDC, never fire for
// BoardTestCall.
TEST_F(Faults, ModesFailTheRightAttempts) {
  struct Case {
    const char* spec;
    // Each entry is the expected result of EnterTest on that attempt.
    std::vector<bool> fails;  // attempt 1, 2, 3, 4
  } const cases[] = {
      {"call BoardTestCall", {true, false, false, false}},
      {"call BoardTestCall once", {true, false, false, false}},
      {"call BoardTestCall times 2", {true, true, false, false}},
      {"call BoardTestCall nth 3", {false, false, true, false}},
      {"call BoardTestCall always", {true, true, true, true}},
      {"call BoardTestEgl", {false, false, false, false}},
      {"call ReleaseDC", {false, false, false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // Faults are cleared before each case, so attempt counts and spent faults do not carry over.
    board::faults::Clear();
    std::string error;
    // Add takes one fault line; AddList, used later, takes several.
    ASSERT_TRUE(board::faults::Add(c.spec, &error)) << error;
    // Each EnterTest call is one attempt counted against the fault just added.
    for (size_t i = 0; i < c.fails.size(); ++i) EXPECT_EQ(EnterTest("BoardTestCall"), c.fails[i]) << "attempt " << i + 1;
  }
  // Faults are cleared at the end so later tests in the process start with none.
  board::faults::Clear();
}

// AddList splits its lines at ';'. The device fault is added as "bce1:" and matched as "BCE1:",
// and "TVD0:" is matched as "tvd0:". Device names compare without case, while call names do not
// ("createwindowexw" is refused below).
TEST_F(Faults, CarryTheirErrorCodeAndTarget) {
  board::faults::Clear();
  std::string error;
  ASSERT_TRUE(board::faults::AddList("call BoardTestEgl error 0x3005; call BoardTestCall; ioctl bce1: 0x801 always; open TVD0:",
                                     &error));
  // Each fired fault overwrites code, so every expectation reads the code of the call just made.
  uint32_t code = 0;
  EXPECT_TRUE(EnterTest("BoardTestEgl", &code));
  EXPECT_EQ(code, 0x3005u);
  // BoardTestCall's line names no error, so the default from kTestCalls, 31, is reported.
  EXPECT_TRUE(EnterTest("BoardTestCall", &code));
  EXPECT_EQ(code, 31u);  // the call's own default
  // The ioctl fault matches its request code: 0x801 fails, while 0x800 on the same device does
  // not.
  EXPECT_TRUE(board::faults::Ioctl("BCE1:", 0x801));
  EXPECT_FALSE(board::faults::Ioctl("BCE1:", 0x800));
  EXPECT_TRUE(board::faults::Open("tvd0:"));
  // No fault was added for SNV0:, so opening it does not fail.
  EXPECT_FALSE(board::faults::Open("SNV0:"));
  board::faults::Clear();
}

// A fault line names a call the platform has and a code that call's failure can carry;
// anything else is refused when the line is read, not accepted and then never fired.
TEST_F(Faults, RefuseWhatCouldNeverFireOrWouldReportSuccess) {
  // Validate only parses and checks each line, reporting whether it would be accepted; no fault is
  // added.
  struct Case {
    const char* spec;
    // Each kind of failure has its own range. A services status runs from 1 to 0x7FFFFFFF, so
    // 0x80000000 is refused. An error code runs from 1 to 0xFFFFFFFF, so 4294967296 (0x100000000)
    // is refused. A number too long to parse, or a negative one, fails earlier with "'error' takes
    // a number".
    const char* error;  // empty: accepted
  } const cases[] = {
      {"call CreateWindowExWW always", "unknown call 'CreateWindowExWW' (BOARD_FAULTS=help lists the calls)"},
      {"call createwindowexw", "unknown call 'createwindowexw' (BOARD_FAULTS=help lists the calls)"},
      {"call Sleep", "'Sleep' cannot fail"},
      {"call KZMSRVMapDeviceClassMemory error 0",
       "'KZMSRVMapDeviceClassMemory' fails with a services status from 1 to 0x7FFFFFFF"},
      {"call KZMSRVMapDeviceClassMemory error 4294967296",
       "'KZMSRVMapDeviceClassMemory' fails with a services status from 1 to 0x7FFFFFFF"},
      {"call KZMSRVMapDeviceClassMemory error 0x80000000",
       "'KZMSRVMapDeviceClassMemory' fails with a services status from 1 to 0x7FFFFFFF"},
      {"call KZMSRVMapDeviceClassMemory error 0x7FFFFFFF", ""},
      {"call CreateFileW error 0", "'CreateFileW' fails with an error code from 1 to 0xFFFFFFFF"},
      {"call CreateFileW error 4294967296", "'CreateFileW' fails with an error code from 1 to 0xFFFFFFFF"},
      {"call CreateFileW error 0xFFFFFFFF always", ""},
      {"call CreateFileW error 99999999999999999999999", "'error' takes a number"},
      {"call CreateFileW error -1", "'error' takes a number"},
      {"call eglCreateContext error 0x3000", "'eglCreateContext' fails with an EGL error from 0x3001 to 0x300E"},
      {"call eglCreateContext error 0x300E", ""},
      {"call glClear error 0", "'glClear' fails with a GL error from 0x0500 to 0x0506"},
      {"call glClear error 0x0505", ""},
      {"call ServicesAllocUserMemory error 4", "'ServicesAllocUserMemory' fails with no error code"},
      {"call ServicesAllocUserMemory nth 2", ""},
      {"ioctl BCE1: 0x100000000", "'fault ioctl' takes a device and a request code"},
      // A device the board does not have could never fail.
      {"open NOPE:", "unknown device 'NOPE:' (the board has BCE1:, PKM1:, SNV0:, TVD0:)"},
      {"ioctl NOPE: 5", "unknown device 'NOPE:' (the board has BCE1:, PKM1:, SNV0:, TVD0:)"},
      {"open BCE2:", "unknown device 'BCE2:' (the board has BCE1:, PKM1:, SNV0:, TVD0:)"},
      {"open snv0:", ""},
      {"ioctl PKM1: 5 always", ""},
      // A wave call returns an MMRESULT: MMSYSERR_ERROR to MMSYSERR_INVALPARAM, WAVERR_BADFORMAT to WAVERR_SYNC.
      {"call waveOutOpen error 0", "'waveOutOpen' fails with an MMRESULT from 1 to 11 or 32 to 35"},
      {"call waveOutOpen error 12", "'waveOutOpen' fails with an MMRESULT from 1 to 11 or 32 to 35"},
      {"call waveOutOpen error 31", "'waveOutOpen' fails with an MMRESULT from 1 to 11 or 32 to 35"},
      {"call waveOutOpen error 36", "'waveOutOpen' fails with an MMRESULT from 1 to 11 or 32 to 35"},
      {"call waveOutOpen error 0x7FFFFFFF", "'waveOutOpen' fails with an MMRESULT from 1 to 11 or 32 to 35"},
      {"call waveOutOpen error 1", ""},
      {"call waveInStart error 11", ""},
      {"call waveOutWrite error 32", ""},
      {"call PlaySoundW error 35 always", ""},
      {"call GetDC times 99999999999999999999999", "bad fault mode (once, times N, nth K or always)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    std::string error;
    // Validate must succeed exactly when the expected message is empty.
    EXPECT_EQ(board::faults::Validate(c.spec, &error), *c.error == '\0');
    // Only refused lines have a message to compare.
    if (*c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// A faulted window or GDI call fails as the device's would: its failure result, and the
// fault's code (or the call's own) as the last error.
TEST_F(Faults, WindowAndGdiCallsFailWithTheirResultAndLastError) {
  // ShowWindow fails once with last error 5. GetStockObject fails once with its default, 87.
  // GetSysColor fails only on its second call.
  board::faults::Clear();
  std::string error;
  ASSERT_TRUE(board::faults::AddList("call ShowWindow error 5; call GetStockObject; call GetSysColor nth 2", &error))
      << error;
  // The last error is cleared first, so the 5 read back can only have come from the fault.
  SetLastError(0);
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
  EXPECT_EQ(GetLastError(), 5u);
  // A failed GetStockObject returns null, as the device's would.
  EXPECT_EQ(GetStockObject(WHITE_BRUSH), nullptr);
  // GetStockObject's line names no error, so the call's own default, ERROR_INVALID_PARAMETER, is
  // set.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The fault was spent on the first call, so this second call succeeds.
  EXPECT_NE(GetStockObject(WHITE_BRUSH), nullptr);  // once
  // This call is attempt 1, which the "nth 2" fault lets through. Its value is the reference, and
  // it must be non-zero so that the faulted 0 on attempt 2 can be told apart.
  const DWORD window = GetSysColor(COLOR_WINDOW);
  ASSERT_NE(window, 0u);
  SetLastError(0);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0u);  // nth 2
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Attempt 3 is past the nth, so the real colour returns.
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), window);
  board::faults::Clear();
}

// The names the platform's sources enter calls under: `Enter("Name"`, `EnterGl(` and the
// like, `RunOutput(x, "Name"`, `GFX_ENTER(Name` and `GFX_EGL_ENTER(Name`, and the GL
// table's rows `X(type, glName, ...`. A hand scan: it reads the sources in a fraction of
// the time a regular expression takes to compile and run.
std::set<std::string> EnteredNames(const std::string& text) {
  // This returns the run of letters, digits and '_' starting at at. It is empty when at holds none
  // of these or lies past the end.
  auto word = [&](size_t at) {
    size_t end = at;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    return text.substr(at, end - at);
  };
  // A name counts only when a quote follows it directly. "CreateFileW" gives CreateFileW, while
  // "Create File" gives nothing because a blank follows Create.
  auto quoted = [&](size_t at) {  // "name" at `at`, or nothing
    if (at >= text.size() || text[at] != '"') return std::string();
    std::string name = word(at + 1);
    return at + 1 + name.size() < text.size() && text[at + 1 + name.size()] == '"' ? name : std::string();
  };
  // This is true when the text just before index end is tail. Given the index of '(', it tests the
  // identifier that the parenthesis follows.
  auto endsWith = [&](size_t end, std::string_view tail) {
    return end >= tail.size() && text.compare(end - tail.size(), tail.size(), tail) == 0;
  };
  // A set removes the many repeats of each name across the sources.
  std::set<std::string> names;
  // The scan visits every '(' in the sources and decides from the text just before it which form,
  // if any, applies.
  for (size_t open = text.find('('); open != std::string::npos; open = text.find('(', open + 1)) {
    size_t after = open + 1;
    std::string name;
    // After Enter, EnterGl, EnterEgl, ReleaseBlock or OnInput, blanks are skipped and a quoted
    // name must follow. `Enter(  "GetDC"` gives GetDC, while `Enter(name` gives nothing.
    if (endsWith(open, "Enter") || endsWith(open, "EnterGl") || endsWith(open, "EnterEgl") ||
        endsWith(open, "ReleaseBlock") || endsWith(open, "OnInput")) {
      while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after]))) ++after;
      name = quoted(after);
    } else if (endsWith(open, "RunOutput")) {
      const std::string first = word(after);
      if (!first.empty() && text.compare(after + first.size(), 2, ", ") == 0) name = quoted(after + first.size() + 2);
    } else if (endsWith(open, "GFX_ENTER") || endsWith(open, "GFX_EGL_ENTER")) {
      name = word(after);
    } else if (endsWith(open, "X")) {
      const size_t comma = text.find_first_of(",()", after);
      if (comma != std::string::npos && comma > after && text[comma] == ',' && text.compare(comma, 2, ", ") == 0) {
        const std::string gl = word(comma + 2);
        if (gl.rfind("gl", 0) == 0 && comma + 2 + gl.size() < text.size() && text[comma + 2 + gl.size()] == ',')
          name = gl;
      }
    }
    // A match whose name came out empty adds nothing to the set.
    if (!name.empty()) names.insert(name);
  }
  return names;
}

// Every call that a fault line can name enters under that name somewhere, so that no
// fault is accepted that can never fire. Names that enter but are not in the table do
// not compile.
TEST_F(Faults, EveryFaultableCallEnters) {
  // Every .cpp and .h under the listed platform folders is joined into one text, so a name entered
  // in any of them is found.
  std::string sources;
  for (const char* dir : {"kernel", "user", "gdi", "services", "gfx", "audio", "mfc"})
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(PLATFORM_SOURCE_DIR) + "/" + dir))
      if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
        sources += testing_support::ReadFile(entry.path().string());
  // The text is scanned once, and each call is then looked up in the resulting set.
  const std::set<std::string> entered = EnteredNames(sources);
  std::vector<std::string> never;
  // Every registered part but the test's own is checked. Each call that can fail must appear in
  // the scan. The names are collected rather than asserted one by one, so a single run reports
  // them all.
  for (const board::CallList* list : board::RegisteredCalls())
    if (std::string(list->Part()) != "test")
      for (const auto& c : *list)
        if (c.failure != board::Failure::Never && !entered.count(c.name)) never.push_back(c.name);
  // Comparing with an empty list prints every missing name in the failure message.
  EXPECT_EQ(never, std::vector<std::string>{}) << "faultable calls that never enter";
}

// Each part lists its own calls and startup registers them all: a name two parts list is
// refused, and registering a list again changes nothing.
TEST_F(Faults, NoCallIsListedByTwoParts) {
  // BoardTestOwn is new, while CreateFileW is already listed by the kernel part, so registering
  // this list must fail.
  static constexpr board::CallInfo kClash[] = {
      {"BoardTestOwn", board::Failure::NoCode, 0},
      {"CreateFileW", board::Failure::LastError, 5},
  };
  static constinit board::CallList clash("clash", kClash);
  // The count is taken first so the end of the test can show that nothing changed.
  const size_t count = board::CallCount();
  std::string error;
  EXPECT_FALSE(board::RegisterCalls(clash, &error));
  // The message names both parts, the one already holding the call first.
  EXPECT_EQ(error, "call 'CreateFileW' is listed by both kernel and clash");
  // The refusal covers the whole list: BoardTestOwn is not registered either, though it clashes
  // with nothing.
  EXPECT_EQ(board::FindCall("BoardTestOwn"), nullptr);
  // Registering lists already registered succeeds, both the test list and every startup part.
  EXPECT_TRUE(board::RegisterCalls(testCalls, &error));
  EXPECT_TRUE(startup::RegisterCalls(&error));
  // The count is unchanged, so the repeated registrations added no copies.
  EXPECT_EQ(board::CallCount(), count);
}

// BOARD_FAULTS=help lists every part's calls that can fail, one a line.
TEST_F(Faults, HelpListsEveryPartsCalls) {
  // FaultableCalls gives one line per call, in the same form as BOARD_FAULTS=help prints.
  std::istringstream help(board::FaultableCalls());
  std::set<std::string> lines;
  for (std::string line; std::getline(help, line);)
    if (line.rfind("  BoardTest", 0) != 0) lines.insert(line);
  // This count must change whenever a part adds or removes a call that can fail.
  EXPECT_EQ(lines.size(), 336u);
  // Each row has two blanks, the name padded to a column and the kind of failure. Calls that carry
  // a code also show the default in decimal and hex: 31 shows as "31 (0x1F)".
  for (const char* row : {
           "  CreateFileW                          last error, default 31 (0x1F)",
           "  CreateWindowExW                      last error, default 8 (0x8)",
           "  SHInitExtraControls                  last error, default 31 (0x1F)",
           "  GetStockObject                       last error, default 87 (0x57)",
           "  waveOutOpen                          MMRESULT 1 to 11 or 32 to 35, default 1 (0x1)",
           "  KZMSRVMapDeviceClassMemory           services status, default 1 (0x1)",
           "  ServicesAllocUserMemory              no code",
           "  eglCreateContext                     EGL error, default 12291 (0x3003)",
           "  glClear                              GL error, default 1282 (0x502)",
       })
    EXPECT_EQ(lines.count(row), 1u) << row;
  // The search string has a trailing blank, so a longer name that begins with Sleep would not
  // match.
  EXPECT_EQ(board::FaultableCalls().find("  Sleep "), std::string::npos) << "a call that cannot fail";
}

// Channels may be separated by a comma with blanks or tabs around it. '+' turns one on, '-' turns
// one off, and "all, -gl" turns on every channel but gl. Blanks alone do not separate, so "win
// reg" is refused.
TEST(Trace, ChannelListsTakeBlanksAndRefuseUnknownNames) {
  struct Case {
    const char* spec;
    bool ok;
    // Only win, reg and gl are checked, so "all" may turn on others as well.
    std::vector<std::string> on;  // channels that print afterwards, of win, reg, gl
  } const cases[] = {
      {"win, reg", true, {"win", "reg"}},
      {" + win ,\t-reg", true, {"win"}},
      {"all, -gl", true, {"win", "reg"}},
      {"win, nosuch", false, {}},
      {"win reg", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    // Each case starts from no channels, so "-reg" shows that a channel absent before stays off.
    board::trace::Reset();
    std::string error;
    EXPECT_EQ(board::trace::Configure(c.spec, &error), c.ok) << error;
    // For a refused list, only the result and message are checked.
    if (!c.ok) continue;
    std::vector<std::string> on;
    const board::trace::Channel shown[] = {"win", "reg", "gl"};
    for (board::trace::Channel channel : shown)
      if (board::trace::Enabled(channel)) on.push_back(channel.Name());
    EXPECT_EQ(on, c.on);
  }
  board::trace::Reset();
}

// Lines the watcher receives accumulate here, each as "channel: text", for the final comparison.
std::vector<std::string> watcherSaw;
void SeeLine(const char* channel, const char* text) { watcherSaw.push_back(std::string(channel) + ": " + text); }

// A channel's lines are made for whoever takes them: a watcher of it alone, or a
// recording; with neither (nor printing) nobody is.
TEST(Trace, LinesReachAWatcherAloneAndARecording) {
  board::trace::Reset();
  watcherSaw.clear();
  // Channels watched before the watcher comes, and after.
  board::trace::Watch("svc");
  board::trace::SetWatcher(SeeLine);
  board::trace::Log("svc", "watched %d", 1);
  // gl is not watched and nothing records it, so the line is not made and the watcher sees
  // nothing.
  board::trace::Log("gl", "not watched");
  EXPECT_FALSE(board::trace::Enabled("gl"));
  // Reset drops the watched channels but keeps the watcher, so a channel watched after it reaches
  // SeeLine.
  board::trace::Reset();  // the channels go, the watcher stays
  board::trace::Watch("gl");
  board::trace::Log("gl", "watched %d", 2);
  board::trace::SetWatcher(nullptr);
  // With the watcher removed, a watched channel has nobody to take its lines and is disabled.
  EXPECT_FALSE(board::trace::Enabled("gl")) << "no watcher to see it";
  board::trace::StartRecording();
  // A recording turns every channel on, gl included, until it stops.
  EXPECT_TRUE(board::trace::Enabled("gl"));
  board::trace::StopRecording();
  EXPECT_FALSE(board::trace::Enabled("gl"));
  // Only the two lines made while a watcher took them arrive, in order.
  EXPECT_EQ(watcherSaw, (std::vector<std::string>{"svc: watched 1", "gl: watched 2"}));
  board::trace::Reset();
}

// Files a script has the board write land inside BOARD_DIR, through no link, and appear
// whole or not at all.
class BoardFiles : public BoardTest {
 protected:
  // The fixture's board folder is set up before the links are placed in it.
  void SetUp() override {
    BoardTest::SetUp();
    // The links are placed under the board's folder. "fs/link" is a folder link leading outside.
    // "dangling" points at "victim", which does not exist. "to-kept" points at an existing file
    // outside that holds "kept".
    outside_ = testing_support::FreshDir("outside");
    std::filesystem::create_directories(board::BoardDir() / "fs");
    std::filesystem::create_symlink(outside_, board::BoardDir() / "fs" / "link");
    std::filesystem::create_symlink(outside_ / "victim", board::BoardDir() / "dangling");
    std::ofstream(outside_ / "kept") << "kept";
    std::filesystem::create_symlink(outside_ / "kept", board::BoardDir() / "to-kept");
  }
  // This writer callback for WriteBoardFile writes "new" to the host path it is handed. It reports
  // failure by return value and by *error.
  static bool WriteText(const std::string& host, std::string* error) {
    std::ofstream out(host, std::ios::binary);
    out << "new";
    if (!out.flush()) *error = "write failed";
    return static_cast<bool>(out);
  }
  // What the writes made: the files named for them, any temporary left, and everything outside.
  std::vector<std::string> Listing() const {
    // The board folder is walked whole, but only names the writes could have made are kept,
    // temporaries among them. The links themselves are left out.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(board::BoardDir())) {
      std::string name = e.path().filename().string();
      bool ours = name.find("shot") != std::string::npos || name.find("x.png") != std::string::npos ||
                  name.find(".tmp") != std::string::npos;
      if (ours && !e.is_symlink()) names.push_back(std::filesystem::relative(e.path(), board::BoardDir()).string());
    }
    // Everything outside is listed with an "outside:" prefix, so a file created there through a
    // link would show.
    for (const auto& e : std::filesystem::directory_iterator(outside_)) names.push_back("outside:" + e.path().filename().string());
    // The names are sorted so the comparison does not depend on the directory iteration order.
    std::sort(names.begin(), names.end());
    return names;
  }
  std::filesystem::path outside_;
};

// The board will not write through a folder link, replace a link (dangling or not), create a
// missing folder, or write over a folder. "./shot.png" and "fs/shot.png" stay inside the folder
// and are written.
TEST_F(BoardFiles, StayInsideTheBoardAndFollowNoLink) {
  struct Case {
    const char* path;
    bool ok;
  } const cases[] = {
      {"fs/link/x.png", false}, {"dangling", false}, {"to-kept", false}, {"fs/nofolder/x.png", false},
      {"fs", false},            {"./shot.png", true}, {"fs/shot.png", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(board::WriteBoardFile(c.path, WriteText, &error), c.ok) << error;
  }
  // Only the two accepted files appear, with no temporary left, and outside holds only its own
  // file.
  EXPECT_EQ(Listing(), (std::vector<std::string>{"fs/shot.png", "outside:kept", "shot.png"}));
  // The file behind "to-kept" still reads "kept", so the link was not followed.
  EXPECT_EQ(testing_support::ReadFile((outside_ / "kept").string()), "kept");
  EXPECT_EQ(testing_support::ReadFile((board::BoardDir() / "shot.png").string()), "new");
}

TEST_F(BoardFiles, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  // An existing file with content "old" is written first, so the test can show it survives the
  // failed write.
  std::ofstream(board::BoardDir() / "shot.png") << "old";
  std::string error;
  // The writer leaves a half-written file at the path it was given, then reports failure.
  EXPECT_FALSE(board::WriteBoardFile("shot.png", [](const std::string& host, std::string* e) {
    std::ofstream(host) << "half";
    *e = "encoder failed";
    return false;
  }, &error));
  // The board prefixes the writer's reason with "cannot write" and the board path.
  EXPECT_EQ(error, "cannot write shot.png: encoder failed");
  // The old content remains, so the writer's "half" went to another path, which the listing shows
  // was removed.
  EXPECT_EQ(testing_support::ReadFile((board::BoardDir() / "shot.png").string()), "old");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"outside:kept", "shot.png"}));
}

// A picture too large for the encoder's buffers fails inside the encoder, part-way through
// the rows: the host's reason is told and nothing the encoder held is lost (the sanitizer
// build reports a leak at exit).
TEST(ScreenPng, AWriteThatFailsInsideTheEncoderSaysWhy) {
  // Every pixel gets the next value of a multiply-add sequence, so neighbouring pixels differ and
  // the encoder must write many rows.
  board::Screen screen;
  screen.Configure({320, 240, board::PixelFormat::ARGB8888});
  uint32_t noise = 1;
  for (int y = 0; y < screen.Height(); ++y)
    for (int x = 0; x < screen.Width(); ++x) screen.SetPixel(x, y, noise = noise * 1664525u + 1013904223u);
  std::string error;
  // Each write to /dev/full fails with "No space left on device", so the encoder fails while
  // writing rows.
  EXPECT_FALSE(screen.WritePng("/dev/full", &error));
  // The message is the encoder's prefix followed by the host's reason.
  EXPECT_EQ(error, "Write Error: No space left on device");
}

// The clock tests need nothing beyond the board fixture's setup.
class Clock : public BoardTest {};

// At takes an absolute time and returns an id for Cancel. Events due at the same time run in the
// order added, so b precedes c at 30. Each event sees Now at its own time; Pass(100) then leaves
// Now at 100.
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

// A far event waits while a stream of short ones comes and goes (the queue gives back the
// room of those that ran meanwhile); later ones still run in time order.
TEST_F(Clock, AWaitingEventKeepsItsPlaceWhileManyComeAndGo) {
  // The far event is due at 1000. Each of the 50 short events is due one millisecond ahead, and
  // Pass(1) runs it before the next is added, so Now reaches 50.
  std::vector<std::string> order, expected;
  board::At(1000, [&] { order.push_back("far@" + std::to_string(board::Now())); });
  for (int i = 1; i <= 50; ++i) {
    board::At(board::Now() + 1, [&, i] { order.push_back(std::to_string(i)); });
    expected.push_back(std::to_string(i));
    board::Pass(1);
  }
  // These events are added after the stream. The one at 60 is cancelled, so Pass(2000) runs next
  // at 70, far at 1000, then late at 1500.
  board::At(1500, [&] { order.push_back("late"); });
  auto cancelled = board::At(60, [&] { order.push_back("cancelled"); });
  board::At(70, [&] { order.push_back("next@" + std::to_string(board::Now())); });
  board::Cancel(cancelled);
  board::Pass(2000);
  expected.insert(expected.end(), {"next@70", "far@1000", "late"});
  EXPECT_EQ(order, expected);
}

// The scheduler keeps finished events' room for the next ones, but not what their
// functions held: that goes as soon as an event ran or was cancelled.
TEST_F(Clock, AnEventLetsGoOfWhatItHoldsOnceItRanOrWasCancelled) {
  // Each lambda captures a shared_ptr by value. Once the test's own pointers are reset, only the
  // scheduled functions keep the ints alive.
  auto ran = std::make_shared<int>(1), cancelled = std::make_shared<int>(2);
  std::weak_ptr<int> ranSeen = ran, cancelledSeen = cancelled;
  board::At(10, [ran] {});
  auto id = board::At(20, [cancelled] {});
  ran.reset();
  cancelled.reset();
  // Cancelling releases the cancelled function's capture at once, while the event at 10, not yet
  // run, keeps its own.
  board::Cancel(id);
  EXPECT_TRUE(cancelledSeen.expired());
  EXPECT_FALSE(ranSeen.expired());
  // Passing 15 runs the event at 10, and its capture is released after it runs.
  board::Pass(15);
  EXPECT_TRUE(ranSeen.expired());
}

// Program globals destroyed after the session closed may sleep (the recorder's stops its
// device and waits 50 ms): no event runs then, and the sleep still ends.
TEST_F(Clock, ASleepAfterTheSessionClosedEndsThoughAnEventIsDue) {
  // The test runs in a child process, because the session is closed inside it.
  auto r = testing_support::RunInChild([] {
    bool ran = false;
    // The event falls due at Now+10, within the 50 ms the sleep covers.
    board::After(10, [&] { ran = true; });
    board::Millis closedAt = board::Now();
    board::CloseSession();
    Sleep(50);
    // The child exits 0 only if the clock advanced exactly 50 and the due event did not run.
    return board::Now() == closedAt + 50 && !ran ? 0 : 1;
  }, 20);
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// A program that takes its input in a loop and never waits for any (here every
// dispatch fails, so its window's paint is never done) still lets board time pass: its
// timers come, and so does the board's end of the run.
TEST_F(Clock, RetrievingWithoutEverWaitingLetsTimePass) {
  // Names are char16_t strings. A visible window gives the loop something always pending.
  HWND hwnd = CreateWindowExW(0, u"STATIC", u"", WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  int ticks = 0;
  board::After(100, [&] { ++ticks; });
  MSG m;
  // PM_NOREMOVE leaves the pending message in place, so every peek must return TRUE. The loop ends
  // when the timer fires or after 200000 peeks, whichever comes first.
  for (int i = 0; i < 200000 && ticks == 0; ++i) ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  // The timer fired exactly once, and the clock reached its due time of 100, with no wait ever
  // called.
  EXPECT_EQ(ticks, 1);
  EXPECT_GE(board::Now(), 100u);
  DestroyWindow(hwnd);
}

// With a predicate that never holds and no deadline, the board throws BoardStalled instead of
// waiting forever.
TEST_F(Clock, WaitingForWhatCanNeverHappenStalls) {
  EXPECT_THROW(board::WaitUntil([] { return false; }, std::nullopt, board::WaitKind::Plain),
               testing_support::BoardStalled);
}

// End to end: how a scripted run of a program starts and ends.
struct RunCase {
  // name appears in the trace; args go to the probe.
  const char* name;
  std::string script;
  std::vector<std::string> args;
  // exitCode is the expected exit status of the run.
  int exitCode;
  // out must equal the probe's standard output exactly.
  std::string out;
  // errHas is searched for in standard error, so an empty one matches anything.
  std::string errHas;
};

// Times printed by the probe are board milliseconds. Script errors end the run with 2 before the
// probe prints anything. Once the script ends at 20, the board waits the default grace and closes
// the window at 5020. A window that stays open after the grace ends the run with exit code 3.
TEST(ScriptedRun, StartsAndEndsAsTheScriptSays) {
  const RunCase cases[] = {
      {"script error stops before the program", "wait 10\nkey\n", {}, 2, "", "script:2: 'key' takes a key"},
      {"keys at their times, then quit", "wait 100\nkey VK_RETURN\nwait 50\nkey 65\nquit\n", {}, 0,
       "key 13 at 100\nkey 65 at 150\ndone at 150\n", ""},
      {"grace then the board closes the window", "wait 20\n", {}, 0, "close at 5020\ndone at 5020\n", ""},
      {"the longest wait", "wait 3600000\nquit\n", {}, 0, "done at 3600000\n", ""},
      {"a # inside a quoted text is no comment", "wait 10\ntype 1000 \"take #2\"  # after it is one\nquit\n", {}, 0,
       "done at 10\n", "script:2: no control 1000 in the active window\n"},
      {"a program that will not close ends with 3", "set script.grace 1000\n", {"-ignoreclose"}, 3,
       "close at 1000\n", "ending the run"},
      {"a dispatch that always fails still ends", "fault call DispatchMessageW always\nset script.grace 1000\n", {},
       3, "", "still runs 5 s after the board closed it"},
      {"a NUL in a line", std::string("wait 10\nkey A\0B\n", 16), {}, 2, "", "script:2: the line holds a NUL byte"},
      {"a runaway line", "wait 10\nkey " + std::string(1 << 20, 'A') + "\n", {}, 2, "",
       "script:2: the line is longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto dir = testing_support::FreshDir("run");
    std::string script = (dir / "run.script").string();
    ASSERT_TRUE(testing_support::WriteFile(script, c.script));
    // The probe finds its board folder and script through these two variables.
    auto r = RunProgram(ProgramPath("board_probe"), c.args, {{"BOARD_DIR", dir.string()}, {"BOARD_SCRIPT", script}}, 60);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(r.out, c.out);
    // Standard error is printed on failure to show what the run reported.
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

// The board's variables and the console are checked like a script: a mistake ends the
// run before the program with exit code 2 and says what is wrong.
TEST(ScriptedRun, VariablesAndConsoleRefuseMistakes) {
  // Each case runs a program under board variables, with optional console input. Mistakes exit
  // with 2 and report the variable or console as the source.
  struct Case {
    const char* name;
    std::string program;
    std::map<std::string, std::string> env;
    // The console text is passed to the shell's printf as its format, so "\\000" in the string
    // reaches the program as a NUL byte.
    const char* console;  // typed on standard input, or null
    int exitCode;
    std::string outHas;
    std::string errHas;
  } const cases[] = {
      {"a misspelt call", "board_probe", {{"BOARD_FAULTS", "call CreateWindowExWW always"}}, nullptr, 2, "",
       "BOARD_FAULTS: unknown call 'CreateWindowExWW' (BOARD_FAULTS=help lists the calls)"},
      {"help lists the calls", "board_probe", {{"BOARD_FAULTS", "help"}}, nullptr, 0,
       "  CreateWindowExW                      last error, default 8 (0x8)\n", ""},
      {"help lists the GL calls in a program that draws none", "board_probe", {{"BOARD_FAULTS", "help"}}, nullptr, 0,
       "  glClear                              GL error, default 1282 (0x502)\n", ""},
      {"a status that would be success", "blitwick",
       {{"BOARD_FAULTS", "call KZMSRVMapDeviceClassMemory error 4294967296"}}, nullptr, 2, "",
       "BOARD_FAULTS: 'KZMSRVMapDeviceClassMemory' fails with a services status from 1 to 0x7FFFFFFF"},
      {"a device the board does not have", "board_probe", {{"BOARD_FAULTS", "open NOPE:"}}, nullptr, 2, "",
       "BOARD_FAULTS: unknown device 'NOPE:' (the board has BCE1:, PKM1:, SNV0:, TVD0:)"},
      {"blanks in a trace list", "board_probe", {{"BOARD_TRACE", "win, msg"}}, "quit\n", 0, "done at", "trace:win:"},
      {"an unknown trace channel", "board_probe", {{"BOARD_TRACE", "win,wni"}}, nullptr, 2, "",
       "BOARD_TRACE: unknown trace channel 'wni'"},
      {"a screenshot outside the board", "board_probe", {{"BOARD_SCREENSHOT", "fs/../../x.png"}}, nullptr, 2, "",
       "BOARD_SCREENSHOT: 'fs/../../x.png' leaves the board's folder"},
      {"a screenshot inside it", "board_probe", {{"BOARD_SCREENSHOT", "end.png"}}, "quit\n", 0, "done at",
       ""},
      {"a screenshot that cannot be written says why", "board_probe", {{"BOARD_SCREENSHOT", "/dev/full"}}, "quit\n",
       0, "done at", "board: cannot write /dev/full: No space left on device\n"},
      {"set typed at the console", "board_probe", {}, "set screen 640x480\nquit\n", 0, "done at",
       "console: 'set' configures the board before the program starts: put it in a script"},
      {"a NUL typed at the console", "board_probe", {}, "key A\\000B\nquit\n", 0, "done at",
       "console: the line holds a NUL byte"},
      {"a # typed inside a quoted text", "board_probe", {}, "type 1000 \"take #2\"  # after it is one\nquit\n", 0,
       "done at", "console: no control 1000 in the active window\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case's variables are copied so the fresh BOARD_DIR can be added without changing the
    // table.
    auto env = c.env;
    auto dir = testing_support::FreshDir("vars");
    env["BOARD_DIR"] = dir.string();
    std::string program = ProgramPath(c.program);
    // With console input, sh -c pipes printf's output into the program. The program path is passed
    // as $0, so exec runs it with that pipe as its standard input.
    auto r = c.console ? RunProgram("/bin/sh", {"-c", "printf '" + std::string(c.console) + "' | exec \"$0\"", program}, env)
                       : RunProgram(program, {}, env);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // The output check is a substring search; an empty outHas matches anything.
    EXPECT_NE(r.out.find(c.outHas), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
    // Relative screenshot paths are resolved in the board folder. end.png appears there exactly
    // when the run exits 0, so the refused "fs/../../x.png" leaves none. Absolute "/dev/full" is
    // skipped.
    if (env.count("BOARD_SCREENSHOT") && env["BOARD_SCREENSHOT"][0] != '/') {
      EXPECT_EQ(std::filesystem::exists(dir / "end.png"), c.exitCode == 0);
    }
  }
}

// A console line that never ends is refused once it is longer than a line may be, and
// the lines after it still run.
TEST(ScriptedRun, ARunawayConsoleLineIsRefused) {
  // The shell sends 3,000,000 'k' bytes with no newline, made by turning zero bytes into 'k'. Then
  // it sends a newline, "key 65" and "quit".
  auto dir = testing_support::FreshDir("runaway");
  auto r = RunProgram("/bin/sh",
                      {"-c", "{ head -c 3000000 /dev/zero | tr '\\0' k; printf '\\nkey 65\\nquit\\n'; } | exec \"$0\"",
                       ProgramPath("board_probe")},
                      {{"BOARD_DIR", dir.string()}}, 60);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // Standard error must hold the refusal exactly once and nothing else.
  EXPECT_EQ(r.err, "console: the line is longer than 65536 bytes\n");
  // The key line after the refused one still reaches the probe's window.
  EXPECT_NE(r.out.find("key 65 at"), std::string::npos) << r.out;
}

// Program globals live longer than the session: a constructor runs before it opens and
// a destructor after it closed. The first is refused and leaves no file anywhere; the
// second still finishes and closes its file, which keeps everything it was given: the
// session's faults (here on the second write) are over with it.
TEST(ProgramGlobals, CallsBeforeTheSessionFailAndCallsAfterItActOnWhatItLeft) {
  // lifetime_probe writes from a constructor before the session opens, in WinMain and from a
  // destructor after the session closes. The second WriteFile is faulted, and BOARD_SCRIPT is
  // /dev/null, so the script is empty.
  auto dir = testing_support::FreshDir("lifetime");
  auto r = RunProgram(ProgramPath("lifetime_probe"), {},
                      {{"BOARD_DIR", (dir / "board").string()},
                       {"BOARD_SCRIPT", "/dev/null"},
                       {"BOARD_FAULTS", "call WriteFile nth 2"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The early call fails with error 31. The late write succeeds, so the second WriteFile ran
  // unfaulted after the session closed. The file closes once, and a second close fails.
  EXPECT_EQ(r.out, "early: refused, error 31\nmain: opened 1\nlate: wrote 1, closed 1, closed again 0\n") << r.err;
  EXPECT_EQ(r.err, "");
  // late.txt holds both writes, so the file opened in WinMain kept what the destructor added.
  EXPECT_EQ(testing_support::ReadFile((dir / "board/fs/late.txt").string()), "written in WinMain; written at exit");
  EXPECT_FALSE(std::filesystem::exists(dir / "board/fs/early.txt"));
  // The refused early call created no "board" folder in the working directory.
  EXPECT_FALSE(std::filesystem::exists("board"));
}

}  // namespace
