// Message maps on plain windows: which handler a message reaches through the chain of
// maps, what the window's own procedure still gets, and how objects and windows are tied.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <string>
#include <vector>

#include "support/board_fixture.h"

namespace {

// Each handler and OwnProc add one line here, and each case compares the whole log, so a message
// that reached two places would show as two entries.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The window's own procedure: what no map handles ends here.
LRESULT CALLBACK OwnProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Only messages from WM_APP up and WM_COMMAND are logged and answered with 99, so a result of 99
  // marks a message that no map took; WM_APP + 3 logs "own 3" and WM_COMMAND (0x111) logs "own
  // 273".
  if (msg >= WM_APP || msg == WM_COMMAND) {
    Log().push_back("own " + std::to_string(msg - (msg >= WM_APP ? WM_APP : 0)));
    return 99;
  }
  // Every other message, the creation messages among them, gets default handling so that
  // CreateWindowExW can make the window.
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The base handlers return 10 and 20, so the value SendMessage returns shows which class answered.
class CBaseWnd : public CWnd {
 protected:
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    Log().push_back("base size " + std::to_string(nType) + " " + std::to_string(cx) + "x" + std::to_string(cy));
  }
  afx_msg LRESULT OnPing(WPARAM wParam, LPARAM lParam) {
    Log().push_back("base ping " + std::to_string(wParam) + " " + std::to_string(lParam));
    return 10;
  }
  afx_msg LRESULT OnBaseOnly(WPARAM, LPARAM) {
    Log().push_back("base only");
    return 20;
  }
  afx_msg void OnSeven() { Log().push_back("base clicked 7"); }
  DECLARE_MESSAGE_MAP()
};

// CDerivedWnd's map chains to this one, so these entries are reached for any message the derived
// map has no entry for.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
  ON_WM_SIZE()
  ON_MESSAGE(WM_APP + 1, &CBaseWnd::OnPing)
  ON_MESSAGE(WM_APP + 2, &CBaseWnd::OnBaseOnly)
  ON_BN_CLICKED(7, &CBaseWnd::OnSeven)
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd {
 public:
  // OnHScroll sets this to the handle of the scroll-bar object it was given, or to NULL when none
  // came.
  HWND scrolled = NULL;

 protected:
  // This handles the same message as CBaseWnd::OnPing, but the derived map is searched first, so
  // it answers with 11 and the base handler is never called.
  afx_msg LRESULT OnPing(WPARAM, LPARAM) {
    Log().push_back("derived ping");
    return 11;
  }
  afx_msg void OnEight() { Log().push_back("derived clicked 8"); }
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    Log().push_back("derived hscroll " + std::to_string(nSBCode) + " " + std::to_string(nPos));
    scrolled = pScrollBar ? pScrollBar->m_hWnd : NULL;
  }
  DECLARE_MESSAGE_MAP()
};

// Only the ping is overridden here; WM_APP + 2, WM_SIZE and clicks of control 7 still reach
// CBaseWnd through the chain.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
  ON_MESSAGE(WM_APP + 1, &CDerivedWnd::OnPing)
  ON_BN_CLICKED(8, &CDerivedWnd::OnEight)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class MessageMap : public testing_support::BoardTest {
 protected:
  // The log is cleared, then a class running OwnProc is registered for a popup and a child of it;
  // the child's handle later rides in WM_HSCROLL's lParam.
  void SetUp() override {
    BoardTest::SetUp();
    Log().clear();
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnProc;
    wc.lpszClassName = u"PlainWindow";
    ASSERT_TRUE(RegisterClassW(&wc));
    hwnd_ = CreateWindowExW(0, u"PlainWindow", u"plain", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, NULL, NULL, NULL, NULL);
    ASSERT_TRUE(hwnd_);
    child_ = CreateWindowExW(0, u"PlainWindow", u"bar", WS_CHILD, 0, 0, 10, 10, hwnd_, NULL, NULL, NULL);
    ASSERT_TRUE(child_);
  }
  HWND hwnd_ = NULL;
  HWND child_ = NULL;
};

TEST_F(MessageMap, MostDerivedEntryWinsAndTheRestReachTheWindowsOwnProcedure) {
  CDerivedWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd_));
  // Subclassing records wnd as the window's permanent object.
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), &wnd);
  struct Case {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    const char* reached;
  } const cases[] = {
      {WM_APP + 1, 1, 2, 11, "derived ping"},
      {WM_APP + 2, 0, 0, 20, "base only"},
      {WM_APP + 3, 0, 0, 99, "own 3"},
      {WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240), 0, "base size 0 320x240"},
      {WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), 0, 0, "base clicked 7"},
      {WM_COMMAND, MAKEWPARAM(8, BN_CLICKED), 0, 0, "derived clicked 8"},
      {WM_COMMAND, MAKEWPARAM(7, 5), 0, 99, "own 273"},  // another notification of that control
      {WM_COMMAND, MAKEWPARAM(9, BN_CLICKED), 0, 99, "own 273"},
      {WM_HSCROLL, MAKEWPARAM(4, 55), 0, 0, "derived hscroll 4 55"},
  };
  for (const auto& c : cases) {
    Log().clear();
    // The handlers for WM_SIZE and the clicks return nothing, and the cases expect 0 for them;
    // messages that fall through return OwnProc's 99.
    EXPECT_EQ(SendMessageW(hwnd_, c.msg, c.wParam, c.lParam), c.result) << c.reached;
    EXPECT_EQ(Log(), std::vector<std::string>{c.reached});
  }
  // The scrolling control comes as an object for its window.
  SendMessageW(hwnd_, WM_HSCROLL, MAKEWPARAM(5, 1), reinterpret_cast<LPARAM>(child_));
  // child_ has no object of its own, yet the handler receives one whose m_hWnd is child_; the
  // earlier case, with lParam 0, gave NULL.
  EXPECT_EQ(wnd.scrolled, child_);
}

TEST_F(MessageMap, UnsubclassingGivesTheWindowItsProcedureBack) {
  {
    CBaseWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(hwnd_));
    // The refused second object must leave wnd's subclass in place, and the next send proves it by
    // still returning 10.
    EXPECT_FALSE(CBaseWnd().SubclassWindow(hwnd_)) << "one object per window";
    EXPECT_EQ(SendMessageW(hwnd_, WM_APP + 1, 0, 0), 10);
    // Once unsubclassed, the handle is returned and m_hWnd is cleared, so WM_APP + 1 reaches
    // OwnProc again and yields 99.
    EXPECT_EQ(wnd.UnsubclassWindow(), hwnd_);
    EXPECT_EQ(wnd.m_hWnd, nullptr);
    EXPECT_EQ(SendMessageW(hwnd_, WM_APP + 1, 0, 0), 99);
    // The window is subclassed again so that the object's destructor runs while it is still tied
    // to the window.
    ASSERT_TRUE(wnd.SubclassWindow(hwnd_));
  }
  // An object that ends before its window leaves the window working.
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), nullptr);
  EXPECT_EQ(SendMessageW(hwnd_, WM_APP + 1, 0, 0), 99);
}

// After DestroyWindow, the object's handle and both lookups are cleared; FromHandle gives nullptr
// because the handle no longer names a window.
TEST_F(MessageMap, DestroyingTheWindowUntiesItsObject) {
  CBaseWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(hwnd_));
  ASSERT_TRUE(DestroyWindow(hwnd_));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), nullptr);
  EXPECT_EQ(CWnd::FromHandle(hwnd_), nullptr);
}

// With no permanent object, FromHandle returns a temporary CWnd, the same one on each lookup, and
// nullptr for NULL or for a value that names no window.
TEST_F(MessageMap, WindowsWithoutObjectGetTemporaryOnes) {
  CWnd* t = CWnd::FromHandle(hwnd_);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->m_hWnd, hwnd_);
  EXPECT_EQ(CWnd::FromHandle(hwnd_), t) << "the same one while the window lives";
  EXPECT_EQ(CWnd::FromHandlePermanent(hwnd_), nullptr);
  CString text;
  t->GetWindowText(text);
  EXPECT_EQ(std::u16string(text), u"plain");
  EXPECT_EQ(CWnd::FromHandle(NULL), nullptr);
  EXPECT_EQ(CWnd::FromHandle(reinterpret_cast<HWND>(0x1234)), nullptr);
}

// A window made by its object: the framework's procedure ties the first message to it.
TEST_F(MessageMap, CreateExRoutesFromTheFirstMessage) {
  // This class's procedure is AfxWndProc, so the framework sees WM_CREATE and the messages before
  // it and ties them to wnd during CreateEx.
  WNDCLASSW wc{};
  wc.lpfnWndProc = AfxWndProc;
  wc.lpszClassName = u"FrameworkWindow";
  ASSERT_TRUE(RegisterClassW(&wc));
  CDerivedWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, u"FrameworkWindow", u"made", WS_POPUP, 0, 0, 50, 60, NULL, NULL));
  EXPECT_TRUE(IsWindow(wnd.m_hWnd));
  // A result of 11 is CDerivedWnd::OnPing's, so routing went through the derived map.
  EXPECT_EQ(wnd.SendMessage(WM_APP + 1), 11);
  // A window of another class is subclassed once made.
  HWND made;
  {
    CBaseWnd plain;
    // PlainWindow runs OwnProc, so CreateEx subclasses the made window: its map answers WM_APP + 2
    // with 20, while WM_APP + 5, which no map has, still gets OwnProc's 99.
    ASSERT_TRUE(plain.CreateEx(0, u"PlainWindow", u"made too", WS_POPUP, 0, 0, 5, 5, NULL, NULL));
    EXPECT_EQ(plain.SendMessage(WM_APP + 2), 20);
    EXPECT_EQ(plain.SendMessage(WM_APP + 5), 99);
    made = plain.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(made)) << "the object's end takes the window it made";
  // CreateEx fails for a class that was never registered.
  EXPECT_FALSE(CBaseWnd().CreateEx(0, u"NoSuchClass", u"", WS_POPUP, 0, 0, 1, 1, NULL, NULL));
}

// A handler's exception ends its message, not the program: the framework's window
// procedure tells the user what the exception says, releases it and carries on.
class CThrowingWnd : public CWnd {
 public:
  // Counts the calls to WM_APP + 14 and returns the new count, so each case's first send after a
  // throw expects 1.
  int handled = 0;
  // When set, OnCreate throws, and CreateEx then returns FALSE.
  BOOL failCreate = FALSE;

 protected:
  afx_msg LRESULT OnFileFault(WPARAM, LPARAM) {
    // ThrowOsError throws a CFileException carrying the OS error; the expected box ends with that
    // error's number.
    CFileException::ThrowOsError(ERROR_INVALID_HANDLE);
  }
  afx_msg LRESULT OnDiskFull(WPARAM, LPARAM) { throw new CFileException(CFileException::diskFull); }
  // The cases expect no box at all for a CUserException.
  afx_msg LRESULT OnToldAlready(WPARAM, LPARAM) { throw new CUserException; }
  // A bare CException carries no text of its own, so the box shows the generic sentence.
  afx_msg LRESULT OnWordless(WPARAM, LPARAM) { throw new CException; }
  afx_msg LRESULT OnFine(WPARAM, LPARAM) { return ++handled; }
  afx_msg void OnClicked() { CFileException::ThrowOsError(ERROR_ACCESS_DENIED); }
  // Mapped with ON_MESSAGE, so it gets the raw WM_CREATE; a throw here is expected to stop the
  // window being made.
  afx_msg LRESULT OnCreate(WPARAM, LPARAM) {
    if (failCreate) throw new CFileException(CFileException::fileNotFound, ERROR_FILE_NOT_FOUND);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowingWnd, CWnd)
  ON_MESSAGE(WM_APP + 10, &CThrowingWnd::OnFileFault)
  ON_MESSAGE(WM_APP + 11, &CThrowingWnd::OnDiskFull)
  ON_MESSAGE(WM_APP + 12, &CThrowingWnd::OnToldAlready)
  ON_MESSAGE(WM_APP + 13, &CThrowingWnd::OnWordless)
  ON_MESSAGE(WM_APP + 14, &CThrowingWnd::OnFine)
  ON_BN_CLICKED(7, &CThrowingWnd::OnClicked)
  ON_MESSAGE(WM_CREATE, &CThrowingWnd::OnCreate)
END_MESSAGE_MAP()

TEST_F(MessageMap, AHandlersExceptionIsReportedReleasedAndTheWindowGoesOn) {
  struct Case {
    UINT msg;
    WPARAM wParam;
    const char* box;  // what the user is shown; null: nothing
  } const cases[] = {
      {WM_APP + 10, 0, "[MessageBox] mfc_tests: The file is not open or not valid. (error 6)\n"},
      {WM_APP + 11, 0, "[MessageBox] mfc_tests: The storage is full.\n"},
      {WM_COMMAND, MAKEWPARAM(7, BN_CLICKED), "[MessageBox] mfc_tests: Access to the file was denied. (error 5)\n"},
      {WM_APP + 12, 0, nullptr},  // the handler has told the user already
      {WM_APP + 13, 0, "[MessageBox] mfc_tests: The program could not carry out the last action.\n"},
  };
  // Each case reopens the board with the same script and registers the class again without
  // checking the result, then makes a fresh window.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box ? c.box : "no box");
    OpenBoard("wait 5\nok\n");
    WNDCLASSW wc{};
    wc.lpfnWndProc = OwnProc;
    wc.lpszClassName = u"PlainWindow";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, u"PlainWindow", u"throws", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
    CThrowingWnd wnd;
    ASSERT_TRUE(wnd.SubclassWindow(h));
    testing::internal::CaptureStderr();
    // After the exception the message's result is 0, and the box text is captured from stderr.
    EXPECT_EQ(SendMessageW(h, c.msg, c.wParam, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.box ? c.box : "");
    // The window works on.
    EXPECT_EQ(SendMessageW(h, WM_APP + 14, 0, 0), 1);
    DestroyWindow(h);
  }
  // A window whose creation handler throws is not made.
  OpenBoard("wait 5\nok\n");
  WNDCLASSW wc{};
  wc.lpfnWndProc = AfxWndProc;
  wc.lpszClassName = u"ThrowingWindow";
  ASSERT_TRUE(RegisterClassW(&wc));
  CThrowingWnd wnd;
  wnd.failCreate = TRUE;
  testing::internal::CaptureStderr();
  // The throw from OnCreate makes CreateEx return FALSE, a box names the file error, and m_hWnd
  // stays null.
  EXPECT_FALSE(wnd.CreateEx(0, u"ThrowingWindow", u"", WS_POPUP, 0, 0, 5, 5, NULL, NULL));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[MessageBox] mfc_tests: The file was not found. (error 2)\n");
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

}  // namespace
