// CDialog run modally from the test's template, answered by script lines as a user would:
// the framework's OK (fields read back, a bad field keeps the dialog up) and Cancel, the
// map's handlers for buttons, trackbars and messages, a control object bound by data
// exchange, and the relayout to another template.
#include <gtest/gtest.h>

#include <afxcmn.h>
#include <afxdlgs.h>
#include <afxwin.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/clock.h"
#include "support/board_fixture.h"
#include "test_dialog.h"
#include "user/api.h"

namespace {

// A dialog's controls in the order its template made them.
std::vector<HWND> Controls(HWND dialog) {
  return user::Children(dialog);  // in the order they were made
}

struct DialogStalled {};

class CTestDlg : public CDialog {
 public:
  explicit CTestDlg(UINT id = IDD_TEST) : CDialog(id) {}

  int m_nInt = 7;
  DWORD m_dwValue = 8;
  float m_fValue = 0.5f;
  CString m_strText = u"start";
  CSliderCtrl m_slider;
  std::vector<std::string> events;
  LRESULT (*onInit)(CTestDlg*) = nullptr;  // runs at the end of OnInitDialog

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_INT, m_nInt);
    DDX_Text(pDX, IDC_DWORD, m_dwValue);
    DDX_Text(pDX, IDC_FLOAT, m_fValue);
    DDX_Text(pDX, IDC_TEXT, m_strText);
    DDX_Control(pDX, IDC_POSITION, m_slider);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_slider.SetRange(0, 100, TRUE);
    m_slider.SetPos(40);
    events.push_back("init, slider at " + std::to_string(m_slider.GetPos()) + " of " +
                     std::to_string(m_slider.GetRangeMin()) + ".." + std::to_string(m_slider.GetRangeMax()));
    if (onInit) onInit(this);
    return TRUE;
  }
  afx_msg void OnOpen() { events.push_back("open"); }
  afx_msg void OnHScroll(UINT, UINT, CScrollBar* pScrollBar) {
    events.push_back("hscroll, slider at " + std::to_string(m_slider.GetPos()) +
                     (pScrollBar && pScrollBar->m_hWnd == m_slider.m_hWnd ? " (the slider)" : ""));
  }
  afx_msg LRESULT OnPing(WPARAM wParam, LPARAM) {
    events.push_back("ping " + std::to_string(wParam));
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_BN_CLICKED(IDC_OPEN, &CTestDlg::OnOpen)
  ON_WM_HSCROLL()
  ON_MESSAGE(WM_APP, &CTestDlg::OnPing)
END_MESSAGE_MAP()

class Dialogs : public testing_support::BoardTest {
 protected:
  void Run(const std::string& script) {
    OpenBoard(script);
    board::After(20000, [] { throw DialogStalled{}; });
  }
};

TEST_F(Dialogs, OkReadsTheFieldsBackAndCancelLeavesThem) {
  struct Case {
    const char* script;
    INT_PTR result;
    int value;
    const char16_t* text;
    const char* prompts;
  } const cases[] = {
      {"wait 10\ntype 1003 \"42\"\ntype 1000 \"song.mp3\"\nok\n", IDOK, 42, u"song.mp3", ""},
      // A field that does not parse: the prompt, the dialog stays up until it is put right.
      {"wait 10\ntype 1003 \"4x\"\nok\nwait 10\nok\nwait 10\ntype 1003 \"5\"\nok\n", IDOK, 5, u"start",
       "[MessageBox] mfc_tests: Please enter an integer.\n"},
      {"wait 10\ntype 1003 \"42\"\ncancel\n", IDCANCEL, 7, u"start", ""},
      {"wait 10\ntype 1003 \"oops\"\nclose\n", IDCANCEL, 7, u"start", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    Run(c.script);
    CTestDlg dlg;
    testing::internal::CaptureStderr();
    INT_PTR result = dlg.DoModal();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(dlg.m_nInt, c.value);
    EXPECT_EQ(std::u16string(dlg.m_strText), c.text);
    EXPECT_EQ(err, c.prompts);
    EXPECT_EQ(dlg.m_hWnd, nullptr) << "the object is free of its window";
    EXPECT_EQ(dlg.m_slider.m_hWnd, nullptr) << "and so is its control object";
    EXPECT_EQ((std::vector<std::string>{"init, slider at 40 of 0..100"}), dlg.events);
  }
}

TEST_F(Dialogs, TheMapReachesButtonsTrackbarsAndMessages) {
  // Tab from the text to "open" and Enter: a push button that is not the default, clicked.
  Run("wait 10\nkey VK_TAB\nkey VK_RETURN\nwait 10\nclick 1001\nwait 10\nclick 1007\nwait 10\nslider 1002 70\nwait "
      "10\ncancel\n");
  CTestDlg dlg;
  dlg.onInit = [](CTestDlg* d) -> LRESULT { return d->PostMessage(WM_APP, 3); };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_GE(dlg.events.size(), 5u);
  EXPECT_EQ(dlg.events[1], "ping 3");
  EXPECT_EQ(dlg.events[2], "open") << "by the keys";
  EXPECT_EQ(dlg.events[3], "open") << "by the click; \"<<\" has no entry: nothing";
  for (size_t i = 4; i < dlg.events.size(); ++i) EXPECT_EQ(dlg.events[i].substr(0, 17), "hscroll, slider a");
  EXPECT_EQ(dlg.events.back(), "hscroll, slider at 70 (the slider)");
}

TEST_F(Dialogs, WithoutAParentTheMainWindowOwnsTheDialogAndWaitsDisabled) {
  Run("wait 10\ncancel\n");
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"MainWindow";
  ASSERT_NE(RegisterClassW(&wc), 0);
  CWnd main;
  ASSERT_TRUE(main.Attach(CreateWindowExW(0, u"MainWindow", u"main", WS_VISIBLE, 0, 0, 240, 320, NULL, NULL, NULL,
                                          NULL)));
  CWinApp app(u"owner");
  app.m_pMainWnd = &main;
  static HWND owner;
  owner = NULL;
  BOOL enabledWhileUp = TRUE;
  board::After(5, [&] { enabledWhileUp = IsWindowEnabled(main.m_hWnd); });
  CTestDlg dlg;
  dlg.onInit = [](CTestDlg* d) -> LRESULT {
    owner = ::GetParent(d->m_hWnd);
    return 0;
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(owner, main.m_hWnd);
  EXPECT_FALSE(enabledWhileUp);
  EXPECT_TRUE(IsWindowEnabled(main.m_hWnd));
  app.m_pMainWnd = NULL;
}

TEST_F(Dialogs, ATemplateThatCannotBeShownGivesMinusOne) {
  Run("");
  CTestDlg missing(IDD_MISSING);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_TRUE(missing.events.empty());
  CDialog none;
  EXPECT_EQ(none.DoModal(), -1);
}

// The relayout moves each control to where the other template has it, in dialog units.
TEST_F(Dialogs, RelayoutTakesTheOtherTemplatesPlaces) {
  Run("wait 10\ncancel\n");
  struct Place {
    int id;
    int which;  // the n-th control of that id
    RECT units;
  };
  static std::vector<std::pair<RECT, RECT>> moved;  // expected, actual
  static std::vector<RECT> before, afterWide, back;
  moved.clear(), before.clear(), afterWide.clear(), back.clear();
  CTestDlg dlg;
  dlg.onInit = [](CTestDlg* d) -> LRESULT {
    auto rects = [d] {
      std::vector<RECT> r;
      for (HWND c : Controls(d->m_hWnd)) {
        RECT w;
        GetWindowRect(c, &w);
        r.push_back(w);
      }
      return r;
    };
    before = rects();
    EXPECT_TRUE(DRA::RelayoutDialog(AfxGetResourceHandle(), d->m_hWnd, MAKEINTRESOURCE(IDD_TEST_WIDE)));
    afterWide = rects();
    EXPECT_TRUE(DRA::RelayoutDialog(AfxGetResourceHandle(), d->m_hWnd, MAKEINTRESOURCE(IDD_TEST_MOVED)));
    const Place places[] = {
        {IDC_FLOAT, 0, {10, 100, 50, 112}}, {IDC_INT, 0, {10, 40, 40, 54}},  {IDC_OPEN, 0, {10, 60, 50, 74}},
        {IDC_STATIC, 0, {100, 100, 120, 108}}, {IDC_STATIC, 1, {50, 42, 60, 50}},
        {IDC_TEXT, 0, {6, 6, 120, 20}},  // not in the template: stays
    };
    for (const auto& p : places) {
      HWND found = NULL;
      int n = 0;
      for (HWND c : Controls(d->m_hWnd))
        if (static_cast<WORD>(GetDlgCtrlID(c)) == static_cast<WORD>(p.id) && n++ == p.which) found = c;
      RECT want = {p.units.left, p.units.top, p.units.right - p.units.left, p.units.bottom - p.units.top}, got{};
      MapDialogRect(d->m_hWnd, &want);
      want.right += want.left, want.bottom += want.top;
      GetWindowRect(found, &got);
      ScreenToClient(d->m_hWnd, reinterpret_cast<POINT*>(&got.left));
      ScreenToClient(d->m_hWnd, reinterpret_cast<POINT*>(&got.right));
      moved.push_back({want, got});
    }
    EXPECT_FALSE(DRA::RelayoutDialog(AfxGetResourceHandle(), d->m_hWnd, MAKEINTRESOURCE(IDD_MISSING)));
    // Back to the template the dialog was made from: every control where it began.
    EXPECT_TRUE(DRA::RelayoutDialog(AfxGetResourceHandle(), d->m_hWnd, MAKEINTRESOURCE(IDD_TEST)));
    back = rects();
    return 0;
  };
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(before.size(), afterWide.size());
  for (size_t i = 0; i < before.size() && i < afterWide.size(); ++i)
    EXPECT_TRUE(EqualRect(&before[i], &afterWide[i])) << "an empty template moves nothing: control " << i;
  ASSERT_EQ(back.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i)
    EXPECT_TRUE(EqualRect(&before[i], &back[i])) << "back in place: control " << i;
  for (const auto& [want, got] : moved) {
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.right, want.right);
    EXPECT_EQ(got.bottom, want.bottom);
  }
}

}  // namespace

namespace {

// The file-open dialog answered as a user would; the chosen name taken apart.
TEST_F(Dialogs, FileDialogGivesThePathAndItsParts) {
  struct Case {
    const char* answer;
    INT_PTR result;
    const char16_t *path, *name, *ext, *title;
  } const cases[] = {
      {"file \"\\\\song.mp3\"", IDOK, u"\\song.mp3", u"song.mp3", u"mp3", u"song"},
      {"file \"\\\\My Documents\\\\Track.Mp3\"", IDOK, u"\\My Documents\\Track.Mp3", u"Track.Mp3", u"Mp3", u"Track"},
      {"file \"\\\\my.dir\\\\noext\"", IDOK, u"\\my.dir\\noext", u"noext", u"", u"noext"},
      {"file \"\\\\a.tar.mp2\"", IDOK, u"\\a.tar.mp2", u"a.tar.mp2", u"mp2", u"a.tar"},
      {"file \"\\\\ends.\"", IDOK, u"\\ends.", u"ends.", u"", u"ends"},
      {"file cancel", IDCANCEL, u"", u"", u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    Run(std::string("wait 10\n") + c.answer + "\n");
    std::filesystem::create_directories(dir_ / "fs" / "My Documents");
    std::filesystem::create_directories(dir_ / "fs" / "my.dir");
    CFileDialog dlg(TRUE, u"", u"", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    u"MP3 Files (*.mp3;*.mp2;*.mp1)|*.mp3;*.mp2;*.mp1|All Files (*.*)|*.*||");
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(std::u16string(dlg.GetPathName()), c.path);
    EXPECT_EQ(std::u16string(dlg.GetFileName()), c.name);
    EXPECT_EQ(std::u16string(dlg.GetFileExt()), c.ext);
    EXPECT_EQ(std::u16string(dlg.GetFileTitle()), c.title);
  }
  CFileDialog save(FALSE);
  EXPECT_EQ(save.DoModal(), -1) << "only the open form is built";
}

}  // namespace
