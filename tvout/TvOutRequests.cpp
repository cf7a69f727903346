// The three commands of the panel, each a fixed sequence of requests to the TV-out
// driver. Results go to the debug output only; the dialog never changes.
#include "TvOutPanelDlg.h"
#include "TvOutRequests.h"

HANDLE g_hTvd = INVALID_HANDLE_VALUE;

namespace {

// Every request reports its byte count here; nothing reads it.
DWORD g_dwBytesReturned = 0;

// Opens the driver unless the handle is open already. FALSE when it cannot be opened.
BOOL OpenTvd() {
  if (g_hTvd != INVALID_HANDLE_VALUE) return TRUE;
  g_hTvd = CreateFileW(TEXT("TVD0:"), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, 0, NULL);
  if (g_hTvd == INVALID_HANDLE_VALUE) {
    NKDbgPrintfW(TEXT("[VDE:ERR] TVD0 Open Device Failed\n"));
    return FALSE;
  }
  return TRUE;
}

BOOL SendTvd(DWORD dwCode, LPVOID pIn, DWORD cbIn) {
  return DeviceIoControl(g_hTvd, dwCode, pIn, cbIn, NULL, 0, &g_dwBytesReturned, NULL);
}

void CloseTvd() {
  CloseHandle(g_hTvd);
  g_hTvd = INVALID_HANDLE_VALUE;
}

}  // namespace

void CTvOutPanelDlg::OnTurnOnTv() {
  g_dwBytesReturned = 0;
  if (!OpenTvd()) return;

  if (!SendTvd(IOCTL_TVD_REQUEST_RESOURCE, NULL, 0)) {
    NKDbgPrintfW(TEXT("[VDE:ERR] Request Resource Failed\n"));
  } else {
    TvdOutputConfig config = {TVD_MODE_TV, TVD_OUTPUT_WORD2};
    if (!SendTvd(IOCTL_TVD_CONFIGURE_OUTPUT, &config, sizeof(config))) {
      NKDbgPrintfW(TEXT("[VDE:ERR] Configure TVout Interface Failed\n"));
    } else if (!SendTvd(IOCTL_TVD_START_DISPLAY, NULL, 0)) {
      NKDbgPrintfW(TEXT("[VDE:ERR] Start display on TV Failed\n"));
    } else {
      return;  // the TV shows the display; the handle stays open
    }
  }
  CloseTvd();
}

void CTvOutPanelDlg::OnTurnOffTv() {
  g_dwBytesReturned = 0;
  if (!OpenTvd()) return;

  if (!SendTvd(IOCTL_TVD_STOP_DISPLAY, NULL, 0)) NKDbgPrintfW(TEXT("[VDE:ERR] Stop display on TV Failed\n"));
  if (!SendTvd(IOCTL_TVD_RELEASE_RESOURCE, NULL, 0)) NKDbgPrintfW(TEXT("[VDE:ERR] Release Resource Failed\n"));
  // The source may never have been started: these two may fail quietly.
  SendTvd(IOCTL_TVD_STOP_SOURCE, NULL, 0);
  SendTvd(IOCTL_TVD_RELEASE_SOURCE_RESOURCE, NULL, 0);
  CloseTvd();
}

void CTvOutPanelDlg::OnHdmiInitialization() { HdmiInitialize(); }

void HdmiInitialize() {
  g_dwBytesReturned = 0;
  if (!OpenTvd()) return;

  if (!SendTvd(IOCTL_TVD_REQUEST_RESOURCE, NULL, 0)) NKDbgPrintfW(TEXT("[VDE:ERR] Request Resource Failed\n"));

  TvdOutputConfig config = {TVD_MODE_HDMI, TVD_OUTPUT_WORD2};
  if (!SendTvd(IOCTL_TVD_CONFIGURE_OUTPUT, &config, sizeof(config)))
    NKDbgPrintfW(TEXT("[VDE:ERR] Configure TVout Interface Failed\n"));

  DWORD dwHdmiControl = 0;
  if (!SendTvd(IOCTL_TVD_HDMI_CONTROL_B, &dwHdmiControl, sizeof(dwHdmiControl)))
    NKDbgPrintfW(TEXT("[VDE:ERR] HDMI Control Failed\n"));

  if (!SendTvd(IOCTL_TVD_START_DISPLAY, NULL, 0)) NKDbgPrintfW(TEXT("[VDE:ERR] Start display on TV Failed\n"));

  if (!SendTvd(IOCTL_TVD_REQUEST_SOURCE_RESOURCE, NULL, 0))
    NKDbgPrintfW(TEXT("[VDE:ERR] Request Source Resource Failed\n"));

  // The frame buffer's physical address, from the display driver.
  DWORD DispPhyAddr = 0;
  HDC hdc = GetDC(NULL);
  if (ExtEscape(hdc, ESCAPE_GET_DISP_PHY_ADDR, 0, NULL, sizeof(DispPhyAddr), (LPSTR)&DispPhyAddr) <= 0)
    DispPhyAddr = 0;
  ReleaseDC(NULL, hdc);
  NKDbgPrintfW(TEXT("DispPhyAddr = 0x%x\r\n"), DispPhyAddr);

  TvdSourceParams params = {0, 0, 2, 4, 0, 0, 0, 0, DispPhyAddr, 800, 800, 720, 0, 0, 3, 3, 0, 0};
  if (!SendTvd(IOCTL_TVD_SET_SOURCE_PARAMS, &params, sizeof(params)))
    NKDbgPrintfW(TEXT("[VDE:ERR] Set Source Parameters Failed\n"));

  if (!SendTvd(IOCTL_TVD_START_SOURCE, NULL, 0)) NKDbgPrintfW(TEXT("[VDE:ERR] Start Source Failed\n"));
}
