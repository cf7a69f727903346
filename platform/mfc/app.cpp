// The application object and the framework's start-up: AfxWinMain runs InitInstance on
// the object that static initialisation built, and the one-copy rule of programs built
// for the Windows Mobile shell.
#include <afxwin.h>

#include <cstring>
#include <string>

#include "kernel/entry.h"
#include "mfc/framework.h"

namespace mfc {

CWinApp*& App() {
  static CWinApp* app = nullptr;  // set during static initialisation: no allocation needed
  return app;
}

}  // namespace mfc

namespace {

// The framework's hidden window of a one-copy program, named after the application: a
// second start finds it, and when it is activated it brings the main window forward.
const WCHAR kAppWindowClass[] = u"AfxAppWindow";

LPTSTR Copy(LPCTSTR text) {
  if (!text) return NULL;
  size_t n = std::char_traits<char16_t>::length(text);
  auto* copy = new TCHAR[n + 1];
  std::memcpy(copy, text, (n + 1) * sizeof(TCHAR));
  return copy;
}

void Release(LPCTSTR& text) {
  delete[] text;
  text = NULL;
}

// The executable's name without its folder and extension.
std::u16string ExeName() {
  WCHAR path[MAX_PATH] = {};
  DWORD n = ::GetModuleFileNameW(NULL, path, MAX_PATH);
  std::u16string name(path, n < MAX_PATH ? n : 0);
  size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos && dot > 0) name.resize(dot);
  return name;
}

LRESULT CALLBACK AppWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_ACTIVATE) {
    if (LOWORD(wParam) != WA_INACTIVE) {
      CWnd* main = AfxGetMainWnd();
      if (main && main->m_hWnd)
        ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(main->m_hWnd) | 1));
    }
    return 0;  // the hidden window never takes the focus
  }
  return ::DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The running copy's window, brought forward; null when this is the only copy.
bool BringOtherCopyForward(LPCTSTR appName) {
  HWND other = ::FindWindowW(kAppWindowClass, appName);
  if (!other) return false;
  ::SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(other) | 1));
  return true;
}

HWND CreateAppWindow(HINSTANCE instance, LPCTSTR appName) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = AppWindowProc;
  wc.hInstance = instance;
  wc.lpszClassName = kAppWindowClass;
  ::RegisterClassW(&wc);  // already registered by an earlier session of this process: fine
  return ::CreateWindowExW(0, kAppWindowClass, appName, WS_POPUP, 0, 0, 0, 0, NULL, NULL, instance, NULL);
}

}  // namespace

LPCTSTR mfc::AppName() {
  CWinApp* app = App();
  if (app && app->m_pszAppName) return app->m_pszAppName;
  static auto& name = *new std::u16string;
  name = ExeName();
  return name.c_str();
}

// ---------------------------------------------------------------------------------------

CWinThread::CWinThread() : m_pMainWnd(NULL), m_msgCur{} {}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::Run() {
  // With no main window there is nothing whose end would end the loop.
  if (!m_pMainWnd) ::PostQuitMessage(0);
  for (;;) {
    BOOL got = ::GetMessageW(&m_msgCur, NULL, 0, 0);
    if (got == 0 || got == -1) break;
    ::TranslateMessage(&m_msgCur);
    ::DispatchMessageW(&m_msgCur);
  }
  return ExitInstance();
}

int CWinThread::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName, BOOL bOneCopy)
    : m_pszAppName(Copy(lpszAppName)),
      m_pszExeName(NULL),
      m_pszRegistryKey(NULL),
      m_pszProfileName(NULL),
      m_hInstance(NULL),
      m_lpCmdLine(NULL),
      m_nCmdShow(SW_SHOWNORMAL),
      m_bOneCopy(bOneCopy) {
  mfc::App() = this;
}

CWinApp::~CWinApp() {
  // Runs from the exit list, after the board session has closed: memory only.
  Release(m_pszAppName);
  Release(m_pszExeName);
  Release(m_pszRegistryKey);
  Release(m_pszProfileName);
  if (mfc::App() == this) mfc::App() = nullptr;
}

BOOL CWinApp::InitInstance() { return FALSE; }

int CWinApp::ExitInstance() { return CWinThread::ExitInstance(); }

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
  Release(m_pszRegistryKey);
  Release(m_pszProfileName);
  m_pszRegistryKey = Copy(lpszRegistryKey);
  m_pszProfileName = Copy(m_pszAppName);
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const {
  return ::LoadIconW(AfxGetResourceHandle(), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const {
  return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(nIDResource));
}

CWinApp* AFXAPI AfxGetApp() { return mfc::App(); }

CWnd* AFXAPI AfxGetMainWnd() {
  CWinApp* app = mfc::App();
  return app ? app->m_pMainWnd : NULL;
}

HINSTANCE AFXAPI AfxGetInstanceHandle() {
  CWinApp* app = mfc::App();
  return app && app->m_hInstance ? app->m_hInstance : kernel::ProgramInstance();
}

HINSTANCE AFXAPI AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

BOOL AFXAPI AfxIsDRAEnabled() { return TRUE; }

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE, LPTSTR lpCmdLine, int nCmdShow) {
  CWinApp* app = mfc::App();
  if (!app) return -1;  // a program of the framework without its application object
  app->m_hInstance = hInstance;
  app->m_lpCmdLine = lpCmdLine;
  app->m_nCmdShow = nCmdShow;
  std::u16string exe = ExeName();
  Release(app->m_pszExeName);
  app->m_pszExeName = Copy(exe.c_str());
  if (!app->m_pszAppName) app->m_pszAppName = Copy(exe.c_str());

  HWND appWindow = NULL;
  if (app->m_bOneCopy) {
    if (BringOtherCopyForward(app->m_pszAppName)) return 0;
    appWindow = CreateAppWindow(hInstance, app->m_pszAppName);
  }

  int code;
  if (!app->InitInstance()) {
    // No message loop: a main window that is still there goes now.
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd) app->m_pMainWnd->DestroyWindow();
    code = app->ExitInstance();
  } else {
    code = app->Run();
  }
  if (appWindow) ::DestroyWindow(appWindow);
  return code;
}
