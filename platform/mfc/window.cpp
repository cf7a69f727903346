// CWnd: the handle map, subclassing, the framework's window procedure and the calls a
// window object makes on its handle.
#include <afxwin.h>

#include "mfc/framework.h"
#include "user/api.h"

namespace mfc {

FrameworkState& Framework() {
  static auto& s = *new FrameworkState;
  return s;
}

void StartSession() {
  auto& s = Framework();
  // Objects still tied to a window of the last session let go of it.
  for (auto& [hwnd, wnd] : s.permanent) {
    wnd->m_hWnd = NULL;
  }
  s.permanent.clear();
  s.temporary.clear();
  s.creating = nullptr;
}

void DropDeadTemporaries() {
  auto& t = Framework().temporary;
  for (auto it = t.begin(); it != t.end();) {
    if (user::Exists(it->first)) {
      ++it;
    } else {
      it->second->m_hWnd = NULL;
      it = t.erase(it);
    }
  }
}

}  // namespace mfc

using mfc::Framework;

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL), m_bMadeWindow(FALSE) {}

CWnd::~CWnd() {
  if (m_hWnd) {
    // The window outlives its object: it gets its own procedure back, and one the object
    // made is destroyed with it.
    HWND hwnd = m_hWnd;
    BOOL made = m_bMadeWindow;
    if (m_pfnSuper) UnsubclassWindow();
    else Detach();
    if (made && user::Exists(hwnd)) ::DestroyWindow(hwnd);
  }
  if (CWinApp* app = mfc::App(); app && app->m_pMainWnd == this) app->m_pMainWnd = NULL;
  if (Framework().creating == this) Framework().creating = nullptr;
}

CWnd* PASCAL CWnd::FromHandlePermanent(HWND hWnd) {
  auto& s = Framework();
  auto it = s.permanent.find(hWnd);
  return it == s.permanent.end() ? NULL : it->second;
}

CWnd* PASCAL CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return NULL;
  if (CWnd* w = FromHandlePermanent(hWnd)) return w;
  auto& s = Framework();
  auto it = s.temporary.find(hWnd);
  if (it != s.temporary.end()) return it->second.get();
  if (!user::Exists(hWnd)) return NULL;
  mfc::DropDeadTemporaries();
  auto w = std::make_unique<CWnd>();
  w->m_hWnd = hWnd;
  CWnd* p = w.get();
  s.temporary[hWnd] = std::move(w);
  return p;
}

CScrollBar* AFXAPI AfxScrollBarFromHandle(HWND hWnd) {
  if (!hWnd || !user::Exists(hWnd)) return NULL;
  // Kept apart from CWnd temporaries, so that the object really is a scroll bar.
  static auto& bars = *new std::map<HWND, std::unique_ptr<CScrollBar>>;
  for (auto it = bars.begin(); it != bars.end();) {
    if (user::Exists(it->first)) ++it;
    else it = bars.erase(it);
  }
  auto& bar = bars[hWnd];
  if (!bar) {
    bar = std::make_unique<CScrollBar>();
    bar->m_hWnd = hWnd;
  }
  return bar.get();
}

BOOL CWnd::Attach(HWND hWndNew) {
  if (m_hWnd || !hWndNew || FromHandlePermanent(hWndNew)) return FALSE;
  m_hWnd = hWndNew;
  Framework().permanent[hWndNew] = this;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto& p = Framework().permanent;
    auto it = p.find(h);
    if (it != p.end() && it->second == this) p.erase(it);
  }
  m_hWnd = NULL;
  m_bMadeWindow = FALSE;
  return h;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  if (!Attach(hWnd)) return FALSE;
  LONG token = user::ProcToken(AfxWndProc);
  LONG old = token ? ::SetWindowLongW(hWnd, GWL_WNDPROC, token) : 0;
  WNDPROC super = user::ProcFromToken(old);
  if (!super) {
    Detach();
    return FALSE;
  }
  // Subclassing twice must not make the procedure call itself.
  m_pfnSuper = super == AfxWndProc ? NULL : super;
  return TRUE;
}

HWND CWnd::UnsubclassWindow() {
  if (m_hWnd && m_pfnSuper) {
    LONG token = user::ProcToken(m_pfnSuper);
    if (token) ::SetWindowLongW(m_hWnd, GWL_WNDPROC, token);
  }
  m_pfnSuper = NULL;
  return Detach();
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  auto& s = Framework();
  CWnd* outer = s.creating;
  s.creating = this;
  HWND h = ::CreateWindowExW(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent,
                             nIDorHMenu, NULL, lpParam);
  if (s.creating == this) s.creating = outer;
  if (!h) {
    if (m_hWnd) Detach();
    return FALSE;
  }
  // A window of a class whose procedure is not the framework's is subclassed once made.
  if (!m_hWnd && !SubclassWindow(h)) {
    ::DestroyWindow(h);
    return FALSE;
  }
  m_bMadeWindow = TRUE;
  return TRUE;
}

BOOL CWnd::DestroyWindow() {
  if (!m_hWnd) return FALSE;
  HWND h = m_hWnd;
  BOOL ok = ::DestroyWindow(h);
  if (m_hWnd == h && !user::Exists(h)) Detach();
  return ok;
}

namespace {

LRESULT ProcessHandlerException(HWND hWnd, UINT nMsg, CException* e) {
  if (!dynamic_cast<CUserException*>(e)) e->ReportError(MB_OK | MB_ICONEXCLAMATION);
  e->Delete();
  if (nMsg == WM_PAINT) ::ValidateRect(hWnd, NULL);  // no endless repaint of what failed
  return nMsg == WM_CREATE ? -1 : 0;                 // a window whose creation failed is not made
}

}  // namespace

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT nMsg, WPARAM wParam, LPARAM lParam) {
  CWnd* w = CWnd::FromHandlePermanent(hWnd);
  if (!w) {
    auto& s = Framework();
    if (!s.creating || s.creating->m_hWnd) return ::DefWindowProcW(hWnd, nMsg, wParam, lParam);
    // The first message of the window being created ties it to its object.
    w = s.creating;
    s.creating = nullptr;
    w->Attach(hWnd);
  }
  LRESULT result = 0;
  try {
    result = w->WindowProc(nMsg, wParam, lParam);
  } catch (CException* e) {
    // A handler's failure ends that message, not the program: the user is told (unless
    // the handler has told them already), the exception goes, and the loop carries on.
    result = ProcessHandlerException(hWnd, nMsg, e);
  }
  if (nMsg == WM_DESTROY && w->m_hWnd == hWnd && CWnd::FromHandlePermanent(hWnd) == w) {
    // The window is going: it keeps its own procedure for what is left of its end, and
    // the object no longer stands for it.
    w->UnsubclassWindow();
    if (CWinApp* app = mfc::App(); app && app->m_pMainWnd == w) {
      // The main window's end ends the application's message loop.
      app->m_pMainWnd = NULL;
      ::PostQuitMessage(0);
    }
    w->PostNcDestroy();
  }
  return result;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    *pResult = 0;
    return TRUE;
  }
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message, 0, 0);
  if (!e) return FALSE;
  *pResult = e->pfnCall(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, HIWORD(wParam), LOWORD(wParam));
  if (!e) return FALSE;
  e->pfnCall(this, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (m_pfnSuper) return m_pfnSuper(m_hWnd, message, wParam, lParam);
  return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

void CWnd::DoDataExchange(CDataExchange*) {}

void CWnd::PostNcDestroy() {}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

void CWnd::SetWindowText(LPCTSTR lpszString) { ::SetWindowTextW(m_hWnd, lpszString); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
  return ::GetWindowTextW(m_hWnd, lpszStringBuf, nMaxCount);
}

int CWnd::GetWindowTextLength() const {
  return static_cast<int>(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0));
}

void CWnd::GetWindowText(CString& rString) const {
  int n = GetWindowTextLength();
  if (n < 0) n = 0;
  int got = ::GetWindowTextW(m_hWnd, rString.GetBuffer(n), n + 1);
  rString.ReleaseBuffer(got < 0 ? 0 : got);
}

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }

BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }

BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }

BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
  ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::GetWindowRect(LPRECT lpRect) const { ::GetWindowRect(m_hWnd, lpRect); }

void CWnd::GetClientRect(LPRECT lpRect) const { ::GetClientRect(m_hWnd, lpRect); }

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, NULL, bErase); }

void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }

CWnd* PASCAL CWnd::GetFocus() { return FromHandle(::GetFocus()); }

CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }

int CWnd::GetDlgCtrlID() const { return static_cast<int>(::GetWindowLongW(m_hWnd, GWL_ID)); }

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
  return reinterpret_cast<HICON>(
      ::SendMessageW(m_hWnd, WM_SETICON, bBigIcon ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(hIcon)));
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
  return reinterpret_cast<HICON>(::SendMessageW(m_hWnd, WM_GETICON, bBigIcon ? ICON_BIG : ICON_SMALL, 0));
}

void CWnd::SetForegroundWindow() { ::SetForegroundWindow(m_hWnd); }

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType) {
  if (!lpszCaption) lpszCaption = mfc::AppName();
  return ::MessageBoxW(m_hWnd, lpszText, lpszCaption, nType);
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  LPCTSTR caption = mfc::AppName();
  // Over the window the user is working in: the main window, or whatever is active.
  HWND owner = ::GetActiveWindow();
  if (!owner) {
    CWnd* main = AfxGetMainWnd();
    owner = main ? main->m_hWnd : NULL;
  }
  return ::MessageBoxW(owner, lpszText, caption, nType);
}

int CException::ReportError(UINT nType, UINT nMessageID) const {
  TCHAR text[512];
  if (!GetErrorMessage(text, sizeof text / sizeof text[0]) || !text[0]) {
    CString fallback;
    if (!nMessageID || !fallback.LoadString(nMessageID)) fallback = _T("The program could not carry out the last action.");
    return AfxMessageBox(fallback, nType);
  }
  return AfxMessageBox(text, nType);
}
