// The recorder's dialogs. Each is placed over the main window's client area when it
// opens; the Option dialog builds its three lists itself and applies what they show
// however it is closed; the Volume dialog sets the volume on each step of its slider.
#include <windows.h>
#include <commctrl.h>

#include "dialogs.h"
#include "resource.h"
#include "shared_state.h"
#include "wave_devices.h"

// The Option dialog's lists, in the order they are created and filled.
struct OPTIONLIST {
  LPCWSTR szClass;
  int nID;
  LPCWSTR szText;
  int x, y, cx, cy;
  DWORD dwStyle;
};
static const OPTIONLIST g_OptionLists[3] = {
    {TEXT("combobox"), IDC_SAMPLE_RATE, TEXT(""), 7, 70, 200, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {TEXT("combobox"), IDC_BITS, TEXT(""), 7, 120, 200, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
    {TEXT("combobox"), IDC_CHANNELS, TEXT(""), 7, 170, 200, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP},
};
static const LPCWSTR g_RateItems[] = {TEXT("8000 HZ"), TEXT("11025 HZ"), TEXT("22050 HZ")};
static const LPCWSTR g_BitsItems[] = {TEXT("8 bits"), TEXT("16 bits")};
static const LPCWSTR g_ChannelItems[] = {TEXT("Mono"), TEXT("Stereo")};
static const DWORD g_RateValues[3] = {8000, 11025, 22050};
static const WORD g_BitsValues[2] = {8, 16};

// The labels the Option dialog paints, each 20 pixels above its list.
struct OPTIONLABEL {
  LPCWSTR szText;
  RECT rc;
};
static const OPTIONLABEL g_OptionLabels[4] = {
    {TEXT("Record style"), {7, 10, 110, 45}},
    {TEXT("Sample rate :"), {7, 50, 110, 65}},
    {TEXT("Bit :"), {7, 100, 110, 115}},
    {TEXT("Channel :"), {7, 150, 110, 165}},
};

// Places a dialog over its parent's client area, whose size stands for screen
// coordinates: centred, or at the right edge 20 pixels above the bottom. A dialog that
// does not fit starts at 0 in that direction; one whose size is unknown stays put.
static void PlaceDialog(HWND hDlg, BOOL bBottomRight) {
  RECT rcDlg;
  if (!GetWindowRect(hDlg, &rcDlg)) return;
  int dW = rcDlg.right - rcDlg.left;
  int dH = rcDlg.bottom - rcDlg.top;
  RECT rcParent = {0, 0, 0, 0};
  GetClientRect(GetParent(hDlg), &rcParent);
  int pW = rcParent.right - rcParent.left;
  int pH = rcParent.bottom - rcParent.top;
  int x, y;
  if (bBottomRight) {
    x = pW - dW;
    y = pH - dH - 20;
  } else {
    x = (pW - dW) / 2;
    y = (pH - dH) / 2;
  }
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetWindowPos(hDlg, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

BOOL CALLBACK AboutDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      PlaceDialog(hDlg, FALSE);
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
      }
      break;
  }
  return FALSE;
}

static void FillOptionList(HWND hDlg, int nID, const LPCWSTR* items, int nItems, int nSel) {
  HWND hList = GetDlgItem(hDlg, nID);
  for (int i = 0; i < nItems; ++i) SendMessageW(hList, CB_ADDSTRING, 0, (LPARAM)items[i]);
  SendMessageW(hList, CB_SETCURSEL, nSel, 0);
}

BOOL CALLBACK OptionDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      PlaceDialog(hDlg, FALSE);
      for (const OPTIONLIST& l : g_OptionLists) {
        CreateWindowExW(0, l.szClass, l.szText, l.dwStyle | WS_CHILD | WS_VISIBLE | WS_BORDER, l.x, l.y, l.cx, l.cy,
                        hDlg, (HMENU)(UINT_PTR)l.nID, g_hInst, NULL);
      }
      // Each list shows the selection of the last closing (the start values at first).
      FillOptionList(hDlg, IDC_SAMPLE_RATE, g_RateItems, 3, g_iRateSel);
      FillOptionList(hDlg, IDC_BITS, g_BitsItems, 2, g_iBitsSel);
      FillOptionList(hDlg, IDC_CHANNELS, g_ChannelItems, 2, g_iChannelSel);
      return TRUE;

    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hDlg, &ps);
      for (const OPTIONLABEL& label : g_OptionLabels) {
        RECT rc = label.rc;
        DrawTextW(hdc, label.szText, -1, &rc, DT_SINGLELINE);
      }
      EndPaint(hDlg, &ps);
      return FALSE;
    }

    case WM_COMMAND:
      // The template has no buttons: the close box (IDCANCEL) applies the selections
      // just as OK does.
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ApplyOptions(hDlg);
        EndDialog(hDlg, LOWORD(wParam));
      }
      return FALSE;
  }
  return FALSE;
}

// A list always has a selection once the dialog has filled it; should one have none
// (CB_ERR), its stored index and setting are left as they were, so that the sample
// size index never leaves 0..1, on which every size conversion depends.
void ApplyOptions(HWND hDlg) {
  int nRate = (int)SendMessageW(GetDlgItem(hDlg, IDC_SAMPLE_RATE), CB_GETCURSEL, 0, 0);
  if (nRate >= 0 && nRate <= 2) {
    g_iRateSel = nRate;
    g_nSampleRate = g_RateValues[nRate];
  }
  int nBits = (int)SendMessageW(GetDlgItem(hDlg, IDC_BITS), CB_GETCURSEL, 0, 0);
  if (nBits >= 0 && nBits <= 1) {
    g_iBitsSel = nBits;
    g_nBitsPerSample = g_BitsValues[nBits];
  }
  int nChannels = (int)SendMessageW(GetDlgItem(hDlg, IDC_CHANNELS), CB_GETCURSEL, 0, 0);
  if (nChannels >= 0 && nChannels <= 1) g_iChannelSel = nChannels;
}

BOOL CALLBACK VolumeDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
      // Opening and closing hand the stored level to the output once more, once a step
      // has been chosen in this run: before that the stored level is no level at all,
      // and applying it would silence the speaker.
      if (g_volume.m_bChosen) g_player.ApplyVolume(g_volume.m_dwLevel);
      return TRUE;

    case WM_INITDIALOG: {
      PlaceDialog(hDlg, TRUE);
      // The thumb starts at the top (step 0) whatever the stored level.
      HWND hSlider = GetDlgItem(hDlg, IDC_VOLUME_SLIDER);
      SendMessageW(hSlider, TBM_SETRANGE, TRUE, MAKELONG(0, 5));
      SendMessageW(hSlider, TBM_SETTICFREQ, 1, 0);
      SendMessageW(hSlider, TBM_SETPAGESIZE, 0, 1);
      return TRUE;
    }

    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(hDlg, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;

    case WM_VSCROLL:
      // A key or a click sets the volume at once; a drag sets it when the thumb is let go.
      switch (LOWORD(wParam)) {
        case SB_LINEUP:
        case SB_LINEDOWN:
        case SB_PAGEUP:
        case SB_PAGEDOWN:
        case SB_THUMBPOSITION:
        case SB_TOP:
        case SB_BOTTOM:
          ApplyVolumeFromSlider(hDlg);
          break;
        default:  // SB_THUMBTRACK, SB_ENDSCROLL
          break;
      }
      return FALSE;
  }
  return FALSE;
}

void ApplyVolumeFromSlider(HWND hDlg) {
  int nStep = (int)SendMessageW(GetDlgItem(hDlg, IDC_VOLUME_SLIDER), TBM_GETPOS, 0, 0);
  g_volume.SetLevel(nStep);
}
