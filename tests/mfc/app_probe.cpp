// An application of the class library, to watch the framework start it and end it. It
// prints each step. With no argument InitInstance returns FALSE at once; with "run" it
// shows a main window and runs the message loop, printing "ready" and then each time the
// window is brought to the front, which also ends it.
#include <afxwin.h>
#include <aygshell.h>

#include <stdio.h>

static void Print(const char* text, LPCTSTR wide = NULL)
{
    printf("%s", text);
    if (wide) {
        for (; *wide; wide++) putchar(*wide < 0x80 ? (char)*wide : '?');
    }
    printf("\n");
    fflush(stdout);
}

class CProbeWnd : public CWnd
{
public:
    BOOL m_bReady = FALSE;

protected:
    afx_msg LRESULT OnActivate(WPARAM wParam, LPARAM lParam)
    {
        if (m_bReady && LOWORD(wParam) != WA_INACTIVE) {
            Print("main window brought forward");
            DestroyWindow();
        }
        return DefWindowProc(WM_ACTIVATE, wParam, lParam);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_MESSAGE(WM_ACTIVATE, &CProbeWnd::OnActivate)
END_MESSAGE_MAP()

class CProbeApp : public CWinApp
{
public:
    CProbeApp()
    {
        Print(AfxGetApp() == this ? "constructed, AfxGetApp is the object" : "constructed, AfxGetApp is not the object");
    }
    ~CProbeApp() override
    {
        Print(AfxGetApp() == this ? "destroyed" : "destroyed, no longer the application");
    }

    BOOL InitInstance() override
    {
        Print("InitInstance, name ", m_pszAppName);
        Print("executable ", m_pszExeName);
        Print("command line ", m_lpCmdLine);
        Print(m_hInstance == GetModuleHandleW(NULL) && AfxGetResourceHandle() == m_hInstance &&
                      AfxGetInstanceHandle() == m_hInstance
                  ? "instance is the module"
                  : "instance is not the module");
        Print(SHInitExtraControls() ? "shell controls ready" : "shell controls failed");
        SetRegistryKey(TEXT("Local AppWizard-Generated Applications"));
        Print("registry key ", m_pszRegistryKey);
        Print("profile ", m_pszProfileName);
        if (m_lpCmdLine && m_lpCmdLine[0] == 'r') {
            WNDCLASS wc = {};
            wc.lpfnWndProc = AfxWndProc;
            wc.hInstance = m_hInstance;
            wc.lpszClassName = TEXT("ProbeMain");
            RegisterClassW(&wc);
            m_wnd.CreateEx(0, TEXT("ProbeMain"), TEXT("Probe"), WS_VISIBLE, 0, 0, 200, 100, NULL, NULL);
            m_pMainWnd = &m_wnd;
            m_wnd.m_bReady = TRUE;
            Print("ready");
            return TRUE;
        }
        return FALSE;
    }

    int ExitInstance() override
    {
        Print(m_pMainWnd ? "ExitInstance, main window left" : "ExitInstance");
        return CWinApp::ExitInstance() + 7;
    }

private:
    CProbeWnd m_wnd;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CProbeApp, CWinApp)
END_MESSAGE_MAP()

CProbeApp theApp;
