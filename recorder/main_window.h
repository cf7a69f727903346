// The recorder's main window: start-up, the window procedure and the painting of its
// owner-drawn transport buttons.
#pragma once

#include <windows.h>

#include "shared_state.h"  // g_hCommandBar, g_bRecording

// 1 when the window was created and shown, 0 when it could not be created, -1 when a
// running instance was found and brought to the front.
int InitMainWindow(HINSTANCE hInstance, int nCmdShow);
ATOM RegisterMainWindowClass(HINSTANCE hInstance, LPCWSTR szClassName);
LRESULT CALLBACK MainWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void DrawOwnerButton(LPDRAWITEMSTRUCT lpdis, UINT nBitmapID);
void DrawButtonBitmap(LPDRAWITEMSTRUCT lpdis, UINT nBitmapID);
void ShowKeyStates();
