// Window classes, creation, activation, closing and destruction.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/faults.h"
#include "board/screen.h"
#include "message_log.h"

namespace user_test {
namespace {

class Windows : public UserTest {};

TEST_F(Windows, CreationAndActivationSendTheirMessagesInOrder) {
  HWND a = Make("a");
  const std::vector<std::string> first = {
      "a WM_CREATE",   "a WM_SIZE",     "a WM_MOVE", "a WM_SHOWWINDOW", "a WM_ACTIVATE", "a WM_SETFOCUS",
      "a WM_WINDOWPOSCHANGED",
  };
  EXPECT_LINES(first, Lines());

  g_seen.clear();
  HWND b = Make("b", WS_VISIBLE, 0, {10, 10, 60, 60});
  const std::vector<std::string> second = {
      "b WM_CREATE",   "b WM_SIZE",     "b WM_MOVE",     "b WM_SHOWWINDOW",
      "a WM_ACTIVATE", "b WM_ACTIVATE", "a WM_KILLFOCUS", "b WM_SETFOCUS",
      "b WM_WINDOWPOSCHANGED",
  };
  EXPECT_LINES(second, Lines());
  EXPECT_EQ(GetActiveWindow(), b);
  EXPECT_EQ(GetFocus(), b);

  // A hidden window is created quietly and takes nothing from the active one.
  g_seen.clear();
  HWND c = Make("c", 0);
  EXPECT_LINES((std::vector<std::string>{"c WM_CREATE", "c WM_SIZE", "c WM_MOVE"}), Lines());
  EXPECT_FALSE(IsWindowVisible(c));
  EXPECT_EQ(GetActiveWindow(), b);
  (void)a;
}

TEST_F(Windows, CreateStructAndSizeCarryTheRequestedGeometry) {
  static CREATESTRUCTW seen;
  static LPARAM size;
  WNDCLASSW wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTW*>(l);
    if (m == WM_SIZE) size = l;
    return DefWindowProcW(h, m, w, l);
  };
  wc.lpszClassName = u"Geo";
  ASSERT_NE(RegisterClassW(&wc), 0);
  int param = 0;
  HWND h = CreateWindowExW(WS_EX_TOPMOST, u"Geo", u"Initialization", WS_VISIBLE | WS_SYSMENU, 10, 20, 300, 150,
                           nullptr, nullptr, nullptr, &param);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ(seen.x, 10);
  EXPECT_EQ(seen.y, 20);
  EXPECT_EQ(seen.cx, 300);
  EXPECT_EQ(seen.cy, 150);
  EXPECT_EQ(static_cast<DWORD>(seen.style), static_cast<DWORD>(WS_VISIBLE | WS_SYSMENU));
  EXPECT_EQ(seen.dwExStyle, static_cast<DWORD>(WS_EX_TOPMOST));
  EXPECT_EQ(size, MAKELPARAM(300, 150));
  RECT r;
  ASSERT_TRUE(GetWindowRect(h, &r));
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 170);
  EXPECT_EQ(GetWindowLongW(h, GWL_STYLE), static_cast<LONG>(WS_VISIBLE | WS_SYSMENU));
  EXPECT_EQ(GetWindowLongW(h, GWL_EXSTYLE), static_cast<LONG>(WS_EX_TOPMOST));
  WCHAR title[32];
  EXPECT_EQ(GetWindowTextW(h, title, 32), 14);
  EXPECT_EQ(std::u16string(title), u"Initialization");
}

TEST_F(Windows, MinusOneFromWmCreateFailsTheCreation) {
  g_createResult = -1;
  HWND a = Make("a");
  EXPECT_EQ(a, nullptr);
  EXPECT_LINES((std::vector<std::string>{"0 WM_CREATE", "0 WM_DESTROY"}), [&] {
    std::vector<std::string> l;
    for (const auto& s : g_seen) l.push_back(std::string("0 ") + MessageText(s.msg));
    return l;
  }());
  EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(Windows, ClassRegistration) {
  WNDCLASSW good{};
  good.lpfnWndProc = RecordingProc;
  good.lpszClassName = u"KZMShellClass";
  ATOM atom = RegisterClassW(&good);
  EXPECT_NE(atom, 0);

  struct Case {
    const char* what;
    WNDCLASSW wc;
    DWORD error;
  };
  WNDCLASSW upper = good;
  upper.lpszClassName = u"kzmSHELLclass";
  WNDCLASSW otherInstance = good;
  otherInstance.hInstance = reinterpret_cast<HINSTANCE>(0x5000);
  WNDCLASSW noProc = good;
  noProc.lpszClassName = u"NoProc";
  noProc.lpfnWndProc = nullptr;
  WNDCLASSW noName = good;
  noName.lpszClassName = nullptr;
  const Case cases[] = {
      {"same name again", good, ERROR_CLASS_ALREADY_EXISTS},
      {"same name in other case", upper, ERROR_CLASS_ALREADY_EXISTS},
      {"same name, other instance", otherInstance, ERROR_SUCCESS},
      {"no procedure", noProc, ERROR_INVALID_PARAMETER},
      {"no name", noName, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(ERROR_SUCCESS);
    ATOM got = RegisterClassW(&c.wc);
    EXPECT_EQ(got != 0, c.error == ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(RegisterClassW(nullptr), 0);

  // The atom stands for the name.
  HWND h = CreateWindowExW(0, MAKEINTATOM(atom), u"t", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(h, nullptr);
  EXPECT_EQ(FindWindowW(u"KZMSHELLCLASS", u"t"), h);
  EXPECT_EQ(FindWindowW(u"KZMShellClass", u"other"), nullptr);

  SetLastError(0);
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(Windows, RegistrationAndCreationCanBeMadeToFail) {
  std::string error;
  ASSERT_TRUE(board::faults::AddList("call RegisterClassW error 8; call CreateWindowExW error 14", &error)) << error;
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"Other";
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), 8u);
  EXPECT_NE(RegisterClassW(&wc), 0) << "the fault fails once";
  EXPECT_EQ(Make("a"), nullptr);
  EXPECT_EQ(GetLastError(), 14u);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_NE(Make("b"), nullptr);
}

TEST_F(Windows, TopMostStaysAboveAndTheNewestWindowIsActive) {
  HWND top = Make("top", WS_VISIBLE, WS_EX_TOPMOST, {0, 0, 100, 100});
  HWND a = Make("a", WS_VISIBLE, 0, {0, 0, 100, 100});
  EXPECT_EQ(GetActiveWindow(), a);
  // Drawing into a's client area leaves the top-most window's pixels alone.
  HDC dc = GetDC(a);
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(a, dc);
  EXPECT_NE(board::TheScreen().GetPixel(50, 50), 0u);
  SetActiveWindow(top);
  EXPECT_EQ(GetActiveWindow(), top);
  EXPECT_EQ(SetActiveWindow(a), top);
}

// Closing through the script: the default procedure destroys the window, a procedure
// that answers 1 keeps it.
TEST_F(Windows, CloseFromTheScript) {
  struct Case {
    bool keeps;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {false, {"a WM_CLOSE", "a WM_ACTIVATE", "a WM_KILLFOCUS", "a WM_DESTROY"}},
      {true, {"a WM_CLOSE"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keeps ? "keeps" : "default");
    Reopen("wait 10\nclose\nwait 10\nquit\n");
    g_closeKeeps = c.keeps;
    HWND a = Make("a");
    g_seen.clear();
    ArmWatchdog(1000);
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_LINES(c.seen, Lines({WM_CLOSE, WM_ACTIVATE, WM_KILLFOCUS, WM_DESTROY}));
    EXPECT_EQ(IsWindow(a) != FALSE, c.keeps);
  }
}

// The harness's flash: a full-screen window without a brush is shown, painted and
// destroyed at once; the desktop comes back over everything the test drew.
TEST_F(Windows, DestroyingAFullScreenWindowRepaintsTheDesktop) {
  HWND below = Make("below", WS_VISIBLE, 0, {10, 10, 60, 60});
  UpdateWindow(below);
  HDC screen = GetDC(nullptr);
  RECT all{0, 0, 800, 480};
  FillRect(screen, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(nullptr, screen);

  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"DummyWindow";
  RegisterClassW(&wc);
  HWND dummy = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOANIMATION, u"DummyWindow", nullptr, WS_VISIBLE, 0, 0,
                               GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                               nullptr, nullptr);
  names_[dummy] = "dummy";
  g_seen.clear();
  ShowWindow(dummy, SW_SHOWNORMAL);
  UpdateWindow(dummy);
  DestroyWindow(dummy);
  EXPECT_LINES((std::vector<std::string>{"dummy WM_PAINT", "dummy WM_ERASEBKGND", "dummy WM_DESTROY"}),
               Lines({WM_PAINT, WM_ERASEBKGND, WM_DESTROY}));

  auto& s = board::TheScreen();
  auto desktop = OnScreen(board::kDesktopColour);
  for (auto [x, y] : {std::pair{0, 0}, {799, 479}, {9, 30}, {60, 60}, {400, 240}}) EXPECT_EQ(s.GetPixel(x, y), desktop);
  // The window beneath repaints its own part.
  RECT update;
  EXPECT_TRUE(GetUpdateRect(below, &update, FALSE));
  UpdateWindow(below);
  EXPECT_EQ(s.GetPixel(30, 30), 0xFFFFFFu);
}

TEST_F(Windows, BadHandlesAndPointersFailCleanly) {
  HWND a = Make("a");
  DestroyWindow(a);
  RECT r;
  WCHAR text[8];
  for (HWND bad : {a, reinterpret_cast<HWND>(0x1234), static_cast<HWND>(nullptr)}) {
    SetLastError(0);
    EXPECT_FALSE(IsWindow(bad));
    EXPECT_FALSE(DestroyWindow(bad));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(ShowWindow(bad, SW_SHOW));
    EXPECT_FALSE(GetWindowRect(bad, &r));
    EXPECT_EQ(GetWindowTextW(bad, text, 8), 0);
    EXPECT_EQ(SendMessageW(bad, WM_USER, 0, 0), 0);
    EXPECT_FALSE(UpdateWindow(bad));
  }
  HWND b = Make("b");
  EXPECT_FALSE(GetWindowRect(b, nullptr));
  EXPECT_EQ(GetWindowTextW(b, nullptr, 8), 0);
  EXPECT_EQ(GetWindowLongW(b, 4096), 0);
  EXPECT_EQ(GetLastError(), 1413u);
}

TEST_F(Windows, TextsAndWindowLongs) {
  HWND a = Make("a");
  EXPECT_TRUE(SetWindowTextW(a, u"Hello"));
  WCHAR small[4];
  EXPECT_EQ(GetWindowTextW(a, small, 4), 3);
  EXPECT_EQ(std::u16string(small), u"Hel");

  EXPECT_EQ(SetWindowLongW(a, GWL_USERDATA, 42), 0);
  EXPECT_EQ(GetWindowLongW(a, GWL_USERDATA), 42);

  // The procedure comes back as a value CallWindowProcW understands.
  LONG proc = GetWindowLongW(a, GWL_WNDPROC);
  g_seen.clear();
  CallWindowProcW(reinterpret_cast<WNDPROC>(static_cast<intptr_t>(proc)), a, WM_USER + 5, 0, 0);
  EXPECT_LINES((std::vector<std::string>{"a WM_USER+5"}), Lines());
  EXPECT_EQ(SetWindowLongW(a, GWL_WNDPROC, 0x1234), 0) << "a host pointer cannot travel as a LONG";
  EXPECT_EQ(SetWindowLongW(a, GWL_WNDPROC, proc), proc);
  // No procedure: the old one is returned and stays.
  SetLastError(0);
  EXPECT_EQ(SetWindowLongW(a, GWL_WNDPROC, 0), proc);
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(GetWindowLongW(a, GWL_WNDPROC), proc);
  g_seen.clear();
  SendMessageW(a, WM_USER + 6, 0, 0);
  EXPECT_LINES((std::vector<std::string>{"a WM_USER+6"}), Lines());
}

// Where a window is and what changed reach it as WM_WINDOWPOSCHANGED; its default
// handling sends WM_MOVE, then WM_SIZE, for what changed.
std::vector<WINDOWPOS> g_positions;

LRESULT CALLBACK PositionProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_WINDOWPOSCHANGED) g_positions.push_back(*reinterpret_cast<WINDOWPOS*>(lParam));
  return RecordingProc(hwnd, msg, wParam, lParam);
}

TEST_F(Windows, WindowPosChangedReportsShowHideMoveAndDestroy) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PositionProc;
  wc.lpszClassName = u"Pos";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND a = Make("a", WS_VISIBLE, 0, {0, 0, 100, 100});
  HWND p = CreateWindowExW(0, u"Pos", u"", 0, 10, 20, 200, 100, nullptr, nullptr, nullptr, nullptr);
  names_[p] = "p";
  constexpr UINT kStill = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;
  struct Case {
    int line;
    std::function<void()> act;
    std::vector<std::string> seen;
    UINT flags;   // of the one WM_WINDOWPOSCHANGED
    RECT where;   // the window rectangle it reports
  } cases[] = {
      {__LINE__, [&] { ShowWindow(p, SW_SHOW); },
       {"p WM_SHOWWINDOW", "a WM_ACTIVATE", "p WM_ACTIVATE", "a WM_KILLFOCUS", "p WM_SETFOCUS",
        "p WM_WINDOWPOSCHANGED"},
       SWP_SHOWWINDOW | kStill, {10, 20, 210, 120}},
      {__LINE__, [&] { MoveWindow(p, 30, 40, 300, 150, TRUE); },
       {"p WM_WINDOWPOSCHANGED", "p WM_MOVE", "p WM_SIZE"}, SWP_NOZORDER | SWP_NOACTIVATE, {30, 40, 330, 190}},
      {__LINE__, [&] { MoveWindow(p, 35, 40, 300, 150, TRUE); },
       {"p WM_WINDOWPOSCHANGED", "p WM_MOVE"}, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE, {35, 40, 335, 190}},
      {__LINE__, [&] { MoveWindow(p, 35, 40, 310, 150, TRUE); },
       {"p WM_WINDOWPOSCHANGED", "p WM_SIZE"}, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE, {35, 40, 345, 190}},
      {__LINE__, [&] { MoveWindow(p, 35, 40, 310, 150, TRUE); },
       {"p WM_WINDOWPOSCHANGED"}, kStill | SWP_NOACTIVATE, {35, 40, 345, 190}},
      {__LINE__, [&] { ShowWindow(p, SW_HIDE); },
       {"p WM_SHOWWINDOW", "p WM_WINDOWPOSCHANGED", "p WM_ACTIVATE", "a WM_ACTIVATE", "p WM_KILLFOCUS",
        "a WM_SETFOCUS"},
       SWP_HIDEWINDOW | kStill | SWP_NOACTIVATE, {35, 40, 345, 190}},
      {__LINE__, [&] { ShowWindow(p, SW_SHOWNA); },
       {"p WM_SHOWWINDOW", "p WM_WINDOWPOSCHANGED"}, SWP_SHOWWINDOW | kStill | SWP_NOACTIVATE, {35, 40, 345, 190}},
      {__LINE__, [&] { ShowWindow(p, SW_SHOW); },
       {"a WM_ACTIVATE", "p WM_ACTIVATE", "a WM_KILLFOCUS", "p WM_SETFOCUS"}, 0, {}},  // already shown: activated
      {__LINE__, [&] { DestroyWindow(p); },
       {"p WM_WINDOWPOSCHANGED", "p WM_ACTIVATE", "a WM_ACTIVATE", "p WM_KILLFOCUS", "a WM_SETFOCUS",
        "p WM_DESTROY"},
       SWP_HIDEWINDOW | kStill | SWP_NOACTIVATE, {35, 40, 345, 190}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("case at line " + std::to_string(c.line));
    g_seen.clear();
    g_positions.clear();
    c.act();
    EXPECT_LINES(c.seen, Lines({WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_WINDOWPOSCHANGED, WM_MOVE,
                                WM_SIZE, WM_DESTROY}));
    ASSERT_EQ(g_positions.size(), c.flags ? 1u : 0u);
    if (c.flags) {
      const WINDOWPOS& pos = g_positions[0];
      EXPECT_EQ(pos.hwnd, p);
      EXPECT_EQ(pos.flags, c.flags);
      EXPECT_EQ((std::vector<LONG>{pos.x, pos.y, pos.x + pos.cx, pos.y + pos.cy}),
                (std::vector<LONG>{c.where.left, c.where.top, c.where.right, c.where.bottom}));
    }
  }
  // Hidden windows are created and destroyed without it; a visible child hears it too.
  g_seen.clear();
  HWND hidden = Make("hidden", 0);
  DestroyWindow(hidden);
  HWND child = CreateWindowExW(0, u"Rec", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr, nullptr);
  names_[child] = "child";
  EXPECT_LINES((std::vector<std::string>{"child WM_WINDOWPOSCHANGED"}), Lines({WM_WINDOWPOSCHANGED}));
  // A visible child is hidden as ShowWindow hides it before it goes.
  g_seen.clear();
  DestroyWindow(child);
  EXPECT_LINES((std::vector<std::string>{"child WM_SHOWWINDOW", "child WM_WINDOWPOSCHANGED"}),
               Lines({WM_SHOWWINDOW, WM_WINDOWPOSCHANGED}));
}

TEST_F(Windows, ParentsAndOwners) {
  HWND owner = Make("owner");
  HWND overlapped = CreateWindowExW(0, u"Rec", u"", 0, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND popup = CreateWindowExW(0, u"Rec", u"", WS_POPUP, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND child = CreateWindowExW(0, u"Rec", u"", WS_CHILD, 0, 0, 10, 10, owner, nullptr, nullptr, nullptr);
  HWND grandchild = CreateWindowExW(0, u"Rec", u"", WS_CHILD, 0, 0, 5, 5, child, nullptr, nullptr, nullptr);
  struct Case {
    const char* what;
    HWND window;
    HWND parent;
  } cases[] = {
      {"unowned top-level window", owner, nullptr},
      {"owned overlapped window", overlapped, nullptr},
      {"owned pop-up window", popup, owner},
      {"child", child, owner},
      {"child of a child", grandchild, child},
  };
  for (const auto& c : cases) EXPECT_EQ(GetParent(c.window), c.parent) << c.what;
}

}  // namespace
}  // namespace user_test
