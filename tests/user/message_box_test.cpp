// Message boxes: printed, answered by script lines, with the program's timers and
// posted messages still flowing while they are up.
#include <gtest/gtest.h>

#include "message_log.h"

namespace user_test {
namespace {

class MessageBoxes : public UserTest {};

TEST_F(MessageBoxes, AScriptLineAnswersWhileTimersKeepFiring) {
  Reopen("wait 100\nok\n");
  HWND a = Make("a");
  SetTimer(a, 7, 30, nullptr);
  PostMessageW(a, WM_USER, 0, 0);
  ArmWatchdog(1000);
  testing::internal::CaptureStderr();
  int answer = MessageBoxW(nullptr, u"Failed to get monitor info", u"Error", MB_OK | MB_ICONEXCLAMATION);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDOK);
  EXPECT_EQ(err, "[MessageBox] Error: Failed to get monitor info\n");
  EXPECT_EQ(board::Now(), 100u);
  std::vector<std::string> seen;
  for (const auto& s : g_seen)
    if (s.msg == WM_TIMER || s.msg == WM_USER)
      seen.push_back(MessageText(s.msg) + " at " + std::to_string(s.at));
  const std::vector<std::string> expected = {"WM_USER at 0", "WM_TIMER at 30", "WM_TIMER at 60", "WM_TIMER at 90"};
  EXPECT_LINES(expected, seen);
}

TEST_F(MessageBoxes, Answers) {
  struct Case {
    const char* script;
    UINT type;
    int answer;
  };
  const Case cases[] = {
      {"cancel", MB_OK, IDOK},
      {"cancel", MB_OKCANCEL, IDCANCEL},
      {"ok", MB_YESNOCANCEL, IDYES},
      {"button IDNO", MB_YESNO, IDNO},
      {"key VK_RETURN", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {"key VK_ESCAPE", MB_YESNO, IDNO},
      {"close", MB_OK, IDOK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Reopen(std::string("wait 5\n") + c.script + "\n");
    ArmWatchdog(1000);
    testing::internal::CaptureStderr();
    int answer = MessageBoxW(nullptr, u"Weiter?", u"Frage \u00fc", c.type);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(err, "[MessageBox] Frage \xc3\xbc: Weiter?\n");
  }
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", 0x0F), 0) << "no such kind of box";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(MessageBoxes, AQuitEndsTheBoxAndReachesTheProgramLoop) {
  Reopen("wait 10\nquit\n");
  ArmWatchdog(1000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OK), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] Error: text\n");
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

}  // namespace
}  // namespace user_test
