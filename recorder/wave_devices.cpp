/*
 * Wraps the wave input and output APIs. CWaveRecorder captures mono PCM into one caller-supplied
 * buffer, CWavePlayer plays one span of a buffer, and CVolumeControl sets the output level. Both
 * device classes build their format through FillFormat, and their Probe opens and closes a
 * separate handle only to check a format. Start or Play opens the member handle on device 0,
 * prepares one header over the buffer and starts it; Stop or Close resets and closes that handle,
 * so the buffer must outlive that call. Failures are reported by message boxes as well as by the
 * return value.
 */
#include "wave_devices.h"

#include <string.h>

namespace {

void Warn(LPCWSTR text, LPCWSTR caption) { MessageBoxW(NULL, text, caption, MB_OK); }

// Derives the block size and byte rate from channels and bits: 2 channels of 16 bits at 11025 Hz
// give nBlockAlign 4 and nAvgBytesPerSec 44100.
void FillFormat(WAVEFORMATEX* wfx, WORD channels, DWORD rate, WORD bits) {
  wfx->wFormatTag = WAVE_FORMAT_PCM;
  wfx->nChannels = channels;
  wfx->nSamplesPerSec = rate;
  wfx->nAvgBytesPerSec = rate * (channels * bits) / 8;
  wfx->nBlockAlign = (WORD)(channels * bits / 8);
  wfx->wBitsPerSample = bits;
  wfx->cbSize = 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// CWaveRecorder

CWaveRecorder::CWaveRecorder() : m_hWaveIn(NULL), m_cbBuffer(0), m_bPositionFailed(FALSE) {
  memset(&m_caps, 0, sizeof m_caps);
  memset(&m_hdr, 0, sizeof m_hdr);
  memset(&m_wfx, 0, sizeof m_wfx);
}

// Destruction closes any input still open, after Stop's 50 ms wait.
CWaveRecorder::~CWaveRecorder() { Stop(); }

void CWaveRecorder::SetFormat(WORD channels, DWORD rate, WORD bits) { FillFormat(&m_wfx, channels, rate, bits); }

BOOL CWaveRecorder::Probe(DWORD rate, WORD bits) {
  // Checks in order for any input device, the capabilities of device 0, and whether a mono format
  // at this rate and size opens; only the last failure shows no message.
  if (waveInGetNumDevs() == 0) {
    Warn(TEXT("No Sound Device"), TEXT("Warning"));
    return FALSE;
  }
  if (waveInGetDevCaps(0, &m_caps, sizeof m_caps) != MMSYSERR_NOERROR) {
    Warn(TEXT("Cannot determine sound card capabilities !"), TEXT("Warning"));
    return FALSE;
  }
  SetFormat(1, rate, bits);
  // A handle of its own: an input held by a failed Start stays where Stop finds it.
  HWAVEIN hProbe = NULL;
  if (waveInOpen(&hProbe, WAVE_MAPPER, &m_wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return FALSE;
  waveInClose(hProbe);
  return TRUE;
}

BOOL CWaveRecorder::Start(BYTE* buffer, DWORD bytes, DWORD rate, WORD bits) {
  // Cleared for each recording, so a failed position query in an earlier one does not count
  // against this one.
  m_bPositionFailed = FALSE;
  SetFormat(1, rate, bits);
  // The handle goes back to NULL, so Stop finds nothing to reset or close.
  if (waveInOpen(&m_hWaveIn, 0, &m_wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    m_hWaveIn = NULL;
    return FALSE;
  }
  // The header points into the caller's buffer until the input is closed; LoadRecording calls Stop
  // before it frees that buffer.
  m_hdr.lpData = (LPSTR)buffer;
  m_hdr.dwBufferLength = bytes;
  m_hdr.dwFlags = 0;
  // A prepare that succeeds but leaves flags other than WHDR_PREPARED also counts as a failure.
  // From here on a failure returns FALSE with the input still open, and the next Stop closes it.
  if (waveInPrepareHeader(m_hWaveIn, &m_hdr, sizeof m_hdr) != MMSYSERR_NOERROR || m_hdr.dwFlags != WHDR_PREPARED) {
    Warn(TEXT("Cannot Prepare Header !"), TEXT("Warning !"));
    return FALSE;
  }
  if (waveInAddBuffer(m_hWaveIn, &m_hdr, sizeof m_hdr) != MMSYSERR_NOERROR) {
    Warn(TEXT("Cannot Add Buffer !"), TEXT("Warning !"));
    return FALSE;
  }
  if (waveInStart(m_hWaveIn) != MMSYSERR_NOERROR) {
    Warn(TEXT("Cannot Start Wave In !"), TEXT("Warning !"));
    return FALSE;
  }
  return TRUE;
}

void CWaveRecorder::Stop() {
  Sleep(50);
  if (m_hWaveIn) {
    // Reset stops the input and returns the pending buffer before the handle is closed.
    waveInReset(m_hWaveIn);
    waveInStop(m_hWaveIn);
    waveInClose(m_hWaveIn);
    m_hWaveIn = NULL;
  }
}

DWORD CWaveRecorder::GetPositionBytes() {
  MMTIME mmt;
  memset(&mmt, 0, sizeof mmt);
  mmt.wType = TIME_BYTES;
  mmt.u.cb = 0;
  // A failed query sets m_bPositionFailed, which StopRecording reads, and reports 0 bytes.
  if (waveInGetPosition(m_hWaveIn, &mmt, sizeof mmt) != MMSYSERR_NOERROR) {
    m_bPositionFailed = TRUE;
    return 0;
  }
  return mmt.u.cb;
}

// The size is set in whole seconds at CAPTURE_BYTES_PER_SECOND, apart from the rate and sample
// size later passed to Start.
void CWaveRecorder::SetBufferSeconds(int seconds) { m_cbBuffer = (DWORD)seconds * CAPTURE_BYTES_PER_SECOND; }

// ---------------------------------------------------------------------------
// CWavePlayer

CWavePlayer::CWavePlayer() : m_hWaveOut(NULL), m_bOpen(false) {
  memset(&m_caps, 0, sizeof m_caps);
  memset(&m_hdr, 0, sizeof m_hdr);
  memset(&m_wfx, 0, sizeof m_wfx);
}

CWavePlayer::~CWavePlayer() { Close(); }

void CWavePlayer::SetFormat(WORD channels, DWORD rate, WORD bits) { FillFormat(&m_wfx, channels, rate, bits); }

BOOL CWavePlayer::Probe(DWORD rate, WORD bits) {
  if (waveOutGetNumDevs() == 0) {
    Warn(TEXT("No Sound Output Device"), TEXT("No Sound Output Device"));
    return FALSE;
  }
  if (waveOutGetDevCaps(0, &m_caps, sizeof m_caps) != MMSYSERR_NOERROR) {
    Warn(TEXT("Sound output Cannot determine card capabilities !"), TEXT("Warning !"));
    return FALSE;
  }
  SetFormat(1, rate, bits);
  // A handle of its own, so that a paused output held in m_hWaveOut is never lost.
  HWAVEOUT hProbe = NULL;
  if (waveOutOpen(&hProbe, WAVE_MAPPER, &m_wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    Warn(TEXT("Another Application is Use Sound OutPut Or Sound OutPut Cannot Open Device  !"), TEXT("Warning !"));
    return FALSE;
  }
  waveOutClose(hProbe);
  return TRUE;
}

BOOL CWavePlayer::Play(BYTE* buffer, DWORD bytes, DWORD rate, WORD bits, WORD channels) {
  SetFormat(channels, rate, bits);
  // Play opens device 0 with the audio's own channels, rate and size, while Probe checks only mono
  // at the setting's rate and size.
  if (waveOutOpen(&m_hWaveOut, 0, &m_wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    m_hWaveOut = NULL;
    Warn(TEXT("Another Application is Use Sound OutPut Or Sound OutPut Cannot Open Device  !"), TEXT("Warning !"));
    return FALSE;
  }
  // StartRecording and LoadRecording call Close before they free the buffer this header points
  // into.
  m_hdr.lpData = (LPSTR)buffer;
  m_hdr.dwBufferLength = bytes;
  m_hdr.dwFlags = 0;
  if (waveOutPrepareHeader(m_hWaveOut, &m_hdr, sizeof m_hdr) != MMSYSERR_NOERROR || m_hdr.dwFlags != WHDR_PREPARED) {
    Warn(TEXT("Sound Output Cannot Prepare Header !"), TEXT("Warning !"));
    return FALSE;
  }
  if (waveOutWrite(m_hWaveOut, &m_hdr, sizeof m_hdr) != MMSYSERR_NOERROR) {
    Warn(TEXT("Sound Output Cannot Write Buffer !"), TEXT("Warning !"));
    return FALSE;
  }
  if (waveOutRestart(m_hWaveOut) != MMSYSERR_NOERROR) {
    Warn(TEXT("Sound Output Cannot Start Wave Out !"), TEXT("Warning !"));
    return FALSE;
  }
  // Set only when every step succeeds. An earlier failure leaves m_hWaveOut open with m_bOpen
  // false, and both Close and ApplyVolume still handle that case.
  m_bOpen = true;
  return TRUE;
}

void CWavePlayer::Close() {
  if (m_hWaveOut) {
    waveOutReset(m_hWaveOut);
    waveOutClose(m_hWaveOut);
    m_hWaveOut = NULL;
  }
  m_bOpen = false;
}

// Passes m_hWaveOut as it is, NULL when nothing is open, and returns the API's result.
MMRESULT CWavePlayer::Pause() { return waveOutPause(m_hWaveOut); }

void CWavePlayer::ApplyVolume(DWORD level) {
  // An output still held (playing, paused, or left open by a Play that failed after its
  // open) takes the level itself; opening another over it would lose its handle.
  if (m_bOpen || m_hWaveOut) {
    waveOutSetVolume(m_hWaveOut, level);
    return;
  }
  // With no output held, a temporary one is opened with the last format SetFormat stored, given
  // the level and closed again; failures here show no message.
  if (waveOutOpen(&m_hWaveOut, 0, &m_wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    m_hWaveOut = NULL;
    return;
  }
  waveOutSetVolume(m_hWaveOut, level);
  Close();
}

// ---------------------------------------------------------------------------
// CVolumeControl

CVolumeControl::CVolumeControl() : m_dwLevel(0), m_bChosen(false) {}

CVolumeControl::~CVolumeControl() {}

void CVolumeControl::SetLevel(int step) {
  // (5 - step) * 65535 / 5 in 32 bits, truncating; the level is its low 16 bits.
  LONG v = (LONG)((5 - (LONGLONG)step) * 65535 / 5);
  // Step 0 gives 65535, or 0xFFFF; step 2 gives 3 * 65535 / 5 = 39321, or 0x9999; step 5 gives 0.
  DWORD level = (DWORD)v & 0xFFFF;
  // Multiplying by 65537 copies the 16-bit level into both words, so left and right get the same
  // level: 0x9999 becomes 0x99999999.
  m_dwLevel = level * 65537;
  m_bChosen = true;
  // Device 0 in place of a handle: the level holds whether or not an output is open.
  if (waveOutSetVolume((HWAVEOUT)0, m_dwLevel) != MMSYSERR_NOERROR) Warn(TEXT("waveOutSetVolume error"), TEXT("Warning"));
}
