// The dialog manager: templates to windows in dialog units, the messages a dialog
// procedure gets, the modal loop, keys, and the script's answers.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/input.h"
#include "board/trace.h"
#include "dialog_fixture.h"
#include "dialog_test_ids.h"
#include "user/dialogs.h"

namespace user_test {
namespace {

class Dialogs : public DialogTest {};

int MulDivRound(int a, int b, int c) { return (a * b + c / 2) / c; }

// The base units GDI's own measurement of the font gives: the average letter width
// (rounded) and the line height.
SIZE MeasuredBaseUnits(int points) {
  LOGFONTW lf{};
  lf.lfHeight = -MulDivRound(points, 96, 72);
  HFONT font = CreateFontIndirectW(&lf);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE letters{};
  GetTextExtentPoint32W(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &letters);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return SIZE{(letters.cx / 26 + 1) / 2, tm.tmHeight};
}

std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
         std::to_string(r.bottom - r.top);
}

TEST_F(Dialogs, TemplateUnitsComeFromTheDialogFont) {
  HWND owner = Make("owner", WS_VISIBLE, 0, {50, 30, 450, 330});
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_FORM), owner, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  SIZE b = MeasuredBaseUnits(10);
  ASSERT_GT(b.cx, 0);
  // The template's box is the client area, placed in the owner's client area; the frame
  // (a 1-pixel border and the caption) lies around it.
  RECT client{50 + MulDivRound(10, b.cx, 4), 30 + MulDivRound(20, b.cy, 8), 0, 0};
  client.right = client.left + MulDivRound(160, b.cx, 4);
  client.bottom = client.top + MulDivRound(100, b.cy, 8);
  RECT window{client.left - 1, client.top - 21, client.right + 1, client.bottom + 1};
  EXPECT_EQ(Text(ScreenRect(dlg)), Text(window));
  RECT c{};
  GetClientRect(dlg, &c);
  EXPECT_EQ(Text(c), Text(RECT{0, 0, client.right - client.left, client.bottom - client.top}));

  // Each control at its place in the client area, and MapDialogRect agrees.
  HWND second = GetDlgItem(dlg, IDC_SECOND);
  ASSERT_NE(second, nullptr);
  RECT expected{MulDivRound(5, b.cx, 4), MulDivRound(35, b.cy, 8), 0, 0};
  expected.right = expected.left + MulDivRound(50, b.cx, 4);
  expected.bottom = expected.top + MulDivRound(12, b.cy, 8);
  RECT got = ScreenRect(second);
  OffsetRect(&got, -client.left, -client.top);
  EXPECT_EQ(Text(got), Text(expected));
  // MapDialogRect maps each edge by itself; a template's size is mapped as a size.
  RECT mapped{5, 35, 55, 47};
  ASSERT_TRUE(MapDialogRect(dlg, &mapped));
  RECT edges{expected.left, expected.top, MulDivRound(55, b.cx, 4), MulDivRound(47, b.cy, 8)};
  EXPECT_EQ(Text(mapped), Text(edges));
  EXPECT_EQ(GetDlgCtrlID(second), IDC_SECOND);
  EXPECT_FALSE(IsWindowVisible(dlg)) << "a template without WS_VISIBLE makes a hidden modeless dialog";

  // A larger font makes larger units.
  SIZE small = MeasuredBaseUnits(8);
  EXPECT_LT(small.cx, b.cx);
  EXPECT_LT(small.cy, b.cy);
  EXPECT_FALSE(MapDialogRect(owner, &mapped)) << "only a dialog has dialog units";
}

TEST_F(Dialogs, PlacementKeepsADialogOnTheScreen) {
  struct Case {
    const char* name;
    RECT owner;
    int id;
    // Where the dialog window must end up: a function of its size and the owner.
    std::function<POINT(SIZE dialog, RECT owner)> at;
  };
  const Case cases[] = {
      {"centred on the owner", {100, 100, 500, 300}, IDD_CENTRED,
       [](SIZE d, RECT o) {
         return POINT{o.left + (o.right - o.left - d.cx) / 2, o.top + (o.bottom - o.top - d.cy) / 2};
       }},
      {"pushed back from the bottom right", {700, 400, 800, 480}, IDD_FORM,
       [](SIZE d, RECT) { return POINT{800 - d.cx, 480 - d.cy}; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HWND owner = Make("owner", WS_VISIBLE, 0, c.owner);
    HWND dlg = CreateDialogIndirectParamW(nullptr, Template(c.id), owner, RecordingDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    RECT r = ScreenRect(dlg);
    POINT want = c.at(SIZE{r.right - r.left, r.bottom - r.top}, c.owner);
    EXPECT_EQ(r.left, want.x);
    EXPECT_EQ(r.top, want.y);
    DestroyWindow(dlg);
    DestroyWindow(owner);
  }
}

TEST_F(Dialogs, ADialogProcedureHearsItsLifeInOrder) {
  ReopenWith("wait 10\nok\n");
  HWND owner = Make("owner");
  LPARAM initParam = 0;
  HWND initFocus = reinterpret_cast<HWND>(1);
  g_dialog.extra = [&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) initParam = lParam, initFocus = reinterpret_cast<HWND>(wParam);
  };
  // The owner's own messages join the lines.
  g_seen.clear();
  ArmWatchdog(1000);
  INT_PTR result = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), owner, RecordingDlgProc, 42);
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(initParam, 42);
  EXPECT_EQ(initFocus, nullptr) << "the About box has no tab stop";
  std::vector<std::string> seen = Only({"WM_CREATE", "WM_SETFONT", "WM_INITDIALOG", "WM_SHOWWINDOW", "WM_COMMAND",
                                        "WM_DESTROY"});
  const std::vector<std::string> expected = {
      "dlg WM_CREATE", "dlg WM_SETFONT",     "dlg WM_INITDIALOG", "dlg WM_SHOWWINDOW",
      "dlg WM_COMMAND 1", "dlg WM_SHOWWINDOW", "dlg WM_DESTROY",
  };
  EXPECT_LINES(expected, seen);
  // The owner is disabled while the dialog is up and active again after it.
  const std::vector<std::string> ownerLines = {"owner WM_ENABLE", "owner WM_ACTIVATE", "owner WM_ENABLE",
                                               "owner WM_ACTIVATE"};
  EXPECT_LINES(ownerLines, Lines({WM_ENABLE, WM_ACTIVATE}));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(user::TopModalDialog(), nullptr);
}

TEST_F(Dialogs, TheOwnersTimersRunWhileTheDialogIsUp) {
  ReopenWith("wait 350\nok\n");
  HWND owner = Make("owner");
  SetTimer(owner, 1, 100, nullptr);
  BOOL ownerEnabled = TRUE, ownerEnabledAtEnd = FALSE, shownAtEnd = TRUE;
  g_dialog.endOnCommand = false;
  g_dialog.extra = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg != WM_COMMAND) return;
    ownerEnabled = IsWindowEnabled(owner);
    // EndDialog gives the owner back and hides the dialog at once.
    EndDialog(dlg, LOWORD(wParam));
    ownerEnabledAtEnd = IsWindowEnabled(owner);
    shownAtEnd = IsWindowVisible(dlg);
  };
  g_seen.clear();
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), owner, RecordingDlgProc, 0), IDOK);
  EXPECT_EQ(Lines({WM_TIMER}).size(), 3u);
  EXPECT_FALSE(ownerEnabled);
  EXPECT_TRUE(ownerEnabledAtEnd);
  EXPECT_FALSE(shownAtEnd);
  EXPECT_EQ(board::Now(), 350u);
}

TEST_F(Dialogs, AProcedureThatSetsTheFocusItselfKeepsIt) {
  ReopenWith("wait 10\nkey VK_RETURN\n");
  HWND owner = Make("owner");
  g_dialog.initResult = FALSE;
  g_dialog.extra = [](HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) SetFocus(GetDlgItem(dlg, IDC_THIRD));
  };
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), IDOK);
  std::vector<std::string> focus = Only({"WM_SETFOCUS"});
  ASSERT_FALSE(focus.empty());
  EXPECT_EQ(focus.back(), "205 WM_SETFOCUS");
  EXPECT_EQ(std::count(focus.begin(), focus.end(), "201 WM_SETFOCUS"), 0);
}

TEST_F(Dialogs, AQuitEndsTheDialogAndReachesTheProgramLoop) {
  ReopenWith("wait 10\nquit\n");
  HWND owner = Make("owner");
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), owner, RecordingDlgProc, 0), IDCANCEL);
  EXPECT_TRUE(IsWindowEnabled(owner));
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(Dialogs, EndDialogDuringInitialisationShowsNothing) {
  HWND owner = Make("owner");
  g_dialog.extra = [](HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) EndDialog(dlg, 77);
  };
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), owner, RecordingDlgProc, 0), 77);
  EXPECT_TRUE(Only({"WM_SHOWWINDOW"}).empty());
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_FALSE(EndDialog(owner, 1)) << "only a dialog ends";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

TEST_F(Dialogs, FailuresReturnTheirResultAndLeaveTheOwnerAsItWas) {
  HWND owner = Make("owner");
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_BADCLASS), owner, RecordingDlgProc, 0), -1)
      << "a control of no known class fails the dialog";
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(999), owner, RecordingDlgProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), reinterpret_cast<HWND>(0x1234), RecordingDlgProc,
                            0),
            0)
      << "an owner that is no window";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  // A template cut short inside the resources is refused, not read past.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_ABOUT), RT_DIALOG);
  auto* bytes = static_cast<const uint8_t*>(LoadResource(nullptr, found));
  DWORD size = SizeofResource(nullptr, found);
  auto cut = reinterpret_cast<LPCDLGTEMPLATE>(bytes + size - 6);
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, cut, owner, RecordingDlgProc, 0), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, owner, RecordingDlgProc, 0), -1);
  EXPECT_TRUE(g_lines.empty() || Only({"WM_INITDIALOG"}).empty()) << "no dialog got as far as initialisation";
}

TEST_F(Dialogs, TabMovesOverTheTabStopsAndEnterAndEscapeAnswer) {
  ReopenWith(
      "wait 10\nkey VK_TAB\nkey VK_TAB\nkey VK_TAB\nkey VK_SHIFT down\nkey VK_TAB\nkey VK_SHIFT up\nkey VK_RETURN\n");
  HWND owner = Make("owner");
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), IDOK);
  // The first stop has the focus from the start; the disabled and the non-stop controls are passed over.
  const std::vector<std::string> expected = {"201 WM_SETFOCUS", "203 WM_SETFOCUS", "205 WM_SETFOCUS",
                                             "201 WM_SETFOCUS", "205 WM_SETFOCUS", "dlg WM_COMMAND 1"};
  EXPECT_LINES(expected, Only({"WM_SETFOCUS", "WM_COMMAND", "WM_CHAR"}));
}

TEST_F(Dialogs, HowAModalDialogStarts) {
  struct Case {
    const char* what;
    BOOL initResult;
    bool destroyAtInit;
    INT_PTR result;
    int visibleWhilePostedRun;   // at a message WM_INITDIALOG posted; -1: it never ran
    int focusWhilePostedRun;     // the control id with the focus then; 0: none, -1: it never ran
    int focusAfterShown;         // the control id with the focus once it is up; 0: none
  };
  const Case cases[] = {
      {"shown once the queue has run empty; the first tab stop focused from the start", TRUE, false, IDOK, FALSE,
       IDC_FIRST, IDC_FIRST},
      {"WM_INITDIALOG FALSE without a focus of its own leaves none", FALSE, false, IDOK, FALSE, 0, 0},
      {"a dialog that destroys itself while it starts fails", TRUE, true, -1, -1, -1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReopenWith("wait 20\nok\n");
    HWND owner = Make("owner");
    g_dialog.initResult = c.initResult;
    int visibleAtPosted = -1, focusAtPosted = -1;
    int focusAtTimer = -1;
    g_dialog.extra = [&](HWND dlg, UINT msg, WPARAM, LPARAM) {
      if (msg == WM_INITDIALOG) {
        PostMessageW(dlg, WM_USER, 0, 0);
        SetTimer(dlg, 1, 5, nullptr);
        if (c.destroyAtInit) DestroyWindow(dlg);
      }
      if (msg == WM_USER) {
        visibleAtPosted = IsWindowVisible(dlg);
        focusAtPosted = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
      }
      if (msg == WM_TIMER && IsWindowVisible(dlg)) {
        KillTimer(dlg, 1);
        focusAtTimer = GetFocus() ? GetDlgCtrlID(GetFocus()) : 0;
      }
    };
    ArmWatchdog(1000);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), c.result);
    EXPECT_EQ(visibleAtPosted, c.visibleWhilePostedRun);
    EXPECT_EQ(focusAtPosted, c.focusWhilePostedRun);
    EXPECT_EQ(focusAtTimer, c.focusAfterShown);
    EXPECT_TRUE(IsWindowEnabled(owner));
  }
}

TEST_F(Dialogs, SetFocusOnADialogGivesItToOneOfItsControls) {
  struct Case {
    const char* what;
    BOOL initResult;
    int focusBefore;   // the control focused first; 0: none
    bool leaveFirst;   // the owner takes the focus between
    int focusAfter;    // the control id SetFocus(dialog) leaves the focus on
    bool shown = true;
  };
  const Case cases[] = {
      {"the first tab stop", TRUE, 0, false, IDC_FIRST},
      {"the control that last had it, within the dialog", TRUE, IDC_THIRD, false, IDC_THIRD},
      {"the control that last had it, from another window", TRUE, IDC_THIRD, true, IDC_THIRD},
      {"WM_INITDIALOG FALSE: the first tab stop", FALSE, 0, false, IDC_FIRST},
      {"WM_INITDIALOG FALSE, not shown yet: the first tab stop", FALSE, 0, false, IDC_FIRST, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ReopenWith("");
    g_dialog.initResult = c.initResult;
    HWND owner = Make("owner", WS_VISIBLE, 0, {0, 0, 400, 300});
    HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_FORM), owner, RecordingDlgProc, 0);
    ASSERT_NE(dlg, nullptr);
    if (c.shown) ShowWindow(dlg, SW_SHOW);
    if (c.focusBefore) SetFocus(GetDlgItem(dlg, c.focusBefore));
    if (c.leaveFirst) SetFocus(owner);
    SetFocus(dlg);
    EXPECT_EQ(GetFocus() ? GetDlgCtrlID(GetFocus()) : 0, c.focusAfter);
  }
}

TEST_F(Dialogs, AnEditGivenTheFocusByTheDialogHasItsTextSelected) {
  // Typing then replaces the text: at the start and after Tab.
  ReopenWith("wait 10\nkey X\nkey VK_TAB\nkey Y\nkey VK_RETURN\n");
  HWND owner = Make("owner");
  std::u16string rate, bits;
  g_dialog.endOnCommand = false;  // the edits' notifications come as commands too
  g_dialog.extra = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
      SetDlgItemTextW(dlg, IDC_RATE, u"44100");
      SetDlgItemTextW(dlg, IDC_BITS, u"16");
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
      WCHAR text[32] = {};
      GetDlgItemTextW(dlg, IDC_RATE, text, 32);
      rate = text;
      GetDlgItemTextW(dlg, IDC_BITS, text, 32);
      bits = text;
      EndDialog(dlg, IDOK);
    }
  };
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FIELDS), owner, RecordingDlgProc, 0), IDOK);
  EXPECT_EQ(rate, u"x");
  EXPECT_EQ(bits, u"y");
}

TEST_F(Dialogs, KeysThatAnswerADialog) {
  struct Case {
    const char* keys;
    LRESULT probeCode;
    WPARAM defId;  // set with DM_SETDEFID when not 0
    INT_PTR result;
    std::vector<std::string> lines;  // key messages the focused control got, and the commands
  };
  const Case cases[] = {
      {"key VK_RETURN", 0, 0, IDOK, {"dlg WM_COMMAND 1"}},
      {"key VK_ESCAPE", 0, 0, IDCANCEL, {"dlg WM_COMMAND 2"}},
      {"key VK_RETURN", 0, IDC_THIRD, IDC_THIRD, {"dlg WM_COMMAND 205"}},
      // A push button that is not the default, focused: Enter clicks it, not the default.
      {"key VK_TAB\nkey VK_RETURN", DLGC_UNDEFPUSHBUTTON, 0, IDC_SECOND, {"dlg WM_COMMAND 203"}},
      {"key VK_TAB\nwait 10\ncancel", DLGC_WANTTAB, 0, IDCANCEL, {"201 WM_KEYDOWN", "201 WM_CHAR", "dlg WM_COMMAND 2"}},
      {"key VK_RETURN\nwait 10\ncancel", DLGC_WANTALLKEYS, 0, IDCANCEL,
       {"201 WM_KEYDOWN", "201 WM_CHAR", "dlg WM_COMMAND 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ReopenWith(std::string("wait 10\n") + c.keys + "\n");
    g_probeCode = c.probeCode;
    WPARAM defId = c.defId;
    g_dialog.extra = [defId](HWND dlg, UINT msg, WPARAM, LPARAM) {
      if (msg == WM_INITDIALOG && defId) SendMessageW(dlg, DM_SETDEFID, defId, 0);
    };
    HWND owner = Make("owner");
    ArmWatchdog(1000);
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), c.result);
    EXPECT_LINES(c.lines, Only({"WM_KEYDOWN", "WM_CHAR", "WM_COMMAND"}));
  }
}

TEST_F(Dialogs, ScriptAnswers) {
  struct Case {
    const char* script;
    INT_PTR result;
  };
  const Case cases[] = {
      {"ok", IDOK},
      {"cancel", IDCANCEL},
      {"close", IDCANCEL},                 // WM_CLOSE is a dialog's Cancel
      {"button 203", IDC_SECOND},          // a click on that control
      {"button 204\ncancel", IDCANCEL},    // a disabled control takes no click
      {"button 999\nbutton IDOK", IDOK},   // nor does one that is not there
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ReopenWith(std::string("wait 10\n") + c.script + "\n");
    HWND owner = Make("owner");
    ArmWatchdog(1000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), c.result);
    testing::internal::GetCapturedStderr();
  }
}

// An owner that opens a dialog on a key, as a program's handler does: F1 the form as a
// modal dialog (its answer kept), F2 the form as a modeless dialog that stays hidden.
INT_PTR g_openedAnswer = 0;

LRESULT CALLBACK OpenerProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN && wParam == VK_F1)
    g_openedAnswer = DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), hwnd, RecordingDlgProc, 0);
  if (msg == WM_KEYDOWN && wParam == VK_F2) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_FORM), RT_DIALOG);
    CreateDialogIndirectParamW(nullptr, static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(nullptr, found))),
                               hwnd, RecordingDlgProc, 0);
  }
  return RecordingProc(hwnd, msg, wParam, lParam);
}

// The line after one that opens a dialog waits until the dialog is up, however many
// messages the program takes before it shows (WM_INITDIALOG posts one here), and then
// answers it; `close` goes to the dialog, never to the owner it disabled. A dialog that
// never shows holds nothing up.
TEST_F(Dialogs, TheLineAfterOneThatOpensADialogAnswersIt) {
  struct Case {
    const char* script;
    INT_PTR answer;
    int visibleAtAnswer;  // -1: no answer came
  };
  const Case cases[] = {
      {"key VK_F1\nok", IDOK, TRUE},
      {"key VK_F1\nclose", IDCANCEL, TRUE},
      {"key VK_F1\nbutton 203", IDC_SECOND, TRUE},
      {"key VK_F2", 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ReopenWith(std::string("wait 10\n") + c.script + "\nquit\n");
    WNDCLASSW wc{};
    wc.lpfnWndProc = OpenerProc;
    wc.lpszClassName = u"Opener";
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND owner = CreateWindowExW(0, u"Opener", u"", WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr, nullptr, nullptr);
    g_openedAnswer = 0;
    int visibleAtAnswer = -1;
    g_dialog.extra = [&](HWND dlg, UINT msg, WPARAM, LPARAM) {
      if (msg == WM_INITDIALOG) PostMessageW(dlg, WM_USER, 0, 0);
      if (msg == WM_COMMAND) visibleAtAnswer = IsWindowVisible(dlg);
    };
    ArmWatchdog(1000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunLoop(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g_openedAnswer, c.answer);
    EXPECT_EQ(visibleAtAnswer, c.visibleAtAnswer);
    EXPECT_TRUE(IsWindow(owner));
    EXPECT_EQ(board::Now(), 10u);
    for (const auto& line : board::trace::Lines("script"))
      EXPECT_EQ(line.find("never found its queue empty"), std::string::npos) << "the program settled: " << line;
  }
}

// While a modal dialog is up but not shown yet, no window takes input: `close` finds
// none, rather than closing the owner the dialog disabled.
TEST_F(Dialogs, CloseNeverGoesToTheOwnerADialogDisabled) {
  ReopenWith("wait 10\nok\n");
  HWND owner = Make("owner");
  bool closed = true;
  g_dialog.extra = [&](HWND dlg, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) PostMessageW(dlg, WM_USER, 0, 0);
    if (msg == WM_USER) closed = board::input::CloseActive();
  };
  ArmWatchdog(1000);
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), IDOK);
  EXPECT_FALSE(closed);
  EXPECT_TRUE(IsWindow(owner));
  EXPECT_EQ(Lines({WM_CLOSE}).size(), 0u);
}

TEST_F(Dialogs, AMessageBoxAboveADialogIsAnsweredFirst) {
  ReopenWith("wait 10\nbutton IDNO\nwait 10\ncancel\n");
  HWND owner = Make("owner");
  int boxAnswer = 0;
  g_dialog.endOnCommand = false;
  g_dialog.extra = [&](HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) PostMessageW(dlg, WM_USER, 0, 0);
    if (msg == WM_USER) boxAnswer = MessageBoxW(dlg, u"Save?", u"Question", MB_YESNO);
    if (msg == WM_COMMAND) EndDialog(dlg, LOWORD(wParam));
  };
  ArmWatchdog(1000);
  testing::internal::CaptureStderr();
  EXPECT_EQ(DialogBoxParamW(nullptr, MAKEINTRESOURCEW(IDD_FORM), owner, RecordingDlgProc, 0), IDCANCEL);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] Question: Save?\n");
  EXPECT_EQ(boxAnswer, IDNO);
}

TEST_F(Dialogs, DialogItemsAndTheirTexts) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_FORM), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  EXPECT_TRUE(SetDlgItemTextW(dlg, IDC_FIRST, u"changed"));
  WCHAR buf[5];
  EXPECT_EQ(GetDlgItemTextW(dlg, IDC_FIRST, buf, 5), 4u) << "cut to the buffer";
  EXPECT_EQ(std::u16string(buf), u"chan");
  EXPECT_EQ(GetDlgItemTextW(dlg, 999, buf, 5), 0u);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  EXPECT_EQ(GetDlgItem(dlg, 999), nullptr);
  EXPECT_EQ(SendDlgItemMessageW(dlg, IDC_SECOND, WM_GETTEXTLENGTH, 0, 0), 3);
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_THIRD), FALSE), GetDlgItem(dlg, IDC_FIRST));
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_FIRST), TRUE), GetDlgItem(dlg, IDC_THIRD));
  EXPECT_EQ(GetNextDlgTabItem(dlg, GetDlgItem(dlg, IDC_NOSTOP), FALSE), GetDlgItem(dlg, IDC_SECOND));
  // One tab stop left: Tab keeps the focus on it, never on the control after it that is no stop.
  EnableWindow(GetDlgItem(dlg, IDC_SECOND), FALSE);
  EnableWindow(GetDlgItem(dlg, IDC_THIRD), FALSE);
  HWND only = GetDlgItem(dlg, IDC_FIRST);
  EXPECT_EQ(GetNextDlgTabItem(dlg, only, FALSE), only);
  EXPECT_EQ(GetNextDlgTabItem(dlg, only, TRUE), only);
  SetFocus(only);
  MSG tab{only, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(dlg, &tab));
  EXPECT_EQ(GetFocus(), only);
  // The dialog's own long for message results.
  SetWindowLongW(dlg, DWL_MSGRESULT, 1234);
  EXPECT_EQ(GetWindowLongW(dlg, DWL_MSGRESULT), 1234);
}

TEST_F(Dialogs, AHandledMessageAnswersWithTheMessageResult) {
  HWND dlg = CreateDialogIndirectParamW(nullptr, Template(IDD_FORM), nullptr, RecordingDlgProc, 0);
  ASSERT_NE(dlg, nullptr);
  g_dialog.extra = [](HWND d, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_USER + 5) SetWindowLongW(d, DWL_MSGRESULT, 55);
  };
  g_dialog.endOnCommand = false;
  // The recording procedure returns FALSE for WM_USER+5: the default answers, not the long.
  EXPECT_EQ(SendMessageW(dlg, WM_USER + 5, 0, 0), 0);
  g_dialog.extra = [](HWND d, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_COMMAND) SetWindowLongW(d, DWL_MSGRESULT, 66);
  };
  EXPECT_EQ(SendMessageW(dlg, WM_COMMAND, 5, 0), 0) << "not handled";
  g_dialog.endOnCommand = true;
  EXPECT_EQ(SendMessageW(dlg, WM_COMMAND, 5, 0), 66) << "handled: DWL_MSGRESULT is the answer";
}

TEST_F(Dialogs, SetWindowPosMovesSizesShowsAndHides) {
  struct Case {
    UINT flags;
    RECT expected;
    bool visible;
    bool active;
  };
  const Case cases[] = {
      {SWP_NOSIZE | SWP_NOZORDER, {30, 40, 130, 90}, false, false},
      {SWP_NOMOVE | SWP_NOZORDER, {10, 10, 60, 80}, false, false},
      {SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW, {10, 10, 110, 60}, true, true},
      {SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE, {10, 10, 110, 60}, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Reopen("");
    HWND other = Make("other", WS_VISIBLE, 0, {300, 300, 400, 400});
    HWND w = Make("w", 0, 0, {10, 10, 110, 60});
    EXPECT_TRUE(SetWindowPos(w, nullptr, 30, 40, 50, 70, c.flags));
    EXPECT_EQ(Text(ScreenRect(w)), Text(c.expected));
    EXPECT_EQ(IsWindowVisible(w) != FALSE, c.visible);
    EXPECT_EQ(GetActiveWindow(), c.active ? w : other);
  }
  HWND w = Make("w", WS_VISIBLE, 0, {10, 10, 110, 60});
  EXPECT_TRUE(SetWindowPos(w, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_HIDEWINDOW));
  EXPECT_FALSE(IsWindowVisible(w));
  EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x1234), nullptr, 0, 0, 0, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
}  // namespace user_test
