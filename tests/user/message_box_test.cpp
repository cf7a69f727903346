// Message boxes: printed, answered by script lines, with the program's timers and
// posted messages still flowing while they are up.
#include <gtest/gtest.h>

#include "board/screen.h"
#include "message_log.h"

namespace user_test {
namespace {

class MessageBoxes : public UserTest {};

TEST_F(MessageBoxes, AScriptLineAnswersWhileTimersKeepFiring) {
  // The script waits 100 ms of virtual time and then answers with "ok". Until then, only the box's
  // own loop can deliver the timer and the posted message.
  Reopen("wait 100\nok\n");
  HWND a = Make("a");
  // There is no timer procedure, so each WM_TIMER reaches RecordingProc and is logged in g_seen
  // with its virtual time.
  SetTimer(a, 7, 30, nullptr);
  PostMessageW(a, WM_USER, 0, 0);
  // The watchdog is armed at 1000, well past the script's 100.
  ArmWatchdog(1000);
  testing::internal::CaptureStderr();
  int answer = MessageBoxW(nullptr, u"Failed to get monitor info", u"Error", MB_OK | MB_ICONEXCLAMATION);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(err, "[MessageBox] Error: Failed to get monitor info\n");
  // The box returns only when the script's "ok" runs after its wait, so the clock reads exactly
  // 100.
  EXPECT_EQ(board::Now(), 100u);
  std::vector<std::string> seen;
  for (const auto& s : g_seen)
    if (s.msg == WM_TIMER || s.msg == WM_USER)
      seen.push_back(MessageText(s.msg) + " at " + std::to_string(s.at));
  // The posted message comes out at 0, before any timer. The 30 ms timer comes due at 30, 60 and
  // 90, three times before the answer at 100.
  const std::vector<std::string> expected = {"WM_USER at 0", "WM_TIMER at 30", "WM_TIMER at 60", "WM_TIMER at 90"};
  EXPECT_LINES(expected, seen);
}

TEST_F(MessageBoxes, Answers) {
  struct Case {
    const char* script;
    UINT type;
    int answer;
  };
  // Each row gives a script line, the box type and the result expected. A button the type lacks
  // falls to one it has: "cancel" on MB_OK gives IDOK, and "ok" on MB_YESNOCANCEL gives IDYES.
  // VK_RETURN presses the default button, and VK_ESCAPE gives IDCANCEL, or IDNO where there is no
  // Cancel.
  const Case cases[] = {
      {"cancel", MB_OK, IDOK},
      {"cancel", MB_OKCANCEL, IDCANCEL},
      {"ok", MB_YESNOCANCEL, IDYES},
      {"button IDNO", MB_YESNO, IDNO},
      {"key VK_RETURN", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {"key VK_RETURN", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {"key VK_ESCAPE", MB_YESNO, IDNO},
      {"key VK_ESCAPE", MB_YESNOCANCEL, IDCANCEL},
      {"close", MB_OK, IDOK},
      {"click \"Cancel\"", MB_OKCANCEL, IDCANCEL},  // its buttons, as a user's click
      {"click \"No\"", MB_YESNOCANCEL, IDNO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Each case gets a fresh board, so its script starts with its own wait and the log starts
    // empty.
    Reopen(std::string("wait 5\n") + c.script + "\n");
    ArmWatchdog(1000);
    testing::internal::CaptureStderr();
    int answer = MessageBoxW(nullptr, u"Weiter?", u"Frage \u00fc", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    // The stderr line has the form "[MessageBox] caption: text", here with a non-ASCII caption.
    EXPECT_EQ(err, "[MessageBox] Frage \xc3\xbc: Weiter?\n");
  }
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0x0F), 0) << "no such kind of box";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// What a timer saw of the box while it was up.
struct BoxSeen {
  HWND box = nullptr;
  std::u16string title, text;
  RECT rect{};
  // This starts true, so if the timer never ran, the check that the owner was disabled fails.
  bool ownerEnabled = true;
  bool yes = false, no = false, ok = false;
  // This stays 0 unless the timer ran and read the screen.
  uint32_t iconPixel = 0;
} g_box;
// This is the owner passed to MessageBoxW, shared with the timer procedure because it has no other
// way to learn it.
HWND g_owner = nullptr;

// This timer procedure runs inside the box's modal loop. Killing its timer first makes it look at
// the box only once.
void CALLBACK LookAtTheBox(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(hwnd, id);
  // While the box is up, the active window is taken to be the box.
  HWND box = GetActiveWindow();
  g_box.box = box;
  WCHAR text[64] = {};
  // The 64-unit buffer holds captions of up to 63 characters plus the terminator.
  GetWindowTextW(box, text, 64);
  g_box.title = text;
  GetWindowRect(box, &g_box.rect);
  g_box.ownerEnabled = IsWindowEnabled(g_owner);
  g_box.yes = GetDlgItem(box, IDYES) != nullptr;
  g_box.no = GetDlgItem(box, IDNO) != nullptr;
  g_box.ok = GetDlgItem(box, IDOK) != nullptr;
  // The icon is at the client area's top left, 10 pixels in: the left of its disc.
  POINT p{13, 26};
  ClientToScreen(box, &p);
  // The client point is turned into screen coordinates before the board's screen is read.
  g_box.iconPixel = board::TheScreen().GetPixel(p.x, p.y);
}

TEST_F(MessageBoxes, ABoxIsDrawnCentredOnItsDisabledOwner) {
  Reopen("wait 30\nclick \"No\"\n");
  g_box = BoxSeen{};
  // The owner spans (100,50) to (500,350), 400 x 300, so its centre is (300,200).
  g_owner = Make("owner", WS_VISIBLE, 0, {100, 50, 500, 350});
  // The 10 ms timer fires while the box is up, well before the script's click at 30.
  SetTimer(g_owner, 3, 10, LookAtTheBox);
  ArmWatchdog(1000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(g_owner, u"Save?", u"Question", MB_YESNO | MB_ICONHAND), IDNO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] Question: Save?\n");
  ASSERT_NE(g_box.box, g_owner);
  EXPECT_EQ(g_box.title, u"Question");
  EXPECT_FALSE(g_box.ownerEnabled);
  EXPECT_TRUE(g_box.yes && g_box.no && !g_box.ok);
  // The centre is allowed to be off by one pixel, since halving an odd extent rounds.
  EXPECT_NEAR((g_box.rect.left + g_box.rect.right) / 2, 300, 1);
  EXPECT_NEAR((g_box.rect.top + g_box.rect.bottom) / 2, 200, 1);
  EXPECT_EQ(g_box.iconPixel, OnScreen(0xD00000)) << "the stop icon's red";
  // Gone, and the owner back and active.
  EXPECT_FALSE(IsWindow(g_box.box));
  EXPECT_TRUE(IsWindowEnabled(g_owner));
  EXPECT_EQ(GetActiveWindow(), g_owner);
}

TEST_F(MessageBoxes, AQuitEndsTheBoxAndReachesTheProgramLoop) {
  Reopen("wait 10\nquit\n");
  ArmWatchdog(1000);
  testing::internal::CaptureStderr();
  // "quit" ends the box with IDOK and leaves WM_QUIT queued for the next GetMessageW. A null
  // caption is printed as "Error".
  EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] Error: text\n");
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

}  // namespace
}  // namespace user_test
