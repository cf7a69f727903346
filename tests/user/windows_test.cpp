// Window classes, creation, activation, closing and destruction.
#include <gtest/gtest.h>

#include "board/faults.h"
#include "board/screen.h"
#include "message_log.h"

namespace user_test {
namespace {

class Windows : public UserTest {};

TEST_F(Windows, CreationAndActivationSendTheirMessagesInOrder) {
  HWND a = Make("a");
  const std::vector<std::string> first = {
      "a WM_CREATE", "a WM_SIZE", "a WM_MOVE", "a WM_SHOWWINDOW", "a WM_ACTIVATE", "a WM_SETFOCUS",
  };
  EXPECT_LINES(first, Lines());

  g_seen.clear();
  HWND b = Make("b", WS_VISIBLE, 0, {10, 10, 60, 60});
  const std::vector<std::string> second = {
      "b WM_CREATE",   "b WM_SIZE",     "b WM_MOVE",     "b WM_SHOWWINDOW",
      "a WM_ACTIVATE", "b WM_ACTIVATE", "a WM_KILLFOCUS", "b WM_SETFOCUS",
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
  auto desktop = board::Screen::Unpack(s.Format(), board::Screen::Pack(s.Format(), board::kDesktopColour));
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
}

}  // namespace
}  // namespace user_test
