// A minimal program for the board's own end-to-end tests: a window whose procedure
// prints what reaches it, and a message loop. "-ignoreclose" keeps the window open
// when the board asks it to close, so the run must be ended by the board.
#include <windows.h>

#include <stdio.h>
#include <string.h>

static BOOL g_ignoreClose;

static LRESULT CALLBACK ProbeWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_KEYDOWN:
        printf("key %u at %u\n", (unsigned)wParam, (unsigned)GetTickCount());
        return 0;
    case WM_CLOSE:
        printf("close at %u\n", (unsigned)GetTickCount());
        if (g_ignoreClose) {
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
    WNDCLASS wc;
    MSG msg;
    HWND hWnd;

    (void)hPrevInstance;
    (void)nShowCmd;
    g_ignoreClose = wcscmp(lpCmdLine, TEXT("-ignoreclose")) == 0;
    memset(&wc, 0, sizeof(wc));
    wc.lpfnWndProc = ProbeWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = TEXT("Probe");
    RegisterClassW(&wc);
    hWnd = CreateWindowExW(0, TEXT("Probe"), TEXT("Probe"), WS_VISIBLE, 0, 0, 100, 100, NULL, NULL, hInstance, NULL);
    SetActiveWindow(hWnd);
    while (GetMessageW(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    printf("done at %u\n", (unsigned)GetTickCount());
    return 0;
}
