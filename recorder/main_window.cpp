// The recorder's main window: the global device objects, start-up with the
// single-instance rule, the message loop, the window with its command bar, file list,
// owner-drawn transport buttons and position slider, and the hold-to-record key. The
// window does no audio or file work itself: it hands each action to the transport, the
// file list or a dialog.
#include <windows.h>
#include <commctrl.h>
#include <mmsystem.h>

#include "dialogs.h"
#include "main_window.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "transport.h"
#include "wave_devices.h"

// The device objects live for the whole run. Defined here in this order, they are built
// before WinMain in this order and destroyed after it in the reverse one; their
// destructors are what stop a capture or playback still running at exit.
CWavePlayer g_player;
CWaveRecorder g_recorder;
CVolumeControl g_volume;

// The class name serves the registration and the search for a running instance, so it
// stays for the whole run.
static WCHAR szWindowClass[100];
static WCHAR szTitle[100];

// The transport buttons: the six live ones, then the five grey twins that sit in the
// places of the first five.
struct BUTTONDEF {
  LPCWSTR szClass;
  int nID;
  LPCWSTR szText;
};
static const BUTTONDEF g_Buttons[11] = {
    {TEXT("BUTTON"), IDC_RECORD, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_STOP, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_PLAY, TEXT("OwnerDrawx")},
    {TEXT("BUTTON"), IDC_SKIP_START, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_SKIP_END, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_VOLUME, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_RECORD_OFF, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_STOP_OFF, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_PLAY_OFF, TEXT("OwnerDrawx")},
    {TEXT("BUTTON"), IDC_SKIP_START_OFF, TEXT("OwnerDraw")},
    {TEXT("BUTTON"), IDC_SKIP_END_OFF, TEXT("OwnerDraw")},
};
static const int g_ButtonX[6] = {0, 22, 43, 173, 195, 217};
static const int BUTTON_SIZE = 22;

// The picture of each owner-drawn button.
struct BUTTONBITMAP {
  int nID;
  UINT nBitmapID;
};
static const BUTTONBITMAP g_ButtonBitmaps[] = {
    {IDC_RECORD, IDB_RECORD},
    {IDC_STOP, IDB_STOP},
    {IDC_PLAY, IDB_PLAY},
    {IDC_PAUSE, IDB_PAUSE},
    {IDC_SKIP_START, IDB_SKIP_START},
    {IDC_SKIP_END, IDB_SKIP_END},
    {IDC_VOLUME, IDB_VOLUME},
    {IDC_RECORD_OFF, IDB_RECORD_OFF},
    {IDC_STOP_OFF, IDB_STOP_OFF},
    {IDC_PLAY_OFF, IDB_PLAY_OFF},
    {IDC_SKIP_START_OFF, IDB_SKIP_START_OFF},
    {IDC_SKIP_END_OFF, IDB_SKIP_END_OFF},
};

static const WCHAR szStartSound[] = TEXT("\\Windows\\infend.wav");
static const WCHAR szStopSound[] = TEXT("\\Windows\\infbeg.wav");

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow) {
  (void)hPrevInstance;
  (void)lpCmdLine;
  if (InitMainWindow(hInstance, nCmdShow) != 1) return 0;

  HACCEL hAccel = LoadAcceleratorsW(hInstance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  MSG msg = {};
  while (GetMessageW(&msg, NULL, 0, 0) > 0) {
    // The accelerators apply to whichever window the message is for, a child included.
    if (!TranslateAcceleratorW(msg.hwnd, hAccel, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return (int)msg.wParam;
}

int InitMainWindow(HINSTANCE hInstance, int nCmdShow) {
  g_hInst = hInstance;
  LoadStringW(hInstance, IDS_CLASS_NAME, szWindowClass, 100);
  RegisterMainWindowClass(hInstance, szWindowClass);
  LoadStringW(hInstance, IDS_APP_TITLE, szTitle, 100);

  // One recorder at a time: a second start brings the first forward, together with any
  // dialog it has open (the handle's low bit asks for the owned windows too).
  HWND hWnd = FindWindowW(szWindowClass, NULL);
  if (hWnd) {
    SetForegroundWindow((HWND)((ULONG_PTR)hWnd | 0x01));
    return -1;
  }

  hWnd = CreateWindowExW(0, szWindowClass, szTitle, WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                         CW_USEDEFAULT, NULL, NULL, hInstance, NULL);
  if (!hWnd) return 0;
  ShowWindow(hWnd, nCmdShow);
  UpdateWindow(hWnd);
  if (g_hCommandBar) CommandBar_Show(g_hCommandBar, TRUE);
  return 1;
}

ATOM RegisterMainWindowClass(HINSTANCE hInstance, LPCWSTR szClassName) {
  WNDCLASSW wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainWndProc;
  wc.cbClsExtra = 0;
  wc.cbWndExtra = 0;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconW(hInstance, MAKEINTRESOURCEW(IDI_RECORD));
  wc.hCursor = NULL;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszMenuName = NULL;
  wc.lpszClassName = szClassName;
  ATOM atom = RegisterClassW(&wc);
  if (atom) {
    INITCOMMONCONTROLSEX icex;
    icex.dwSize = sizeof(icex);
    icex.dwICC = ICC_BAR_CLASSES;
    InitCommonControlsEx(&icex);
  }
  return atom;
}

// Builds the command bar and the controls; FALSE when the file list could not be made
// (the window has then destroyed itself).
static BOOL CreateMainControls(HWND hWnd, const CREATESTRUCTW* cs) {
  g_hCommandBar = CommandBar_Create(g_hInst, hWnd, IDC_COMMANDBAR);
  CommandBar_InsertMenubar(g_hCommandBar, g_hInst, IDR_MAINMENU, 0);
  CommandBar_AddAdornments(g_hCommandBar, 0, 0);
  int h = CommandBar_Height(g_hCommandBar);

  g_hFileList = CreateWindowExW(
      0, TEXT("listbox"), TEXT(""),
      WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS | LBS_NOINTEGRALHEIGHT | LBS_MULTICOLUMN | LBS_DISABLENOSCROLL, 0, h,
      cs->cx, cs->cy - h - 25, hWnd, (HMENU)IDC_FILELIST, g_hInst, NULL);
  if (!IsWindow(g_hFileList)) {
    DestroyWindow(hWnd);
    return FALSE;
  }
  SendMessageW(GetDlgItem(hWnd, IDC_FILELIST), LB_SETCOLUMNWIDTH, 75, 0);

  // The button row sits above the bottom of the screen by twice the bar's height.
  int row = GetSystemMetrics(SM_CYSCREEN) - 2 * (h + 1);
  for (int i = 0; i < 11; ++i) {
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | BS_OWNERDRAW;
    int x;
    if (i < 6) {
      x = g_ButtonX[i];
    } else {
      x = g_ButtonX[i - 6];
      dwStyle |= WS_DISABLED;
    }
    CreateWindowExW(0, g_Buttons[i].szClass, g_Buttons[i].szText, dwStyle, x, row, BUTTON_SIZE, BUTTON_SIZE, hWnd,
                    (HMENU)(UINT_PTR)g_Buttons[i].nID, g_hInst, NULL);
  }
  // Pause shares the place of Stop.
  CreateWindowExW(0, g_Buttons[1].szClass, g_Buttons[1].szText, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, g_ButtonX[1],
                  row, BUTTON_SIZE, BUTTON_SIZE, hWnd, (HMENU)IDC_PAUSE, g_hInst, NULL);

  HWND hSlider = CreateWindowExW(0, TEXT("msctls_trackbar32"), TEXT("TrackBar"),
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBS_AUTOTICKS | TBS_FIXEDLENGTH, 63, row,
                                 110, 22, hWnd, (HMENU)IDC_POSITION, g_hInst, NULL);
  SendMessageW(hSlider, TBM_SETRANGE, TRUE, MAKELONG(0, 30));
  SendMessageW(hSlider, TBM_SETTICFREQ, 1, 0);
  SendMessageW(hSlider, TBM_SETPAGESIZE, 0, 1);
  SendMessageW(hSlider, TBM_SETPOS, TRUE, 0);

  // The window background turns white system-wide, for every program, and stays so.
  INT nElement = COLOR_WINDOW;
  COLORREF rgbWhite = RGB(255, 255, 255);
  SetSysColors(1, &nElement, &rgbWhite);
  return TRUE;
}

// A modal dialog from its template among the program's resources; its result is not
// used, and a missing template shows nothing.
static void RunDialog(HWND hWnd, int nDialogID, DLGPROC lpDialogFunc) {
  HRSRC hFound = FindResourceW(g_hInst, MAKEINTRESOURCEW(nDialogID), RT_DIALOG);
  if (!hFound) return;
  HGLOBAL hTemplate = LoadResource(g_hInst, hFound);
  if (!hTemplate) return;
  DialogBoxIndirectParamW(g_hInst, (LPCDLGTEMPLATE)hTemplate, hWnd, lpDialogFunc, 0);
}

static void OnCommand(HWND hWnd, int nID) {
  switch (nID) {
    case IDC_RECORD:
      if (g_bRecording) break;
      // The start sound plays to its end before the capture begins.
      PlaySoundW(szStartSound, NULL, 0);
      StartRecording(hWnd);
      g_bRecording = true;
      break;
    case IDC_STOP:
      StopRecording(hWnd);
      g_bRecording = false;
      PlaySoundW(szStopSound, NULL, 0);
      break;
    case IDC_PLAY:
      StartPlayback(hWnd);
      break;
    case IDC_PAUSE:
      PausePlayback(hWnd);
      break;
    case IDC_SKIP_START:
      SkipToStart(hWnd);
      break;
    case IDC_SKIP_END:
      SkipToEnd(hWnd);
      break;
    case IDC_VOLUME:
      RunDialog(hWnd, IDD_VOLUME, VolumeDlgProc);
      break;
    case IDM_ABOUT:
      RunDialog(hWnd, IDD_ABOUTBOX, AboutDlgProc);
      break;
    case IDM_OPTION:
      RunDialog(hWnd, IDD_OPTION, OptionDlgProc);
      break;
    case IDM_DELETE:
      DeleteSelectedFile();
      break;
    case IDM_RENAME:
      ShowKeyStates();
      break;
    default:  // IDM_CLOSE (Alt+F4) among them: no action
      break;
  }
}

static void OnTimer(HWND hWnd, UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case IDT_SLIDER_STEP:
      if (g_bSliderRunning) {
        SendMessageW(GetDlgItem(hWnd, IDC_POSITION), TBM_SETPOS, TRUE, g_nSliderTicks);
        g_nSliderTicks = g_nSliderTicks + 1;
      }
      break;
    case IDT_RECORD_TICK:
      UpdateRecordedTime(hWnd);
      break;
    case IDT_KEY_HOLD:
      // The record key has been held for a second.
      KillTimer(hWnd, IDT_KEY_HOLD);
      SendMessageW(hWnd, WM_COMMAND, IDC_RECORD, 0);
      break;
    default:
      break;
  }
}

LRESULT CALLBACK MainWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      ResetTransportState();
      if (!CreateMainControls(hWnd, (const CREATESTRUCTW*)lParam)) return 0;
      InitTransportButtons(hWnd);
      FillFileList();
      return 0;

    case WM_PAINT: {
      // The class brush paints the white background.
      PAINTSTRUCT ps;
      BeginPaint(hWnd, &ps);
      EndPaint(hWnd, &ps);
      return 0;
    }

    case WM_SYSCOLORCHANGE:
      SendMessageW(GetDlgItem(hWnd, IDC_POSITION), WM_SYSCOLORCHANGE, wParam, lParam);
      return 0;

    case WM_DRAWITEM: {
      int nID = LOWORD(wParam);
      for (const BUTTONBITMAP& b : g_ButtonBitmaps) {
        if (b.nID == nID) {
          DrawOwnerButton((LPDRAWITEMSTRUCT)lParam, b.nBitmapID);
          break;
        }
      }
      return 0;
    }

    case WM_COMMAND:
      OnCommand(hWnd, LOWORD(wParam));
      return 0;

    case WM_KEYDOWN:
      // Holding the record key for a second records; a repeat restarts the second.
      if (wParam == VK_EXECUTE) SetTimer(hWnd, IDT_KEY_HOLD, 1000, NULL);
      return 0;

    case WM_KEYUP:
      // Any release cancels a pending hold; the record key's release ends a recording.
      KillTimer(hWnd, IDT_KEY_HOLD);
      if (wParam == VK_EXECUTE && g_bRecording) {
        StopRecording(hWnd);
        g_bRecording = false;
        PlaySoundW(szStopSound, NULL, 0);
      }
      return 0;

    case WM_TIMER:
      OnTimer(hWnd, wParam);
      return 0;

    case WM_DESTROY:
      // Audio still running is stopped by the device objects at exit, not here.
      KillTimer(hWnd, IDT_RECORD_TICK);
      KillTimer(hWnd, IDT_SLIDER_STEP);
      KillTimer(hWnd, IDT_KEY_HOLD);
      DestroyWindow(g_hCommandBar);
      PostQuitMessage(0);
      return 0;

    default:
      return DefWindowProcW(hWnd, message, wParam, lParam);
  }
}

void DrawOwnerButton(LPDRAWITEMSTRUCT lpdis, UINT nBitmapID) {
  FillRect(lpdis->hDC, &lpdis->rcItem, (HBRUSH)(COLOR_BTNFACE + 1));
  DrawEdge(lpdis->hDC, &lpdis->rcItem, (lpdis->itemState & ODS_SELECTED) ? EDGE_SUNKEN : EDGE_RAISED,
           BF_RECT | BF_SOFT);
  DrawButtonBitmap(lpdis, nBitmapID);
}

void DrawButtonBitmap(LPDRAWITEMSTRUCT lpdis, UINT nBitmapID) {
  // Loaded for each draw and freed again: nothing is cached.
  HBITMAP hBitmap = LoadBitmapW(g_hInst, MAKEINTRESOURCEW(nBitmapID));
  if (hBitmap) {
    HDC hdcMem = CreateCompatibleDC(lpdis->hDC);
    if (!hdcMem) {
      DeleteObject(hBitmap);
    } else {
      HGDIOBJ hOld = SelectObject(hdcMem, hBitmap);
      BITMAP bm = {};
      GetObjectW(hBitmap, sizeof(bm), &bm);
      const RECT& rc = lpdis->rcItem;
      int x = (rc.left + rc.right - bm.bmWidth) / 2;
      int y = (rc.top + rc.bottom - bm.bmHeight) / 2;
      // A pressed button's picture moves one pixel right and down.
      if (lpdis->itemState & ODS_SELECTED) {
        x += 1;
        y += 1;
      }
      BitBlt(lpdis->hDC, x, y, bm.bmWidth, bm.bmHeight, hdcMem, 0, 0, SRCCOPY);
      SelectObject(hdcMem, hOld);
      DeleteDC(hdcMem);
      DeleteObject(hBitmap);
    }
  }
  if (lpdis->itemState & ODS_FOCUS) {
    InflateRect(&lpdis->rcItem, -3, -3);
    DrawFocusRect(lpdis->hDC, &lpdis->rcItem);
  }
}

// The test command behind "R&ename": three message boxes about the key states; it
// renames nothing.
void ShowKeyStates() {
  MessageBoxW(NULL, TEXT(" realdy enter key"), TEXT("Test"), MB_OK);
  if ((USHORT)GetKeyState(VK_RETURN) == 1)
    MessageBoxW(NULL, TEXT("enter key"), TEXT("Test"), MB_OK);
  else
    MessageBoxW(NULL, TEXT("enter key 22"), TEXT("Test"), MB_OK);
  if ((USHORT)GetKeyState(VK_UP) == 1)
    MessageBoxW(NULL, TEXT("VK_UP key"), TEXT("Test"), MB_OK);
  else
    MessageBoxW(NULL, TEXT("VK_UP key 22"), TEXT("Test"), MB_OK);
}
