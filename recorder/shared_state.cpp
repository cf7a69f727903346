#include "shared_state.h"

BYTE* g_pAudio = NULL;
DWORD g_cbCapture = 0;
DWORD g_cbData = 0;
DWORD g_nDataRate = 0;
WORD g_nDataBits = 0;
DWORD g_msRecorded = 0;
DWORD g_msTotal = 0;
DWORD g_msPosition = 0;

bool g_bSliderRunning = false;
int g_nSliderTicks = 0;

int g_iRateSel = 1;
DWORD g_nSampleRate = 11025;
int g_iBitsSel = 0;
WORD g_nBitsPerSample = 8;
int g_iChannelSel = 0;

HINSTANCE g_hInst = NULL;
HWND g_hFileList = NULL;

WORD DataBitsPerSample() { return g_nDataBits ? g_nDataBits : g_nBitsPerSample; }

DWORD DataBytesPerSample() { return DataBitsPerSample() / 8; }
