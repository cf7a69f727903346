// The test entry of the texture-stream exercisers: loads the stream driver
// "bc_example.dll", opens its device "BCE1:", sets up the renderer, and runs the frame
// loop that fills the next capture buffer, pumps the window's messages and draws the
// buffer just filled, until Enter or a close request. Down freezes the picture on the
// last filled buffer, Up lets it stream again.
//
// Built into brookmere (ES 2.0 renderer) and brookhaven (ES 1.x renderer); the build
// names the renderer with STREAM_RENDERER_ES1 or STREAM_RENDERER_ES2.
#include <stdio.h>

#include <windows.h>

#include "stream_scene.h"
#include "wince_unittests.h"

#if defined(STREAM_RENDERER_ES1)
#define DrawFrame DrawFrameES1
#else
#define DrawFrame DrawFrameES2
#endif

// Requests of "BCE1:". Plain numbers, not built with CTL_CODE.
#define IOCTL_BCE_FILL_BUFFER 0x800
#define IOCTL_BCE_GET_BUFFER_COUNT 0x801

// How long the frame loop keeps asking for a buffer the driver keeps refusing.
#define FILL_RETRY_LIMIT_MS 5000

// The record of both requests: the driver answers the count in word 0; word 1 names the
// buffer to fill.
typedef struct {
  DWORD count;
  DWORD bufferIndex;
} BceBufferRequest;

static const WCHAR kDriverKey[] = TEXT("\\Corvane\\BCExample");

BOOL g_bRunning = 1;
BOOL g_bFrozen = 0;
HANDLE g_hDriver = (HANDLE)-1;
HANDLE g_hDevice = INVALID_HANDLE_VALUE;
HDC g_hdc = NULL;
HWND g_hWnd = NULL;

void CloseStreamDevice(void) {
  if (g_hDevice != INVALID_HANDLE_VALUE) CloseHandle(g_hDevice);
  if (g_hDriver != (HANDLE)-1 && g_hDriver != NULL) DeactivateDevice(g_hDriver);
}

int OpenStreamDevice(void) {
  HKEY hKey;
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverKey, 0, NULL, 0, 0, NULL, &hKey, NULL) != 0) return 0;

  static const WCHAR kPrefix[] = TEXT("BCE");
  static const WCHAR kDll[] = TEXT("bc_example.dll");
  DWORD keep = 1;
  RegSetValueExW(hKey, TEXT("Prefix"), 0, REG_SZ, (const BYTE*)kPrefix, sizeof(kPrefix));
  RegSetValueExW(hKey, TEXT("Dll"), 0, REG_SZ, (const BYTE*)kDll, sizeof(kDll));
  RegSetValueExW(hKey, TEXT("Keep"), 0, REG_DWORD, (const BYTE*)&keep, sizeof(keep));
  RegCloseKey(hKey);

  g_hDriver = ActivateDevice(kDriverKey, 0);
  if (g_hDriver == (HANDLE)-1 || g_hDriver == NULL) return 0;

  // Give the driver time to bring its capture up.
  Sleep(1000);

  g_hDevice = CreateFileW(TEXT("BCE1:"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                          OPEN_EXISTING, 2, NULL);
  if (g_hDevice == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    printf("!!!!  CreateFile failed : GetLastError() = %u\n", (unsigned)error);
    CloseStreamDevice();
    return 0;
  }
  return 1;
}

int StreamKeyHook(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  (void)hWnd;
  (void)lParam;
  if (uMsg == WM_KEYDOWN) {
    switch (wParam) {
      case VK_RETURN: PostQuitMessage(0); break;
      case VK_UP: g_bFrozen = 0; break;
      case VK_DOWN: g_bFrozen = 1; break;
    }
  }
  return 0;
}

int TestMain(int argc, char** argv, HWND hWnd, MsgHook* pHook) {
  (void)argc;
  (void)argv;
  BceBufferRequest request = {0, 0};
  DWORD bytesReturned = 0;
  DWORD nextIndex = 0;
  int drawIndex = 0;
  MSG msg;

  printf("--------------------- started ---------------------\n");
  *pHook = StreamKeyHook;
  g_hdc = GetDC(hWnd);
  g_hWnd = hWnd;
  SetActiveWindow(hWnd);

  if (!OpenStreamDevice()) return -1;

  if (!DeviceIoControl(g_hDevice, IOCTL_BCE_GET_BUFFER_COUNT, &request, sizeof(request), NULL, 0, &bytesReturned,
                       NULL)) {
    printf("!!!!  DeviceIoControl failed \n");
    CloseStreamDevice();
    ShutdownEgl();
    return -1;
  }

  if (!InitEgl()) {
    CloseStreamDevice();
    ShutdownEgl();
    return -1;
  }

  DWORD count = request.count;
  if (count == 0) {
    printf("no capture buffers available - exiting...\n");
    CloseStreamDevice();
    ShutdownEgl();
    return -1;
  }
  if ((int)count != g_numBuffers) {
    printf("Capture buffers Count %d doesn't match num stream device buffers %d - exiting...\n", (int)count,
           g_numBuffers);
    CloseStreamDevice();
    ShutdownEgl();
    return -1;
  }

  int result = 0;
  while (g_bRunning) {
    if (!g_bFrozen) {
      request.bufferIndex = nextIndex;
      // The capture runs at its own rate: a buffer that is not ready yet is asked for
      // again a millisecond later, but not for ever.
      DWORD firstRefusal = GetTickCount();
      BOOL filled;
      while (!(filled = DeviceIoControl(g_hDevice, IOCTL_BCE_FILL_BUFFER, &request, sizeof(request), NULL, 0,
                                        &bytesReturned, NULL))) {
        if (GetTickCount() - firstRefusal >= FILL_RETRY_LIMIT_MS) break;
        Sleep(1);
      }
      if (!filled) {
        printf("!!!!  capture buffer %u not filled for %d seconds - exiting...\n", (unsigned)nextIndex,
               FILL_RETRY_LIMIT_MS / 1000);
        result = -1;
        break;
      }
      drawIndex = (int)nextIndex;
      nextIndex = (nextIndex + 1) % count;
    }

    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        g_bRunning = 0;
        break;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }

    DrawFrame(drawIndex);
  }

  ShutdownEgl();
  CloseStreamDevice();
  if (result != 0) return result;
  printf("--------------------- finished ---------------------\n");
  return 0;
}
