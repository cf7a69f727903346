/*
 * Defines the globals the recorder's modules share, with their start values, and helpers that give
 * the sample size and frame size of the audio in memory. It also provides a reset that writes the
 * same start values back. The Data helpers read g_nDataBits and g_nDataChannels, which stay 0
 * until a recording or load sets them; until then they fall back to the Option setting and to
 * mono.
 */
#include "shared_state.h"

#include <stdlib.h>
#include <string.h>

#include "recording_files.h"
#include "wave_devices.h"

BYTE* g_pAudio = NULL;
DWORD g_cbCapture = 0;
DWORD g_cbData = 0;
DWORD g_nDataRate = 0;
WORD g_nDataBits = 0;
WORD g_nDataChannels = 0;
DWORD g_msRecorded = 0;
DWORD g_msTotal = 0;
DWORD g_msPosition = 0;
bool g_bCaptureFailed = false;

bool g_bSliderRunning = false;
int g_nSliderTicks = 0;

// These start values are repeated in ResetRecorderState; a change to one must be made in both, or
// a reset would not match a new process.
int g_iRateSel = 1;
DWORD g_nSampleRate = 11025;
int g_iBitsSel = 0;
WORD g_nBitsPerSample = 8;
int g_iChannelSel = 0;

HINSTANCE g_hInst = NULL;
HWND g_hFileList = NULL;
HWND g_hCommandBar = NULL;
bool g_bRecording = false;

WORD DataBitsPerSample() { return g_nDataBits ? g_nDataBits : g_nBitsPerSample; }

// Whole bytes: 8 bits give 1, 16 bits give 2.
DWORD DataBytesPerSample() { return DataBitsPerSample() / 8; }

WORD DataChannels() { return g_nDataChannels ? g_nDataChannels : 1; }

// For example, 2 channels of 16 bits give 4 bytes per frame; with no audio yet and the 8-bit
// setting, 1.
DWORD DataBytesPerFrame() { return DataChannels() * DataBytesPerSample(); }

void ResetRecorderState() {
  free(g_pAudio);
  g_pAudio = NULL;
  g_cbCapture = 0;
  g_cbData = 0;
  g_nDataRate = 0;
  g_nDataBits = 0;
  g_nDataChannels = 0;
  g_msRecorded = 0;
  g_msTotal = 0;
  g_msPosition = 0;
  g_bCaptureFailed = false;
  g_bSliderRunning = false;
  g_nSliderTicks = 0;
  g_iRateSel = 1;
  g_nSampleRate = 11025;
  g_iBitsSel = 0;
  g_nBitsPerSample = 8;
  g_iChannelSel = 0;
  g_hInst = NULL;
  g_hFileList = NULL;
  g_hCommandBar = NULL;
  g_bRecording = false;
  memset(g_szFileName, 0, sizeof g_szFileName);
  memset(&g_WaveHeader, 0, sizeof g_WaveHeader);

  // The members are zeroed directly rather than through Stop or Close, so no wave function is
  // called here.
  memset(&g_recorder.m_caps, 0, sizeof g_recorder.m_caps);
  memset(&g_recorder.m_hdr, 0, sizeof g_recorder.m_hdr);
  memset(&g_recorder.m_wfx, 0, sizeof g_recorder.m_wfx);
  g_recorder.m_hWaveIn = NULL;
  g_recorder.m_cbBuffer = 0;
  g_recorder.m_bPositionFailed = FALSE;
  memset(&g_player.m_caps, 0, sizeof g_player.m_caps);
  memset(&g_player.m_hdr, 0, sizeof g_player.m_hdr);
  memset(&g_player.m_wfx, 0, sizeof g_player.m_wfx);
  g_player.m_hWaveOut = NULL;
  g_player.m_bOpen = false;
  g_volume.m_dwLevel = 0;
  g_volume.m_bChosen = false;
}
