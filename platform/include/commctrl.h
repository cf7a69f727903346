// The common controls: their start-up call, the trackbar and the command bar.
#pragma once

#include "windows.h"

// InitCommonControlsEx: which control families a program is about to use.
typedef struct tagINITCOMMONCONTROLSEX {
  DWORD dwSize;  // sizeof(INITCOMMONCONTROLSEX)
  DWORD dwICC;   // ICC_ flags
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;
#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_DATE_CLASSES 0x00000100
#define ICC_USEREX_CLASSES 0x00000200
#define ICC_COOL_CLASSES 0x00000400
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* lpInitCtrls);
void WINAPI InitCommonControls(void);

// Trackbars. Their styles (TBS_) are in winresrc.h, for resource scripts.
#define TRACKBAR_CLASSW u"msctls_trackbar32"
#define TRACKBAR_CLASS TRACKBAR_CLASSW

#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)           // wParam: redraw; lParam: position
#define TBM_SETRANGE (WM_USER + 6)         // wParam: redraw; lParam: MAKELONG(min, max)
#define TBM_SETRANGEMIN (WM_USER + 7)      // wParam: redraw; lParam: minimum
#define TBM_SETRANGEMAX (WM_USER + 8)      // wParam: redraw; lParam: maximum
#define TBM_SETTICFREQ (WM_USER + 20)      // wParam: frequency (TBS_AUTOTICKS)
#define TBM_SETPAGESIZE (WM_USER + 21)     // lParam: size; gives the previous one
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)     // lParam: size; gives the previous one
#define TBM_GETLINESIZE (WM_USER + 24)
#define TBM_SETTHUMBLENGTH (WM_USER + 27)  // wParam: length (TBS_FIXEDLENGTH)
#define TBM_GETTHUMBLENGTH (WM_USER + 28)

// The codes of a trackbar's WM_HSCROLL/WM_VSCROLL: the SB_ codes under their own names.
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// The command bar: a strip at the top of a window's client area holding its menu bar
// and, at the right, the close box.
HWND WINAPI CommandBar_Create(HINSTANCE hInst, HWND hwndParent, int idCmdBar);
// Loads menu idMenu of hInst and shows its popups' titles, starting at button iButton.
BOOL WINAPI CommandBar_InsertMenubar(HWND hwndCB, HINSTANCE hInst, WORD idMenu, WORD iButton);
// The menu shown at button iButton (the whole menu bar).
HMENU WINAPI CommandBar_GetMenu(HWND hwndCB, WORD iButton);
// Adds the close box; dwFlags 0 (no OK or help button), dwReserved 0.
BOOL WINAPI CommandBar_AddAdornments(HWND hwndCB, DWORD dwFlags, DWORD dwReserved);
int WINAPI CommandBar_Height(HWND hwndCB);
BOOL WINAPI CommandBar_Show(HWND hwndCB, BOOL fShow);
#define CommandBar_Destroy(hwndCB) DestroyWindow(hwndCB)
