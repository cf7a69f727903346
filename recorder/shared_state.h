// State that the recorder's modules share: the one audio buffer with its sizes, lengths,
// rate and play position, the position slider's count, the Option settings, and two
// handles of the main window. Everything is touched on the user-interface thread only.
#pragma once

#include <windows.h>

// Audio in memory.
extern BYTE* g_pAudio;        // the single audio buffer (malloc), null when there is none
extern DWORD g_cbCapture;     // size of the capture buffer of the current recording, bytes
extern DWORD g_cbData;        // bytes of audio in g_pAudio, never more than its block
extern DWORD g_nDataRate;     // sample rate of the audio in memory, Hz
extern WORD g_nDataBits;      // sample size of the audio in memory, 8 or 16 (0 before any)
extern WORD g_nDataChannels;  // channels of the audio in memory, 1 or 2 (0 before any: mono)
extern DWORD g_msRecorded;    // milliseconds captured so far; after a recording, its length
extern DWORD g_msTotal;       // length of the audio in memory, a multiple of 10 ms
extern DWORD g_msPosition;    // where Play starts, ms from the beginning of the audio
// The running recording's capture failed to start or to be measured (no buffer, the
// input not opened or started, a timer or a position query refused).
extern bool g_bCaptureFailed;

// Position slider.
extern bool g_bSliderRunning;  // the 1-second timer steps the slider while set
extern int g_nSliderTicks;     // next slider position: seconds since the count restarted

// Option settings: they last for one run.
extern int g_iRateSel;            // index in the sample-rate list
extern DWORD g_nSampleRate;       // 8000, 11025 or 22050
extern int g_iBitsSel;            // index in the sample-size list: 0 for 8 bits, 1 for 16
extern WORD g_nBitsPerSample;     // 8 or 16
extern int g_iChannelSel;         // index in the channel list; selection only

// Window handles.
extern HINSTANCE g_hInst;
extern HWND g_hFileList;
// The main window's command bar; NULL until the window is created.
extern HWND g_hCommandBar;
// A recording started by the Record command (button or held record key) is running.
extern bool g_bRecording;

// Sample size of the audio in memory, and its bytes per sample: the audio keeps its own,
// so that a change of the setting never reinterprets audio recorded or loaded with the
// other one. Before there is any audio, the setting's.
WORD DataBitsPerSample();
DWORD DataBytesPerSample();
// Channels of the audio in memory (recordings are mono), and the bytes of one sample frame.
WORD DataChannels();
DWORD DataBytesPerFrame();

// Every global of the recorder, the device objects' members and the file header back at
// the values a new process starts with. The audio buffer is freed; the devices are not
// touched, since the handles may belong to a board that is gone.
void ResetRecorderState();
