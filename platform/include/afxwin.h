// The class library's windows: command targets with message maps, CWnd over a window
// handle, the application object and its start-up, dialogs and their data exchange.
#pragma once

#include <windows.h>

#include "afx.h"
#include "afxres.h"
#include "DeviceResolutionAware.h"

class CCmdTarget;
class CWnd;
class CScrollBar;
class CDataExchange;

// ---------------------------------------------------------------------------------------
// Message maps. Each entry names a message (for WM_COMMAND also the notification code and
// a range of control ids) and a thunk that calls the handler with the message's
// arguments unpacked, so every handler's signature is checked where its map is written.
// A class's map chains to its base's; the most derived entry for a message wins.

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  UINT nCode;
  UINT nID;
  UINT nLastID;
  LRESULT (*pfnCall)(CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam);  // null ends the map
};

struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

#define DECLARE_MESSAGE_MAP()                     \
 protected:                                       \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  virtual const AFX_MSGMAP* GetMessageMap() const;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                         \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }   \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                             \
    using ThisClass [[maybe_unused]] = theClass;                                       \
    using TheBaseClass = baseClass;                                                    \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                          \
  {0, 0, 0, 0, nullptr}                                                            \
  }                                                                                \
  ;                                                                                \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                              \
  }

// WM_COMMAND from a control or a menu: the handler takes nothing.
#define ON_CONTROL_RANGE_THUNK(code, id, lastId, memberFxn)                           \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(lastId),                              \
   [](CCmdTarget* pTarget, WPARAM, LPARAM) -> LRESULT {                               \
     (static_cast<ThisClass*>(pTarget)->*(memberFxn))();                               \
     return 0;                                                                        \
   }},
#define ON_COMMAND(id, memberFxn) ON_CONTROL_RANGE_THUNK(0, id, id, memberFxn)
#define ON_CONTROL(wNotifyCode, id, memberFxn) ON_CONTROL_RANGE_THUNK(wNotifyCode, id, id, memberFxn)
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)

// Any message: LRESULT handler(WPARAM, LPARAM), its result the message's.
#define ON_MESSAGE(message, memberFxn)                                                   \
  {(UINT)(message), 0, 0, 0, [](CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) -> LRESULT { \
     return (static_cast<ThisClass*>(pTarget)->*(memberFxn))(wParam, lParam);            \
   }},

// WM_SIZE: void OnSize(UINT nType, int cx, int cy).
#define ON_WM_SIZE()                                                                      \
  {WM_SIZE, 0, 0, 0, [](CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) -> LRESULT {   \
     static_cast<ThisClass*>(pTarget)->OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); \
     return 0;                                                                            \
   }},

// WM_HSCROLL: void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar); the bar is
// the control that scrolled (a trackbar), or null for the window's own bar.
#define ON_WM_HSCROLL()                                                                    \
  {WM_HSCROLL, 0, 0, 0, [](CCmdTarget* pTarget, WPARAM wParam, LPARAM lParam) -> LRESULT { \
     static_cast<ThisClass*>(pTarget)->OnHScroll(LOWORD(wParam), HIWORD(wParam),           \
                                                 AfxScrollBarFromHandle(reinterpret_cast<HWND>(lParam))); \
     return 0;                                                                             \
   }},

// ---------------------------------------------------------------------------------------

class CCmdTarget : public CObject {
 public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // The first entry of this object's map chain for a message (and, for WM_COMMAND, its
  // code and id); null when none.
  const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const;

  DECLARE_MESSAGE_MAP()
};

class CWnd : public CCmdTarget {
 public:
  CWnd();
  // Detaches from the window; a window the object made itself is destroyed.
  ~CWnd() override;

  HWND m_hWnd;
  HWND GetSafeHwnd() const { return m_hWnd; }
  operator HWND() const { return m_hWnd; }

  // The object attached to a window: its permanent one, else a temporary one that lives
  // as long as the window does. Null for no window.
  static CWnd* PASCAL FromHandle(HWND hWnd);
  // Only the permanent one; null when none.
  static CWnd* PASCAL FromHandlePermanent(HWND hWnd);

  // Ties the object to a window (no messages are routed to it); Detach unties it.
  BOOL Attach(HWND hWndNew);
  HWND Detach();
  // Routes the window's messages through this object's map; the window's own procedure
  // handles what the map does not.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  HWND UnsubclassWindow();

  virtual BOOL CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                        int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = NULL);
  virtual BOOL DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SetWindowText(LPCTSTR lpszString);
  int GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void GetWindowRect(LPRECT lpRect) const;
  void GetClientRect(LPRECT lpRect) const;
  void Invalidate(BOOL bErase = TRUE);
  void UpdateWindow();
  CWnd* SetFocus();
  static CWnd* PASCAL GetFocus();
  CWnd* GetParent() const;
  int GetDlgCtrlID() const;
  CWnd* GetDlgItem(int nID) const;
  void SetDlgItemText(int nID, LPCTSTR lpszString);
  HICON SetIcon(HICON hIcon, BOOL bBigIcon);
  HICON GetIcon(BOOL bBigIcon) const;
  void SetForegroundWindow();
  // With no caption, the application's name.
  int MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption = NULL, UINT nType = MB_OK);

  // Moves data between the controls and the members, field by field: FALSE when a field
  // does not parse (the members before it are read, it and those after it are not); the
  // user has then been told and the field has the focus.
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

 protected:
  // What the map does not handle: the window's own procedure, or the default one.
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // TRUE when the map handled the message, with its result in *pResult.
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual void DoDataExchange(CDataExchange* pDX);
  // After the window is gone: the object no longer stands for it.
  virtual void PostNcDestroy();

  WNDPROC m_pfnSuper;    // the window's own procedure while subclassed
  BOOL m_bMadeWindow;    // CreateEx made the window: the object's end destroys it

  friend LRESULT CALLBACK AfxWndProc(HWND, UINT, WPARAM, LPARAM);
  friend BOOL CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  friend class CDataExchange;
  DECLARE_MESSAGE_MAP()
};

// The procedure of windows whose messages the framework routes through their objects' maps.
LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam);

class CScrollBar : public CWnd {};
// The scroll bar object for a WM_HSCROLL/WM_VSCROLL source: a temporary that lives as long
// as the control does. Null for null.
CScrollBar* AFXAPI AfxScrollBarFromHandle(HWND hWnd);

// ---------------------------------------------------------------------------------------
// The application.

class CWinThread : public CCmdTarget {
 public:
  CWinThread();
  // The window whose end ends the application's message loop.
  CWnd* m_pMainWnd;

  virtual BOOL InitInstance();
  // The message loop, until WM_QUIT; its result is ExitInstance's.
  virtual int Run();
  // The exit code: the quit message's, or 0 when no loop ran.
  virtual int ExitInstance();

 protected:
  MSG m_msgCur;  // the last message the loop took
};

// Programs built for the Windows Mobile shell run as one copy.
#if defined(WIN32_PLATFORM_PSPC) || defined(WIN32_PLATFORM_WFSP)
#define AFX_ONE_COPY TRUE
#else
#define AFX_ONE_COPY FALSE
#endif

class CWinApp : public CWinThread {
 public:
  // With no name, the application takes the executable's name.
  explicit CWinApp(LPCTSTR lpszAppName = NULL) : CWinApp(lpszAppName, AFX_ONE_COPY) {}
  ~CWinApp() override;

  LPCTSTR m_pszAppName;
  LPCTSTR m_pszExeName;      // the executable's name without folder and extension
  LPCTSTR m_pszRegistryKey;  // set by SetRegistryKey; null until then
  LPCTSTR m_pszProfileName;
  HINSTANCE m_hInstance;
  LPTSTR m_lpCmdLine;
  int m_nCmdShow;

  // Names the key under HKEY_CURRENT_USER\Software for profile settings; writes nothing.
  void SetRegistryKey(LPCTSTR lpszRegistryKey);
  HICON LoadIcon(LPCTSTR lpszResourceName) const;
  HICON LoadIcon(UINT nIDResource) const;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Whether a second start of the program brings the running copy forward and ends.
  BOOL m_bOneCopy;

 protected:
  CWinApp(LPCTSTR lpszAppName, BOOL bOneCopy);

  DECLARE_MESSAGE_MAP()
};

// The application object (null before it is built and after it is destroyed).
CWinApp* AFXAPI AfxGetApp();
CWnd* AFXAPI AfxGetMainWnd();
// The framework's start-up around the application object; the library's WinMain calls it.
int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow);
// A message box over the active window, captioned with the application's name.
int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Whether dialogs lay themselves out again for the screen's orientation (Windows Mobile).
BOOL AFXAPI AfxIsDRAEnabled();

// ---------------------------------------------------------------------------------------
// Dialogs.

class CDialog : public CWnd {
 public:
  CDialog();
  explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = NULL);
  explicit CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd = NULL);

  // Runs the dialog until it ends: the EndDialog result, or -1 when it cannot be shown.
  virtual INT_PTR DoModal();
  void EndDialog(int nResult);

  virtual BOOL OnInitDialog();
  // IDOK: reads every field back and ends the dialog only when they all parse.
  virtual void OnOK();
  // IDCANCEL: ends the dialog.
  virtual void OnCancel();

 protected:
  LPCTSTR m_lpszTemplateName;
  CWnd* m_pParentWnd;

  friend BOOL CALLBACK AfxDlgProc(HWND, UINT, WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------------------
// Data exchange between a dialog's controls and its members.

class CDataExchange {
 public:
  CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

  BOOL m_bSaveAndValidate;  // TRUE: controls to members
  CWnd* m_pDlgWnd;

  // The control with that id, remembered as the one to focus if its field fails.
  HWND PrepareCtrl(int nIDC);
  HWND PrepareEditCtrl(int nIDC);
  // Focuses the last prepared control (an edit's text selected) and stops the exchange.
  [[noreturn]] void Fail();

 private:
  HWND m_hWndLastControl;
  BOOL m_bEditLastControl;
};

// Text fields: "%d" for int, "%lu" for DWORD, "%.*g" (6 digits) for float, the text itself
// for CString. A field that does not parse tells the user, focuses the field and fails.
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, DWORD& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void AFXAPI DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
// Binds the control object to the dialog's control with that id, once.
void AFXAPI DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
