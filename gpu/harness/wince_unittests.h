// The exerciser harness shared by the GPU programs: the test entry each program
// provides, and the message hook the windowed form lets the test install.
//
// Build notes for the programs' maintainers: CMake targets `harness_windowed` and
// `harness_windowless` are static libraries holding WinMain; a program is
// add_executable(NAME its sources) linked with one of them (they bring platform_main
// and the platform). Executables land in BUILD/bin.
#pragma once

#include <windows.h>

// The test's message hook: sees every message of the test window except WM_CLOSE,
// before the default procedure. Its result is ignored.
typedef int (*MsgHook)(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

#ifdef KZM_WINDOWLESS
// Windowless form: the test gets the argument vector only.
int TestMain(int argc, char** argv);
#else
// Windowed form: the test gets the argument vector, the test window and the hook slot.
int TestMain(int argc, char** argv, HWND hWnd, MsgHook* pHook);
#endif
