// The recorder's three small classes over the wave-audio interface: capture into one
// buffer of the caller's, playback of one span of it, and the output volume. Devices are
// opened without callbacks and with one header over the whole buffer; the caller polls
// the capture position and closes the output itself. Failures are shown in a message box
// here and reported to the caller as FALSE.
#pragma once

#include <windows.h>
#include <mmsystem.h>

// Bytes counted to one second of capture buffer, whatever the format.
#define CAPTURE_BYTES_PER_SECOND 22050

class CWaveRecorder {
 public:
  CWaveRecorder();
  virtual ~CWaveRecorder();

  // Whether the input opens in this format (opened and closed again).
  BOOL Probe(DWORD rate, WORD bits);
  // One capture into the whole buffer, which must stay allocated until Stop returns.
  BOOL Start(BYTE* buffer, DWORD bytes, DWORD rate, WORD bits);
  void Stop();
  // Bytes captured since Start; 0 when the device cannot tell, which m_bPositionFailed
  // then records until the next Start.
  DWORD GetPositionBytes();
  DWORD GetBufferSize() { return m_cbBuffer; }
  void SetBufferSeconds(int seconds);
  void SetFormat(WORD channels, DWORD rate, WORD bits);

  WAVEINCAPS m_caps;
  HWAVEIN m_hWaveIn;
  WAVEHDR m_hdr;
  WAVEFORMATEX m_wfx;
  DWORD m_cbBuffer;
  BOOL m_bPositionFailed;
};

class CWavePlayer {
 public:
  CWavePlayer();
  virtual ~CWavePlayer();

  // Whether the output opens in this format (opened and closed again).
  BOOL Probe(DWORD rate, WORD bits);
  // Plays the span in one request; it must stay allocated until Close returns.
  BOOL Play(BYTE* buffer, DWORD bytes, DWORD rate, WORD bits, WORD channels = 1);
  void Close();
  MMRESULT Pause();
  void ApplyVolume(DWORD level);
  void SetFormat(WORD channels, DWORD rate, WORD bits);

  WAVEOUTCAPS m_caps;
  HWAVEOUT m_hWaveOut;
  WAVEHDR m_hdr;
  WAVEFORMATEX m_wfx;
  bool m_bOpen;
};

class CVolumeControl {
 public:
  CVolumeControl();
  virtual ~CVolumeControl();

  // Step 0 (loudest) to 5 (silent), applied to output device 0.
  void SetLevel(int step);

  DWORD m_dwLevel;  // the same 16-bit level in the low (left) and high (right) half
  bool m_bChosen;   // a step has been chosen in this run; until then the device keeps its own level
};

// The one object of each class, defined with the main window in this order: player,
// recorder, volume. Their destructors stop the devices when the program ends.
extern CWavePlayer g_player;
extern CWaveRecorder g_recorder;
extern CVolumeControl g_volume;
