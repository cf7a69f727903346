// Two programs on one board. "-first" shows a main window (handle 0x10010, with a child
// 0x10014) with an owned dialog-like window and an unrelated window above them, prints "ready" and reports every
// activation from then on; it ends when its dialog becomes active. "-second" finds
// the first's main window and brings it, with its dialog, to the front; "-plain" does
// the same without the dialog.
#include <windows.h>

#include <stdio.h>
#include <string.h>

static HWND g_hMain;
static HWND g_hDialog;
static HWND g_hOther;
static BOOL g_bReady;

static const char* NameOf(HWND hWnd)
{
    if (hWnd == g_hMain) return "main";
    if (hWnd == g_hDialog) return "dialog";
    if (hWnd == g_hOther) return "other";
    return "?";
}

static LRESULT CALLBACK ProbeWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_ACTIVATE:
        if (g_bReady && LOWORD(wParam) != WA_INACTIVE) {
            printf("active %s\n", NameOf(hWnd));
            fflush(stdout);
            if (hWnd == g_hDialog || hWnd == g_hMain) {
                PostQuitMessage(0);
            }
        }
        return 0;
    case WM_DESTROY:
        if (hWnd == g_hMain) PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

static int RunFirst(HINSTANCE hInstance)
{
    static const LPCWSTR classes[] = {TEXT("Probe"), TEXT("ProbeDialog"), TEXT("ProbeOther")};
    WNDCLASS wc;
    MSG msg;
    int i;

    for (i = 0; i < 3; i++) {
        memset(&wc, 0, sizeof(wc));
        wc.lpfnWndProc = ProbeWndProc;
        wc.hInstance = hInstance;
        wc.lpszClassName = classes[i];
        RegisterClassW(&wc);
    }
    g_hMain = CreateWindowExW(0, TEXT("Probe"), TEXT("Probe Main"), WS_VISIBLE, 0, 0, 200, 200, NULL, NULL,
                              hInstance, NULL);
    CreateWindowExW(0, TEXT("ProbeOther"), TEXT("Child"), WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, g_hMain, NULL,
                    hInstance, NULL);
    g_hDialog = CreateWindowExW(0, TEXT("ProbeDialog"), TEXT("Dialog"), WS_POPUP | WS_VISIBLE, 20, 20, 100, 100,
                                g_hMain, NULL, hInstance, NULL);
    g_hOther = CreateWindowExW(0, TEXT("ProbeOther"), TEXT("Other"), WS_VISIBLE, 0, 0, 300, 300, NULL, NULL,
                               hInstance, NULL);
    printf("ready %s\n", NameOf(GetActiveWindow()));
    fflush(stdout);
    g_bReady = TRUE;
    while (GetMessageW(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    printf("foreground %s\n", NameOf(GetForegroundWindow()));
    return 0;
}

static int RunSecond(BOOL bWithDialog)
{
    WCHAR text[32];
    int result;
    HWND hWnd = FindWindowW(TEXT("probe"), NULL);
    HWND hNamed = FindWindowW(NULL, TEXT("Probe Main"));
    BOOL ok;

    if (hWnd == NULL) {
        printf("not found\n");
        return 1;
    }
    printf("found %s\n", hNamed == hWnd ? "same" : "different");
    printf("IsWindow %d\n", IsWindow(hWnd));
    SetLastError(0);
    result = GetWindowTextW(hWnd, text, 32);
    printf("GetWindowTextW %d error %lu\n", result, (unsigned long)GetLastError());
    SetLastError(0);
    result = ShowWindow(hWnd, SW_HIDE);
    printf("ShowWindow %d error %lu\n", result, (unsigned long)GetLastError());
    if (bWithDialog) {
        ok = SetForegroundWindow((HWND)((ULONG_PTR)hWnd | 0x01));
    } else {
        ok = SetForegroundWindow(hWnd);
    }
    printf("SetForegroundWindow %d\n", ok);
    return 0;
}

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
    (void)hPrevInstance;
    (void)nShowCmd;
    if (wcscmp(lpCmdLine, TEXT("-first")) == 0) return RunFirst(hInstance);
    if (wcscmp(lpCmdLine, TEXT("-second")) == 0) return RunSecond(TRUE);
    if (wcscmp(lpCmdLine, TEXT("-plain")) == 0) return RunSecond(FALSE);
    printf("usage: window_probe -first|-second|-plain\n");
    return 2;
}
