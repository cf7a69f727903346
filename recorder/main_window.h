// The recorder's main window: start-up, the window procedure and the painting of its
// owner-drawn transport buttons.
#pragma once

#include <windows.h>

// The command bar of the main window; NULL until the window is created.
extern HWND g_hCommandBar;
// A recording started by the Record command (button or held record key) is running.
extern bool g_bRecording;

// 1 when the window was created and shown, 0 when it could not be created, -1 when a
// running instance was found and brought to the front.
int InitMainWindow(HINSTANCE hInstance, int nCmdShow);
ATOM RegisterMainWindowClass(HINSTANCE hInstance, LPCWSTR szClassName);
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void DrawOwnerButton(LPDRAWITEMSTRUCT lpdis, UINT nBitmapID);
void DrawButtonBitmap(LPDRAWITEMSTRUCT lpdis, UINT nBitmapID);
void ShowKeyStates();
