// The command bar: its place and height, its menus dropping down and the commands they
// send, the close box, and the script's `menu` action.
#include <gtest/gtest.h>

#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "board/screen.h"
#include "message_log.h"
#include "user/controls.h"

namespace user_test {
namespace {

constexpr WORD kMenu = 102;
constexpr UINT kDelete = 40005;

// A colour as the screen holds it (the default screen is RGB565).
class CommandBar : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    main_ = Make("main", WS_VISIBLE, 0, {0, 0, 400, 300});
    bar_ = CommandBar_Create(GetModuleHandleW(nullptr), main_, 1);
    ASSERT_NE(bar_, nullptr);
    ASSERT_TRUE(CommandBar_InsertMenubar(bar_, GetModuleHandleW(nullptr), kMenu, 0));
    ASSERT_TRUE(CommandBar_AddAdornments(bar_, 0, 0));
    g_seen.clear();
  }

  static void Click(HWND hwnd, POINT p) {
    SendMessageW(hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  static HWND DropDown() { return FindWindowW(u"DropDownMenu", nullptr); }
  // The middle of a title: "&File" starts the bar; "&Help" starts where File's title
  // ends, which shows as the highlight File's title gets while its menu is down.
  static POINT FileTitle() { return POINT{6, 13}; }
  POINT HelpTitle() const {
    Click(bar_, FileTitle());
    UpdateWindow(main_);
    int x = FileTitle().x;
    while (x < 300 && board::TheScreen().GetPixel(x, 3) == OnScreen(0x000080)) ++x;
    SendMessageW(bar_, WM_KEYDOWN, VK_ESCAPE, 0);
    return POINT{x + 6, 13};
  }
  // The middle of item `index` of the File menu's drop-down: four items of one height and
  // a separator (7 pixels) after the first, inside 2 pixels of padding.
  static POINT FileItem(int index) {
    RECT c;
    GetClientRect(DropDown(), &c);
    int itemHeight = (c.bottom - 4 - 7) / 4;
    int y = 2 + index * itemHeight + (index >= 1 ? 7 : 0) + itemHeight / 2;
    return POINT{30, y};
  }
  static void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  // The commands the main window received, as "WM_COMMAND id code lParam".
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const auto& s : g_seen)
      if (s.hwnd == main_ && s.msg == WM_COMMAND)
        out.push_back("WM_COMMAND " + std::to_string(LOWORD(s.wParam)) + " " + std::to_string(HIWORD(s.wParam)) + " " +
                      std::to_string(s.lParam));
    return out;
  }
  std::string Value() const { return user::ActionsOf(bar_)->value(bar_); }

  HWND main_ = nullptr;
  HWND bar_ = nullptr;
};

TEST_F(CommandBar, SitsAtTheTopWithTheDeviceHeightAndShowsAndHides) {
  RECT r;
  ASSERT_TRUE(GetWindowRect(bar_, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 26);
  EXPECT_EQ(CommandBar_Height(bar_), 26);
  EXPECT_EQ(GetParent(bar_), main_);
  EXPECT_EQ(GetWindowLongW(bar_, GWL_ID), 1);
  EXPECT_TRUE(IsWindowVisible(bar_));
  EXPECT_TRUE(CommandBar_Show(bar_, FALSE));
  EXPECT_FALSE(IsWindowVisible(bar_));
  EXPECT_TRUE(CommandBar_Show(bar_, TRUE));
  EXPECT_TRUE(IsWindowVisible(bar_));
  EXPECT_EQ(Value(), "menu \"File\" \"Help\" \"Go\"");
  EXPECT_EQ(GetMenuItemCount(CommandBar_GetMenu(bar_, 0)), 3);
  EXPECT_TRUE(CommandBar_Destroy(bar_));
  EXPECT_FALSE(IsWindow(bar_));
}

TEST_F(CommandBar, RefusesWhatIsNoBarOrNoMenu) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HWND main = main_, bar = bar_;
  struct Case {
    const char* what;
    std::function<bool()> fails;
    DWORD error;  // 0: any
  } const cases[] = {
      {"height of a window that is no bar", [&] { return CommandBar_Height(main) == 0; }, ERROR_INVALID_WINDOW_HANDLE},
      {"menu bar into a window that is no bar", [&] { return !CommandBar_InsertMenubar(main, inst, kMenu, 0); },
       ERROR_INVALID_WINDOW_HANDLE},
      {"a menu the program does not have", [&] { return !CommandBar_InsertMenubar(bar, inst, 999, 0); }, 0},
      {"an OK button, which is not built", [&] { return !CommandBar_AddAdornments(bar, 2, 0); },
       ERROR_INVALID_PARAMETER},
      {"a bar on no window",
       [&] { return CommandBar_Create(inst, reinterpret_cast<HWND>(0x1234), 1) == nullptr; },
       ERROR_INVALID_WINDOW_HANDLE},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.what;
    if (c.error) EXPECT_EQ(GetLastError(), c.error) << c.what;
    else EXPECT_NE(GetLastError(), 0u) << c.what;
  }
  // The failed insert kept the menu bar it had.
  EXPECT_EQ(Value(), "menu \"File\" \"Help\" \"Go\"");
}

TEST_F(CommandBar, AClickedTitleDropsItsMenuDownAndAClickedItemPostsItsCommand) {
  Click(bar_, FileTitle());
  HWND down = DropDown();
  ASSERT_NE(down, nullptr);
  RECT r;
  GetWindowRect(down, &r);
  EXPECT_EQ(r.top, 26) << "under the bar";
  EXPECT_EQ(r.left, 2) << "under its title";
  EXPECT_EQ(GetCapture(), down);
  EXPECT_EQ(GetFocus(), bar_);
  EXPECT_EQ(GetActiveWindow(), main_) << "a menu takes no activation";
  EXPECT_EQ(Value(), "menu \"File\" \"Help\" \"Go\" open 0");

  Click(down, FileItem(3));  // D&elete
  EXPECT_FALSE(IsWindow(down));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(GetFocus(), main_) << "the focus goes back";
  EXPECT_TRUE(Commands().empty()) << "posted, not sent";
  Pump();
  EXPECT_LINES((std::vector<std::string>{"WM_COMMAND 40005 0 0"}), Commands());
}

TEST_F(CommandBar, TheDropDownShowsGreyedAndCheckedItems) {
  Click(bar_, FileTitle());
  HWND down = DropDown();
  ASSERT_NE(down, nullptr);
  RECT c;
  GetWindowRect(down, &c);
  auto& screen = board::TheScreen();
  auto countIn = [&](int item, int from, int to, uint32_t rgb) {
    // Inside the border: the client starts one pixel in.
    POINT middle = FileItem(item);
    int n = 0;
    for (int y = middle.y - 6; y <= middle.y + 6; ++y)
      for (int x = from; x < to; ++x)
        if (screen.GetPixel(c.left + 1 + x, c.top + 1 + y) == OnScreen(rgb)) ++n;
    return n;
  };
  int width = c.right - c.left - 2;
  EXPECT_GT(countIn(0, 18, width, 0x000000), 0) << "O&ption in black";
  EXPECT_EQ(countIn(1, 18, width, 0x000000), 0) << "&Greyed has no black";
  EXPECT_GT(countIn(1, 18, width, 0x808080), 0) << "&Greyed in grey";
  EXPECT_GT(countIn(2, 0, 16, 0x000000), 0) << "the check mark";
  EXPECT_EQ(countIn(0, 0, 16, 0x000000), 0) << "no mark on an unchecked item";

  // Clicking the greyed item does nothing; the menu stays down.
  Click(down, FileItem(1));
  EXPECT_TRUE(IsWindow(down));
  Pump();
  EXPECT_TRUE(Commands().empty());
}

TEST_F(CommandBar, AClickElsewhereOrEscapeClosesTheMenuWithoutACommand) {
  Click(bar_, FileTitle());
  HWND down = DropDown();
  ASSERT_NE(down, nullptr);
  SendMessageW(down, WM_LBUTTONDOWN, 0, MAKELPARAM(300, 200));  // outside it, captured
  EXPECT_FALSE(IsWindow(down));
  EXPECT_EQ(GetCapture(), nullptr);

  Click(bar_, FileTitle());
  ASSERT_NE(DropDown(), nullptr);
  SendMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(DropDown(), nullptr);
  EXPECT_EQ(GetFocus(), main_);

  // Its own title again closes it too.
  Click(bar_, FileTitle());
  Click(bar_, FileTitle());
  EXPECT_EQ(DropDown(), nullptr);
  Pump();
  EXPECT_TRUE(Commands().empty());
}

TEST_F(CommandBar, KeysMoveOverTheItemsAndAnotherTitleTakesOver) {
  POINT help = HelpTitle();
  Click(bar_, FileTitle());
  // Down twice: O&ption, then past the separator and the greyed item to the checked one.
  for (WPARAM vk : {VK_DOWN, VK_DOWN}) SendMessageW(bar_, WM_KEYDOWN, vk, 0);
  SendMessageW(bar_, WM_KEYDOWN, VK_RETURN, 0);
  // Right from File goes to Help; a press on the Help title (captured by File's menu) too.
  Click(bar_, FileTitle());
  SendMessageW(bar_, WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(Value(), "menu \"File\" \"Help\" \"Go\" open 1");
  SendMessageW(bar_, WM_KEYDOWN, VK_ESCAPE, 0);
  Click(bar_, FileTitle());
  HWND file = DropDown();
  RECT fileRect;
  GetWindowRect(file, &fileRect);
  SendMessageW(file, WM_LBUTTONDOWN, 0, MAKELPARAM(help.x - fileRect.left - 1, help.y - fileRect.top - 1));
  EXPECT_EQ(Value(), "menu \"File\" \"Help\" \"Go\" open 1");
  SendMessageW(bar_, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(bar_, WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(DropDown(), nullptr);
  EXPECT_EQ(GetFocus(), main_);
  Pump();
  EXPECT_LINES((std::vector<std::string>{"WM_COMMAND 40008 0 0", "WM_COMMAND 40003 0 0"}), Commands());
}

TEST_F(CommandBar, TheCloseBoxPostsWmCloseToTheWindow) {
  UpdateWindow(main_);
  auto& screen = board::TheScreen();
  POINT box{400 - 2 - 11, 13};
  EXPECT_EQ(screen.GetPixel(box.x, box.y), OnScreen(0x000000)) << "the middle of its cross";
  // Pressed on it and let go elsewhere: nothing.
  SendMessageW(bar_, WM_LBUTTONDOWN, 0, MAKELPARAM(box.x, box.y));
  SendMessageW(bar_, WM_LBUTTONUP, 0, MAKELPARAM(200, 100));
  Pump();
  EXPECT_LINES(std::vector<std::string>{}, Lines({WM_CLOSE}));
  Click(bar_, box);
  EXPECT_LINES(std::vector<std::string>{}, Lines({WM_CLOSE}));  // posted, not sent
  Pump();
  EXPECT_LINES((std::vector<std::string>{"main WM_CLOSE"}), Lines({WM_CLOSE}));
  EXPECT_FALSE(IsWindow(main_)) << "the default handling closes it";
}

TEST_F(CommandBar, TheMenuActionChoosesByIdOrPathAsAUserWould) {
  const user::ControlActions* a = user::ActionsOf(bar_);
  ASSERT_TRUE(a && a->menu);
  struct Case {
    const char* spec;
    bool ok;
  } const cases[] = {
      {"40005", true},          {"File/Delete", true},     {"&File/D&elete", true},    {"file/OPTION", true},
      {"Help/About", true},     {"File/Checked", true},    {"Go", true},               {"40009", true},
      {"40099", false},         {"File/Nothing", false},   {"Nothing/About", false},   {"File", false},
      {"File/Greyed", false},   {"40007", false},          {"", false},                {"Help/About/More", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(a->menu(bar_, c.spec), c.ok) << c.spec;
    EXPECT_EQ(DropDown(), nullptr) << c.spec << ": no menu left down";
  }
  // An item greyed by the program, and a window that a modal dialog holds.
  EnableMenuItem(CommandBar_GetMenu(bar_, 0), kDelete, MF_GRAYED);
  EXPECT_FALSE(a->menu(bar_, "File/Delete"));
  EXPECT_FALSE(a->menu(bar_, "40005"));
  EnableWindow(main_, FALSE);
  EXPECT_FALSE(a->menu(bar_, "Help/About"));
  Pump();
  const std::vector<std::string> expected = {
      "WM_COMMAND 40005 0 0", "WM_COMMAND 40005 0 0", "WM_COMMAND 40005 0 0", "WM_COMMAND 40004 0 0",
      "WM_COMMAND 40003 0 0", "WM_COMMAND 40008 0 0", "WM_COMMAND 40009 0 0", "WM_COMMAND 40009 0 0",
  };
  EXPECT_LINES(expected, Commands());
}

}  // namespace
}  // namespace user_test

namespace user_test {
namespace {

// The script's lines through the board's own mouse and key routing: a press on a title,
// a click on an item under the captured mouse, keys to the bar, the `menu` and `slider`
// lines.
TEST_F(CommandBar, ScriptLinesDriveTheMenusAndTheSliderAsAUserWould) {
  Reopen(
      "mouse down 6 13\nmouse up 6 13\n"
      "mouse down 30 33\nmouse up 30 33\n"  // O&ption, the first item under File
      "mouse down 6 13\nmouse up 6 13\nmouse down 300 200\nmouse up 300 200\n"  // a click elsewhere
      "mouse down 6 13\nmouse up 6 13\nkey VK_DOWN\nkey VK_DOWN\nkey VK_RETURN\n"
      "mouse down 6 13\nmouse up 6 13\nkey VK_ESCAPE\n"
      "wait 50\nmenu \"Help/About\"\n"
      "slider 300 4\n"
      "quit\n");
  main_ = Make("main", WS_VISIBLE, 0, {0, 0, 400, 300});
  bar_ = CommandBar_Create(GetModuleHandleW(nullptr), main_, 1);
  ASSERT_TRUE(CommandBar_InsertMenubar(bar_, GetModuleHandleW(nullptr), kMenu, 0));
  HWND slider = CreateWindowExW(0, TRACKBAR_CLASS, u"", WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 63, 200, 110, 22, main_,
                                reinterpret_cast<HMENU>(300), nullptr, nullptr);
  SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 30));
  g_seen.clear();
  ArmWatchdog(5000);
  testing::internal::CaptureStderr();
  RunLoop();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_LINES((std::vector<std::string>{"WM_COMMAND 40004 0 0", "WM_COMMAND 40008 0 0", "WM_COMMAND 40003 0 0"}),
               Commands());
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 4);
  std::vector<std::string> scrolls;
  for (const auto& s : g_seen)
    if (s.hwnd == main_ && s.msg == WM_HSCROLL)
      scrolls.push_back(std::to_string(LOWORD(s.wParam)) + " " + std::to_string(HIWORD(s.wParam)));
  EXPECT_LINES((std::vector<std::string>{"5 4", "4 4", "8 0"}), scrolls);  // track, position, end
}

}  // namespace
}  // namespace user_test
