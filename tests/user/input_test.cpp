// Mouse and keyboard input: which window a press reaches, the capture, modifiers and the
// key state, accelerators, and the script lines that drive controls.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "board/input.h"
#include "input_test_resource.h"
#include "message_log.h"
#include "user/controls.h"
#include "user/api.h"

namespace user_test {
namespace {

using board::input::MouseEdge;

class Input : public UserTest {
 protected:
  HWND Child(const char* name, HWND parent, int id, RECT r, DWORD style = WS_VISIBLE, const char16_t* text = u"") {
    HWND h = CreateWindowExW(0, u"Rec", text, WS_CHILD | style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    names_[h] = name;
    return h;
  }

  // Takes and dispatches everything there is now, as a message loop does.
  void Drain() {
    MSG m;
    for (int i = 0; i < 100 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }

  // The mouse messages seen, as "window MESSAGE x,y" with "+button" while it is held.
  std::vector<std::string> MouseLines() const {
    std::vector<std::string> out;
    for (const auto& s : g_seen) {
      if (s.msg != WM_LBUTTONDOWN && s.msg != WM_LBUTTONUP && s.msg != WM_MOUSEMOVE) continue;
      std::ostringstream line;
      line << NameOf(s.hwnd) << " " << MessageText(s.msg) << " " << static_cast<short>(LOWORD(s.lParam)) << ","
           << static_cast<short>(HIWORD(s.lParam)) << ((s.wParam & MK_LBUTTON) ? " +button" : "");
      out.push_back(line.str());
    }
    return out;
  }

  // The key messages seen, as "window MESSAGE key" with " alt" for the context bit.
  std::vector<std::string> KeyLines() const {
    std::vector<std::string> out;
    for (const auto& s : g_seen) {
      if (s.msg < WM_KEYDOWN || s.msg > WM_SYSCHAR) continue;
      std::ostringstream line;
      line << NameOf(s.hwnd) << " " << MessageText(s.msg) << " 0x" << std::hex << s.wParam
           << ((s.lParam & (LPARAM{1} << 29)) ? " alt" : "");
      out.push_back(line.str());
    }
    return out;
  }

  void Click(long x, long y) {
    EXPECT_EQ(board::input::Mouse(MouseEdge::Down, x, y), "");
    EXPECT_EQ(board::input::Mouse(MouseEdge::Up, x, y), "");
  }
};

// a: a window with a child, a disabled child and a hidden child; b above it, overlapping;
// each case on a fresh board, since a press changes which window is on top.
TEST_F(Input, APressReachesTheWindowUnderThePoint) {
  struct Case {
    const char* what;
    POINT at;
    std::vector<std::string> expected;
  } cases[] = {
      {"the top window where two overlap", {150, 100}, {"b WM_LBUTTONDOWN 50,50 +button", "b WM_LBUTTONUP 50,50"}},
      {"a child, in its own client coordinates", {25, 25},
       {"c WM_LBUTTONDOWN 15,15 +button", "c WM_LBUTTONUP 15,15"}},
      {"a grandchild inside it", {52, 32}, {"g WM_LBUTTONDOWN 2,2 +button", "g WM_LBUTTONUP 2,2"}},
      {"a disabled child: its parent takes it", {75, 15}, {"a WM_LBUTTONDOWN 75,15 +button", "a WM_LBUTTONUP 75,15"}},
      {"a hidden child: its parent takes it", {20, 70}, {"a WM_LBUTTONDOWN 20,70 +button", "a WM_LBUTTONUP 20,70"}},
      {"no window there", {500, 400}, {}},
      {"a disabled top-level window takes nothing", {350, 300}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen("");
    HWND a = Make("a", WS_VISIBLE, 0, {0, 0, 200, 150});
    HWND child = Child("c", a, 1, {10, 10, 60, 40});
    Child("g", child, 2, {40, 20, 48, 28});
    Child("d", a, 3, {70, 10, 120, 40}, WS_VISIBLE | WS_DISABLED);
    Child("h", a, 4, {10, 60, 60, 90}, 0);
    Make("b", WS_VISIBLE, 0, {100, 50, 300, 200});
    Make("off", WS_VISIBLE | WS_DISABLED, 0, {300, 250, 400, 350});
    g_seen.clear();
    Click(c.at.x, c.at.y);
    Drain();
    EXPECT_LINES(c.expected, MouseLines());
  }
}

TEST_F(Input, APressOnAnInactiveWindowActivatesItFirst) {
  HWND a = Make("a", WS_VISIBLE, 0, {0, 0, 100, 100});
  HWND b = Make("b", WS_VISIBLE, 0, {50, 50, 150, 150});
  ASSERT_EQ(GetActiveWindow(), b);
  g_seen.clear();
  Click(10, 10);
  Drain();
  EXPECT_EQ(GetActiveWindow(), a);
  const std::vector<std::string> expected = {"b WM_ACTIVATE", "a WM_ACTIVATE", "a WM_LBUTTONDOWN", "a WM_LBUTTONUP"};
  EXPECT_LINES(expected, Lines({WM_ACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  // Now on top: a press where the two overlap reaches it.
  g_seen.clear();
  Click(60, 60);
  Drain();
  EXPECT_LINES((std::vector<std::string>{"a WM_LBUTTONDOWN 60,60 +button", "a WM_LBUTTONUP 60,60"}), MouseLines());
}

// A window disabled by its modal dialog takes no press and is not activated by one; the
// dialog takes its own.
TEST_F(Input, AWindowUnderAModalDialogTakesNothing) {
  HWND owner = Make("owner", WS_VISIBLE, 0, {0, 0, 300, 200});
  HWND dialog = CreateWindowExW(0, u"Rec", u"", WS_VISIBLE, 100, 50, 100, 100, owner, nullptr, nullptr, nullptr);
  names_[dialog] = "dialog";
  EnableWindow(owner, FALSE);
  ASSERT_EQ(GetActiveWindow(), dialog);
  g_seen.clear();
  Click(10, 10);
  Click(150, 100);
  Drain();
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_LINES((std::vector<std::string>{"dialog WM_LBUTTONDOWN 50,50 +button", "dialog WM_LBUTTONUP 50,50"}), MouseLines());
}

// The capture a window takes while handling the press holds for the input queued behind
// it: the drag's moves and release reach it wherever they are, in its coordinates.
TEST_F(Input, TheCaptureTakenOnThePressGetsTheDrag) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return RecordingProc(h, m, w, l);
  };
  wc.lpszClassName = u"Grab";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND a = Make("a", WS_VISIBLE, 0, {0, 0, 300, 200});
  HWND thumb = CreateWindowExW(0, u"Grab", u"", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, a, nullptr, nullptr, nullptr);
  names_[thumb] = "thumb";
  g_seen.clear();
  // All queued before the program takes any of it.
  board::input::Mouse(MouseEdge::Down, 15, 15);
  board::input::Mouse(MouseEdge::Move, 100, 15);
  board::input::Mouse(MouseEdge::Move, 250, 5);
  board::input::Mouse(MouseEdge::Up, 5, 150);
  board::input::Mouse(MouseEdge::Move, 100, 100);
  Drain();
  const std::vector<std::string> expected = {
      "thumb WM_LBUTTONDOWN 5,5 +button", "thumb WM_MOUSEMOVE 90,5 +button", "thumb WM_MOUSEMOVE 240,-5 +button",
      "thumb WM_LBUTTONUP -5,140",        "a WM_MOUSEMOVE 100,100",
  };
  EXPECT_LINES(expected, MouseLines());
  EXPECT_EQ(GetCapture(), nullptr);
  POINT p{};
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p.x, 100);
  EXPECT_EQ(p.y, 100);
  // A captured window that goes away leaves no capture behind.
  SetCapture(thumb);
  DestroyWindow(thumb);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Input, PointsOffTheScreenAreRefused) {
  Make("a");
  EXPECT_EQ(board::input::Mouse(MouseEdge::Down, 800, 10), "(800, 10) is off the 800x480 screen");
  EXPECT_EQ(board::input::ClickAt(10, 480), "(10, 480) is off the 800x480 screen");
}

// Keys from script lines, with modifiers held around them, as the focus window sees them
// through a loop that translates.
TEST_F(Input, ModifiersMakeSystemKeysAndCharacters) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
  } cases[] = {
      {"key alt+/",
       {"a WM_SYSKEYDOWN 0x12 alt", "a WM_SYSKEYDOWN 0xbf alt", "a WM_SYSCHAR 0x2f alt", "a WM_SYSKEYUP 0xbf alt",
        "a WM_KEYUP 0x12"}},
      {"key VK_MENU", {"a WM_SYSKEYDOWN 0x12 alt", "a WM_SYSKEYUP 0x12"}},
      {"key alt+VK_F4 down",
       {"a WM_SYSKEYDOWN 0x12 alt", "a WM_SYSKEYDOWN 0x73 alt"}},
      {"key ctrl+A", {"a WM_KEYDOWN 0x11", "a WM_KEYDOWN 0x41", "a WM_CHAR 0x1", "a WM_KEYUP 0x41", "a WM_KEYUP 0x11"}},
      {"key shift+/",
       {"a WM_KEYDOWN 0x10", "a WM_KEYDOWN 0xbf", "a WM_CHAR 0x3f", "a WM_KEYUP 0xbf", "a WM_KEYUP 0x10"}},
      {"key ctrl+shift+b up", {"a WM_KEYUP 0x42", "a WM_KEYUP 0x10", "a WM_KEYUP 0x11"}},
      {"key /", {"a WM_KEYDOWN 0xbf", "a WM_CHAR 0x2f", "a WM_KEYUP 0xbf"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Reopen(std::string(c.line) + "\nquit\n");
    Make("a");
    ArmWatchdog(1000);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_LINES(c.expected, KeyLines());
  }
}

// GetKeyState follows the messages taken: the high bit while down, the low bit toggled by
// every press of any key. GetAsyncKeyState follows the keys as they are.
TEST_F(Input, KeyStateFollowsTheMessagesTaken) {
  Make("a");
  using board::input::Key;
  using board::input::KeyEdge;
  struct Step {
    int vk;
    KeyEdge edge;
    SHORT beforeTaking;
    SHORT afterTaking;
    SHORT async;
  } steps[] = {
      {VK_RETURN, KeyEdge::Press, 0, 0x0001, 0},
      {VK_RETURN, KeyEdge::Down, 0x0001, static_cast<SHORT>(0x8000), static_cast<SHORT>(0x8000)},
      {VK_RETURN, KeyEdge::Down, static_cast<SHORT>(0x8000), static_cast<SHORT>(0x8000), static_cast<SHORT>(0x8000)},
      {VK_RETURN, KeyEdge::Up, static_cast<SHORT>(0x8000), 0, 0},
      {VK_UP, KeyEdge::Press, 0, 0x0001, 0},
      {VK_EXECUTE, KeyEdge::Down, 0, static_cast<SHORT>(0x8001), static_cast<SHORT>(0x8000)},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(testing::Message() << "key 0x" << std::hex << s.vk << " edge " << static_cast<int>(s.edge));
    Key(static_cast<uint32_t>(s.vk), s.edge);
    EXPECT_EQ(GetKeyState(s.vk), s.beforeTaking);
    EXPECT_EQ(GetAsyncKeyState(s.vk), s.async);
    Drain();
    EXPECT_EQ(GetKeyState(s.vk), s.afterTaking);
  }
}

// Keys go to the focus as it is when they are taken: a window that moves the focus while
// handling one key sends the next to the new focus.
TEST_F(Input, KeysGoWhereTheFocusIsWhenTaken) {
  static HWND next;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_KEYDOWN && w == VK_TAB) SetFocus(next);
    return RecordingProc(h, m, w, l);
  };
  wc.lpszClassName = u"Tabber";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND a = Make("a");
  HWND first = CreateWindowExW(0, u"Tabber", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  names_[first] = "first";
  next = Child("second", a, 2, {20, 0, 30, 10});
  SetFocus(first);
  g_seen.clear();
  board::input::Key(VK_TAB, board::input::KeyEdge::Press);
  board::input::Key('X', board::input::KeyEdge::Press);
  Drain();
  const std::vector<std::string> expected = {
      "first WM_KEYDOWN 0x9", "first WM_CHAR 0x9", "second WM_KEYUP 0x9",
      "second WM_KEYDOWN 0x58", "second WM_CHAR 0x78", "second WM_KEYUP 0x58",
  };
  EXPECT_LINES(expected, KeyLines());
}

// The accelerator table of input_test.rc, loaded from the test's resources.
class Accelerators : public Input {
 protected:
  void SetUp() override {
    Input::SetUp();
    table_ = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDR_TEST_ACCELERATORS));
    ASSERT_NE(table_, nullptr);
  }
  HACCEL table_ = nullptr;
};

// Each case takes a chord through the queue and the loop of a program with accelerators:
// TranslateAcceleratorW with the message's own window, then TranslateMessage and dispatch.
TEST_F(Accelerators, MatchKeysAndCharactersWithTheirModifiers) {
  struct Case {
    const char* line;
    std::vector<std::string> commands;  // "window id" of each WM_COMMAND with 1 in the high word
  } cases[] = {
      {"key alt+/", {"a 40003"}},  // ASCII with ALT: its WM_SYSCHAR
      {"key /", {}},               // ... not without Alt
      {"key alt+VK_F4", {"a 40002"}},
      {"key VK_F4", {}},
      {"key ctrl+shift+A", {"a 100"}},  // VIRTKEY with exactly its modifiers
      {"key ctrl+A", {}},
      {"key ctrl+alt+shift+A", {}},
      {"key q", {"a 101"}},  // plain ASCII, case as typed
      {"key shift+q", {}},
      {"key VK_RETURN", {"a 102"}},
      {"key shift+VK_RETURN", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    Reopen(std::string(c.line) + "\nquit\n");
    table_ = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(IDR_TEST_ACCELERATORS));
    Make("a");
    ArmWatchdog(1000);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
      if (TranslateAcceleratorW(m.hwnd, table_, &m)) continue;
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    std::vector<std::string> commands;
    for (const auto& s : g_seen)
      if (s.msg == WM_COMMAND)
        commands.push_back(NameOf(s.hwnd) + " " + std::to_string(LOWORD(s.wParam)) +
                           (HIWORD(s.wParam) == 1 && s.lParam == 0 ? "" : " (not as an accelerator)"));
    EXPECT_LINES(c.commands, commands);
  }
}

TEST_F(Accelerators, TheCommandGoesToTheWindowGivenUnlessItIsDisabled) {
  HWND a = Make("a");
  HWND child = Child("child", a, 5, {0, 0, 10, 10});
  MSG m{child, WM_SYSCHAR, '/', LPARAM{1} << 29, 0, {}};
  g_seen.clear();
  EXPECT_EQ(TranslateAcceleratorW(child, table_, &m), 1);
  EXPECT_LINES((std::vector<std::string>{"child WM_COMMAND"}), Lines({WM_COMMAND}));
  EnableWindow(a, FALSE);  // as a modal dialog does to its owner
  g_seen.clear();
  EXPECT_EQ(TranslateAcceleratorW(child, table_, &m), 0);
  EXPECT_EQ(TranslateAcceleratorW(a, table_, &m), 0);
  EXPECT_TRUE(Lines({WM_COMMAND}).empty());
}

TEST_F(Accelerators, BadArgumentsFailWithTheirErrors) {
  HWND a = Make("a");
  MSG m{a, WM_CHAR, 'q', 0, 0, {}};
  struct Case {
    HWND hwnd;
    HACCEL table;
    MSG* msg;
    DWORD error;
  } cases[] = {
      {nullptr, table_, &m, ERROR_INVALID_WINDOW_HANDLE},
      {reinterpret_cast<HWND>(0x4321), table_, &m, ERROR_INVALID_WINDOW_HANDLE},
      {a, nullptr, &m, ERROR_INVALID_HANDLE},
      {a, reinterpret_cast<HACCEL>(0x77), &m, ERROR_INVALID_HANDLE},
      {a, table_, nullptr, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(TranslateAcceleratorW(c.hwnd, c.table, c.msg), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_TRUE(Lines({WM_COMMAND}).empty());
  DestroyAcceleratorTable(table_);
  EXPECT_EQ(TranslateAcceleratorW(a, table_, &m), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// A control family of the test's own, to see what the script's control lines ask of
// the actions a class registers.
std::vector<std::string> g_actions;

LRESULT CALLBACK ProbeProc(HWND h, UINT m, WPARAM w, LPARAM l) { return RecordingProc(h, m, w, l); }

void RegisterProbe() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = u"Probe";
  ASSERT_NE(RegisterClassW(&wc), 0);
  user::ControlActions a;
  a.value = [](HWND) -> std::string { return "sel 1 \"22050\""; };
  a.findItem = [](HWND, std::u16string_view text) { return text == u"22050" ? 1 : -1; };
  a.select = [](HWND, int index) {
    g_actions.push_back("select " + std::to_string(index));
    return index < 3;
  };
  a.slide = [](HWND, int pos) {
    g_actions.push_back("slide " + std::to_string(pos));
    return true;
  };
  a.type = [](HWND, std::u16string_view text) {
    g_actions.push_back("type " + std::string(text.begin(), text.end()));
    return true;
  };
  a.menu = [](HWND, std::string_view spec) {
    g_actions.push_back("menu " + std::string(spec));
    return spec != "9";
  };
  user::SetControlActions(u"Probe", a);
}

class ScriptLines : public Input {
 protected:
  // Runs a script against a window "main" with controls, until its `quit`; returns what
  // the script wrote to standard error.
  std::string Run(const std::string& script) {
    Reopen(script + "\nquit\n");
    g_actions.clear();
    RegisterProbe();
    main_ = Make("main", WS_VISIBLE, 0, {0, 0, 400, 300});
    Child("ok", main_, IDOK, {10, 10, 90, 40}, WS_VISIBLE, u"&Go");
    Child("hidden", main_, 7, {100, 10, 180, 40}, 0, u"Hidden");
    Child("off", main_, 8, {200, 10, 280, 40}, WS_VISIBLE | WS_DISABLED, u"Off");
    Child("over", main_, 10, {0, 90, 100, 150}, WS_VISIBLE, u"Over");  // the older child is on top
    Child("under", main_, 9, {10, 100, 90, 140}, WS_VISIBLE, u"Under");
    HWND list = CreateWindowExW(0, u"Probe", u"", WS_CHILD | WS_VISIBLE, 10, 200, 100, 50, main_,
                                reinterpret_cast<HMENU>(1001), nullptr, nullptr);
    names_[list] = "list";
    g_seen.clear();
    ArmWatchdog(5000);
    testing::internal::CaptureStderr();
    RunLoop();
    return testing::internal::GetCapturedStderr();
  }

  HWND main_ = nullptr;
};

TEST_F(ScriptLines, ClickPressesAControlAtItsCentreOrRefusesClearly) {
  struct Case {
    const char* line;
    std::vector<std::string> expected;
    const char* complaint;
  } cases[] = {
      {"click IDOK", {"ok WM_LBUTTONDOWN 40,15 +button", "ok WM_LBUTTONUP 40,15"}, ""},
      {"click 1", {"ok WM_LBUTTONDOWN 40,15 +button", "ok WM_LBUTTONUP 40,15"}, ""},
      {"click \"go\"", {"ok WM_LBUTTONDOWN 40,15 +button", "ok WM_LBUTTONUP 40,15"}, ""},
      {"click 395 295", {"main WM_LBUTTONDOWN 395,295 +button", "main WM_LBUTTONUP 395,295"}, ""},
      {"click 7", {}, "script:1: control 7 is hidden\n"},
      {"click \"Off\"", {}, "script:1: control \"Off\" is disabled\n"},
      {"click 99", {}, "script:1: no control 99 in the active window\n"},
      {"click Under", {}, "script:1: control \"Under\" is covered at its centre (50, 120)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string err = Run(c.line);
    EXPECT_EQ(err, c.complaint);
    EXPECT_LINES(c.expected, MouseLines());
  }
}

TEST_F(ScriptLines, ControlLinesCallTheControlsActions) {
  struct Case {
    const char* line;
    std::vector<std::string> actions;
    const char* complaint;
  } cases[] = {
      {"select 1001 2", {"select 2"}, ""},
      {"select 1001 \"22050\"", {"select 1"}, ""},  // quoted: a text, though it reads as a number
      {"select 1001 \"8000\"", {}, "script:1: control 1001 has no entry \"8000\"\n"},
      {"select 1001 5", {"select 5"}, "script:1: control 1001 has no entry 5\n"},
      {"select 1 0", {}, "script:1: control 1 has no entries to select\n"},
      {"slider 1001 -3", {"slide -3"}, ""},
      {"type 1001 \"Hello world\"", {"type Hello world"}, ""},
      {"type 1 \"x\"", {}, "script:1: control 1 takes no typing\n"},
      {"menu \"File/Open\"", {"menu File/Open"}, ""},
      {"menu 0x9", {"menu 9"}, "script:1: no menu command \"9\" to choose\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string err = Run(c.line);
    EXPECT_EQ(err, c.complaint);
    EXPECT_LINES(c.actions, g_actions);
  }
}

TEST_F(ScriptLines, ShowListsEachControlWithItsValue) {
  std::string err = Run("show");
  EXPECT_NE(err.find("  window"), std::string::npos) << err;
  const char* expected[] = {
      "id 1 class \"Rec\" title \"&Go\" rect (10,10)-(90,40) visible enabled\n",
      "id 7 class \"Rec\" title \"Hidden\" rect (100,10)-(180,40) hidden enabled\n",
      "id 8 class \"Rec\" title \"Off\" rect (200,10)-(280,40) visible disabled\n",
      "id 1001 class \"Probe\" title \"\" rect (10,200)-(110,250) visible enabled sel 1 \"22050\"\n",
  };
  for (const char* line : expected) EXPECT_NE(err.find(line), std::string::npos) << line << "\nin:\n" << err;
}

// A press on a frame part reaches no client; the frame gets the click when the button is
// released on the same part, and nothing when it is released elsewhere.
TEST_F(Input, APressOnTheFrameIsTheFramesClick) {
  struct Case {
    const char* what;
    POINT up;
    std::vector<std::string> expected;
  } cases[] = {
      {"released on the close box", {296, 60},
       {"other WM_ACTIVATE", "w WM_ACTIVATE", "w WM_SYSCOMMAND", "w WM_CLOSE"}},
      {"released in the client area", {150, 150}, {"other WM_ACTIVATE", "w WM_ACTIVATE"}},
      {"released on the caption", {150, 60}, {"other WM_ACTIVATE", "w WM_ACTIVATE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reopen("");
    g_closeKeeps = true;
    HWND w = CreateWindowExW(0, u"Rec", u"T", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 100, 50, 200, 150, nullptr,
                             nullptr, nullptr, nullptr);
    names_[w] = "w";
    Make("other", WS_VISIBLE, 0, {400, 0, 500, 100});
    g_seen.clear();
    EXPECT_EQ(board::input::Mouse(MouseEdge::Down, 296, 60), "");  // the close box, at the caption's right end
    EXPECT_EQ(board::input::Mouse(MouseEdge::Move, 200, 100), "");
    EXPECT_EQ(board::input::Mouse(MouseEdge::Up, c.up.x, c.up.y), "");
    Drain();
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_LINES(c.expected, Lines({WM_ACTIVATE, WM_SYSCOMMAND, WM_CLOSE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_MOUSEMOVE}));
  }
}

// The script's lines on the system's own controls: a click on a push button notifies its
// parent; select, slider and type go through the controls; show prints their values.
TEST_F(ScriptLines, LinesDriveTheRealControls) {
  Reopen(
      "click \"&Apply\"\nselect 11 \"beta\"\nslider 12 4\ntype 13 \"hello\"\nshow\nquit\n");
  HWND main = Make("main", WS_VISIBLE, 0, {0, 0, 400, 300});
  auto make = [&](const char16_t* cls, const char16_t* text, DWORD style, int id, RECT r) {
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, main, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr,
                           nullptr);
  };
  make(u"BUTTON", u"&Apply", BS_PUSHBUTTON, 10, {10, 10, 90, 40});
  HWND list = make(u"LISTBOX", u"", LBS_NOTIFY, 11, {10, 50, 110, 150});
  for (const char16_t* item : {u"alpha", u"beta", u"gamma"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  HWND bar = make(u"msctls_trackbar32", u"", 0, 12, {120, 50, 320, 80});
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM(0, 10));
  make(u"EDIT", u"", 0, 13, {120, 100, 320, 125});
  g_seen.clear();
  ArmWatchdog(5000);
  testing::internal::CaptureStderr();
  RunLoop();
  std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::string> notes;
  for (const auto& s : g_seen)
    if (s.hwnd == main && (s.msg == WM_COMMAND || s.msg == WM_HSCROLL))
      notes.push_back(MessageText(s.msg) + " " + std::to_string(LOWORD(s.wParam)) + "/" +
                      std::to_string(HIWORD(s.wParam)));
  EXPECT_NE(std::find(notes.begin(), notes.end(), "WM_COMMAND 10/" + std::to_string(BN_CLICKED)), notes.end());
  EXPECT_NE(std::find(notes.begin(), notes.end(), "WM_COMMAND 11/" + std::to_string(LBN_SELCHANGE)), notes.end());
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(bar, TBM_GETPOS, 0, 0), 4);
  EXPECT_NE(err.find("id 12 class \"msctls_trackbar32\" title \"\" rect (120,50)-(320,80) visible enabled "
                     "pos 4 range 0..10"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("id 13 class \"EDIT\" title \"hello\""), std::string::npos) << err;
}

}  // namespace
}  // namespace user_test
