// The audio decoder driver "SNV0:" as the player talks to it: request codes, their
// in-buffers (records of addresses in the player's memory) and the driver's messages.
#pragma once

#include <windows.h>

#define IOCTL_AUDIO_INIT 0
#define IOCTL_AUDIO_OPEN 1
#define IOCTL_AUDIO_WRITE 3
#define IOCTL_AUDIO_PLAY 4
#define IOCTL_AUDIO_PAUSE 5
#define IOCTL_AUDIO_STOP 6
#define IOCTL_AUDIO_SETUP 8
#define IOCTL_AUDIO_COMMBOX 9

#define WM_AUDIO_NEED_DATA (WM_USER + 1000)
#define WM_AUDIO_END (WM_USER + 1001)
#define WM_AUDIO_NOTIFY (WM_USER + 1002)
#define WM_AUDIO_END_ALT (WM_USER + 1003)

// IOCTL_AUDIO_INIT: the three words the driver keeps; the profile figures follow the third.
struct AudioInitArgs {
  DWORD* pDriverA;
  DWORD* pDriverB;
  DWORD* pDriverC;
};

// IOCTL_AUDIO_OPEN: the stream's format word (0) and its data length in bytes.
struct AudioOpenArgs {
  DWORD* pFormat;
  DWORD* pDataLength;
};

// IOCTL_AUDIO_WRITE: a chunk of the audio data and its length in 32-bit words.
struct AudioWriteArgs {
  BYTE* pData;
  DWORD* pWordCount;
  DWORD* pScratch;
};
