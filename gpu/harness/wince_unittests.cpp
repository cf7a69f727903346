// Start-up of the GPU exercisers: the command line becomes an argument vector, the
// cursor moves out of the way, "-disablepm" holds the power-managed device at full
// power, and the program's TestMain runs. The windowed form (brookmere, brookhaven)
// also reads the geometry options and gives the test a top-most window; the
// windowless form (blitwick) flashes a full-screen window afterwards so the system
// repaints the screen the test drew on.
//
// Built twice from this one file: define KZM_WINDOWLESS for the windowless form.

#include <windows.h>
#include <pm.h>

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include "wince_unittests.h"

#define MAX_ARGS 16
#define ARG_BUFFER_SIZE 256
#define ARG_TEXT_MAX 255

// The line this report has always carried; tools that scan the debug output match it.
#define POWER_REPORT_LINE 394

// The argument vector points into the argument buffer, so both live until the
// program ends. One spare entry past the 16 keeps argv[argc] an empty string even
// when all 15 argument entries are used.
static char* argv[MAX_ARGS + 1];
static int argc;
static char* g_argBuffer;

#ifndef KZM_WINDOWLESS
int g_width = 200;
int g_height = 150;
int g_posX = 10;
int g_posY = 10;
int g_customGeometry = 0;
HWND g_hWndShell = NULL;
MsgHook g_pfnMsgHook = NULL;
#endif

// Cuts the buffer into at most 15 arguments in place. Blanks separate arguments, a
// quotation mark opens a quoted argument that runs to the next mark, and nothing
// escapes anything. Always makes exactly 15 passes, so every entry points somewhere.
static void BuildArgumentVector(char* buffer)
{
    char* p = buffer;
    int i;

    for (i = 0; i < MAX_ARGS - 1; i++) {
        BOOL quoted = FALSE;

        while (*p != '\0' && isspace((unsigned char)*p)) {
            *p = '\0';
            p++;
        }
        if (*p == '"') {
            *p = '\0';
            p++;
            quoted = TRUE;
        }

        argv[i + 1] = p;
        if (*p != '\0') {
            argc = i + 2;
        }

        while (*p != '\0') {
            if (quoted) {
                if (*p == '"') {
                    *p = '\0';
                    p++;
                    break;
                }
            } else {
                // A mark ends an unquoted argument; the next pass opens a quoted one
                // with it and so terminates this one.
                if (*p == '"') {
                    break;
                }
                if (isspace((unsigned char)*p)) {
                    *p = '\0';
                    p++;
                    break;
                }
            }
            p++;
        }
    }

    // No pass follows the last one: end its argument at a mark here, so that no
    // argument ever holds a quotation mark.
    if (*p == '"') {
        *p = '\0';
    }
    argv[MAX_ARGS] = p + strlen(p);
}

static void ReportPowerFailure(void)
{
    DWORD dwError = GetLastError();
    LPWSTR pszText = NULL;

    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM,
                       NULL, dwError, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPWSTR)&pszText, 0, NULL) != 0 &&
        pszText != NULL) {
        NKDbgPrintfW(TEXT("ERROR: %s line %d: "), TEXT(__FILE__), POWER_REPORT_LINE);
        NKDbgPrintfW(TEXT("(error code: %d): %s"), dwError, pszText);
        LocalFree(pszText);
    }
}

// "-disablepm" anywhere on the command line keeps "PKM1:" in D0 for the run. One
// requirement is made however often the option is given.
static HANDLE HoldPowerIfAsked(void)
{
    HANDLE hPower = NULL;
    int i;

    for (i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-disablepm") == 0) {
            hPower = SetPowerRequirement((PVOID)TEXT("PKM1:"), D0, POWER_NAME, NULL, 0);
            if (hPower == NULL) {
                ReportPowerFailure();
            }
            break;
        }
    }
    return hPower;
}

static void ShowError(LPCWSTR pszText)
{
    MessageBoxW(NULL, pszText, TEXT("Error"), MB_OK | MB_ICONEXCLAMATION);
}

#ifndef KZM_WINDOWLESS

static void ReadGeometryOptions(void)
{
    int i;

    // The value after an option is compared with the options too: "-posx -posy 5"
    // gives x = 0 (the value of the text "-posy") and y = 5.
    for (i = 0; i < argc; i++) {
        if (strcmp(argv[i], "-posx") == 0) {
            g_posX = atoi(argv[i + 1]);
            g_customGeometry = 1;
        } else if (strcmp(argv[i], "-posy") == 0) {
            g_posY = atoi(argv[i + 1]);
            g_customGeometry = 1;
        } else if (strcmp(argv[i], "-width") == 0) {
            g_width = atoi(argv[i + 1]);
            g_customGeometry = 1;
        } else if (strcmp(argv[i], "-height") == 0) {
            g_height = atoi(argv[i + 1]);
            g_customGeometry = 1;
        }
    }
}

// A close request ends the test's message loop instead of destroying the window;
// the harness destroys it once the test has returned.
static LRESULT CALLBACK ShellWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_CLOSE) {
        PostQuitMessage(0);
        return 1;
    }
    if (g_pfnMsgHook != NULL) {
        g_pfnMsgHook(hWnd, uMsg, wParam, lParam);
    }
    return DefWindowProcW(hWnd, uMsg, wParam, lParam);
}

#else

static LRESULT CALLBACK DummyWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    PAINTSTRUCT ps;

    switch (uMsg) {
    case WM_DESTROY:
        return 0;
    case WM_PAINT:
        BeginPaint(hWnd, &ps);
        EndPaint(hWnd, &ps);
        return 0;
    default:
        return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

// Shows a full-screen window that paints nothing and destroys it at once: the system
// then repaints the whole screen, which the test drew on directly.
static void FlashDummyWindow(void)
{
    HINSTANCE hInstance = GetModuleHandleW(NULL);
    WNDCLASS wc;
    int cy, cx;
    HWND hWnd;

    memset(&wc, 0, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DummyWndProc;
    wc.hInstance = hInstance;
    wc.lpszClassName = TEXT("DummyWindow");
    RegisterClassW(&wc);

    cy = GetSystemMetrics(SM_CYSCREEN);
    cx = GetSystemMetrics(SM_CXSCREEN);

    hWnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOANIMATION, TEXT("DummyWindow"), NULL, WS_VISIBLE, 0, 0, cx, cy,
                           NULL, NULL, hInstance, NULL);
    ShowWindow(hWnd, SW_SHOWNORMAL);
    UpdateWindow(hWnd);
    DestroyWindow(hWnd);
}

#endif

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nShowCmd)
{
    HMONITOR hMonitor;
    MONITORINFO mi;
    RECT rcMonitor;
    POINT ptSaved;
    HANDLE hPower;
#ifndef KZM_WINDOWLESS
    WNDCLASS wc;
    DWORD dwStyle;
    HDC hdc;
#endif

    (void)hPrevInstance;
    (void)nShowCmd;
#ifdef KZM_WINDOWLESS
    (void)hInstance;
#endif

    argv[0] = (char*)"app.exe";
    argc = 1;
    g_argBuffer = (char*)malloc(ARG_BUFFER_SIZE);
    if (g_argBuffer == NULL) {
        return 0;
    }

    hMonitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    memset(&mi, 0, sizeof(mi));
    mi.cbSize = sizeof(MONITORINFO);
    if (!GetMonitorInfoW(hMonitor, &mi)) {
        ShowError(TEXT("Failed to get monitor info"));
        return 0;
    }
    rcMonitor = mi.rcMonitor;

    // Park the cursor in the lower-right corner for the run.
    GetCursorPos(&ptSaved);
    SetCursorPos(rcMonitor.right - rcMonitor.left, rcMonitor.bottom - rcMonitor.top);

    memset(g_argBuffer, 0, ARG_BUFFER_SIZE);
    WideCharToMultiByte(CP_ACP, 0, lpCmdLine, (int)wcslen(lpCmdLine), g_argBuffer, ARG_TEXT_MAX, NULL, NULL);
    BuildArgumentVector(g_argBuffer);

    hPower = HoldPowerIfAsked();

#ifndef KZM_WINDOWLESS
    ReadGeometryOptions();

    memset(&wc, 0, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ShellWndProc;
    wc.hInstance = hInstance;
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = TEXT("KZMShellClass");
    if ((ATOM)RegisterClassW(&wc) == 0) {
        ShowError(TEXT("Failed to register the window class"));
    }

    if (!g_customGeometry) {
        g_posX = 0;
        g_posY = 0;
        g_width = rcMonitor.right - rcMonitor.left;
        g_height = rcMonitor.bottom - rcMonitor.top;
        dwStyle = WS_VISIBLE;
    } else {
        dwStyle = WS_VISIBLE | WS_SYSMENU;
    }

    g_hWndShell = CreateWindowExW(WS_EX_TOPMOST, TEXT("KZMShellClass"), TEXT("Initialization"), dwStyle, g_posX,
                                  g_posY, g_width, g_height, NULL, NULL, hInstance, NULL);

    hdc = GetDC(g_hWndShell);
    if (hdc == NULL) {
        ShowError(TEXT("Failed to create the device context"));
        return 0;
    }

    TestMain(argc, argv, g_hWndShell, &g_pfnMsgHook);

    ReleaseDC(g_hWndShell, hdc);
    if (g_hWndShell != NULL) {
        DestroyWindow(g_hWndShell);
    }
#else
    TestMain(argc, argv);
    FlashDummyWindow();
#endif

    SetCursorPos(ptSaved.x, ptSaved.y);
    if (hPower != NULL) {
        ReleasePowerRequirement(hPower);
    }
    return 0;
}
