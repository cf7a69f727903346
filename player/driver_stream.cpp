// Streaming to the decoder driver: the player opens "SNV0:" at its start, hands it the
// audio data of each opened file chunk by chunk as the driver asks, and follows the
// buttons with play, pause and stop requests. The player checks no request's result.
#include "AudioPlayerDlg.h"

void CAudioPlayerDlg::SendRequest(DWORD dwCode, LPVOID pIn, DWORD dwInSize) {
  DWORD dwReturned = 0;
  DeviceIoControl(m_hDriver, dwCode, pIn, dwInSize, NULL, 0, &dwReturned, NULL);
}

void CAudioPlayerDlg::StartDriver() {
  m_hDriver = CreateFileW(_T("SNV0:"), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                          NULL);
  // Without the driver the dialog carries on; its requests then fail unseen.
  if (m_hDriver == INVALID_HANDLE_VALUE) MessageBox(_T("driver open failed !"));
  AudioInitArgs init = {&m_dwDriverA, &m_dwDriverB, &m_dwDriverC};
  SendRequest(IOCTL_AUDIO_INIT, &init, sizeof(init));
  SendRequest(IOCTL_AUDIO_SETUP, NULL, 0);
}

void CAudioPlayerDlg::SendChunk(DWORD dwWords) {
  DWORD dwScratch = 0;
  // Without a buffer there is nothing to point at: only an empty chunk goes.
  AudioWriteArgs write = {m_pBuffer ? m_pBuffer + 4 * m_nWordPos : NULL, &dwWords, &dwScratch};
  SendRequest(IOCTL_AUDIO_WRITE, &write, sizeof(write));
  m_nWordPos += dwWords;
}

DWORD CAudioPlayerDlg::FillBuffer() {
  if (!m_pBuffer || m_file.m_hFile == CFile::hFileNull) return 0;
  DWORD dwRead;
  try {
    dwRead = m_file.Read(m_pBuffer, AUDIO_BUFFER_BYTES);
  } catch (CFileException* e) {
    // A read that fails ends the data here.
    e->Delete();
    return 0;
  }
  // The driver takes whole words: the last 1 to 3 bytes of the data go padded with zeros.
  for (DWORD i = dwRead; i % 4; i++) m_pBuffer[i] = 0;
  return dwRead;
}

DWORD CAudioPlayerDlg::WordsInBuffer() const { return (m_dwBytesInBuffer + 3) / 4; }

void CAudioPlayerDlg::ReleaseBuffer() {
  if (m_pBuffer) LocalFree(m_pBuffer);
  m_pBuffer = NULL;
}

void CAudioPlayerDlg::ShowProgress(int nPercent) {
  m_sliderPos.SetPos(nPercent);
  m_nPercent = nPercent;
  UpdateData(FALSE);
}

void CAudioPlayerDlg::OpenChosenFile(const CString& strPath, const CString& strName, const CString& strExt) {
  m_strFileName = strName;
  UpdateData(FALSE);

  static const LPCTSTR s_extensions[] = {_T("mp3"), _T("MP3"), _T("mp2"), _T("MP2"), _T("mp1"), _T("MP1")};
  BOOL bSupported = FALSE;
  for (int i = 0; i < (int)(sizeof(s_extensions) / sizeof(s_extensions[0])); i++)
    if (strExt == s_extensions[i]) bSupported = TRUE;
  if (!bSupported) {
    MessageBox(_T("not supported"));
    return;
  }
  if (!m_file.Open(strPath, CFile::modeRead)) {
    MessageBox(_T("file open error"));
    return;
  }
  m_bFileOpen = true;

  DecodeFrameHeader(FindFirstFrameHeader());
  UpdateData(FALSE);

  // Without a buffer the file's data cannot be read: the driver gets empty chunks and
  // plays out at once.
  m_pBuffer = (BYTE*)LocalAlloc(LMEM_FIXED, AUDIO_BUFFER_BYTES);
  m_dwDataLength = GetAudioDataLength();
  m_nWordPos = 0;
  m_dwBytesInBuffer = FillBuffer();

  DWORD dwFormat = 0;
  AudioOpenArgs open = {&dwFormat, &m_dwDataLength};
  SendRequest(IOCTL_AUDIO_OPEN, &open, sizeof(open));

  DWORD dwWords = WordsInBuffer();
  SendChunk(dwWords < AUDIO_CHUNK_WORDS ? dwWords : AUDIO_CHUNK_WORDS);
  dwWords = WordsInBuffer() - m_nWordPos;
  SendChunk(dwWords < AUDIO_CHUNK_WORDS ? dwWords : AUDIO_CHUNK_WORDS);
  SendRequest(IOCTL_AUDIO_PLAY, NULL, 0);
  m_nState = PLAYER_OPENED;
}

LRESULT CAudioPlayerDlg::OnDriverNeedData(WPARAM, LPARAM) {
  DWORD dwAvailable = m_pBuffer ? WordsInBuffer() - m_nWordPos : 0;
  DWORD dwWords = dwAvailable < AUDIO_CHUNK_WORDS ? dwAvailable : AUDIO_CHUNK_WORDS;
  SendChunk(dwWords);
  if (m_pBuffer && m_nWordPos == AUDIO_BUFFER_BYTES / 4) {
    m_dwBytesInBuffer = FillBuffer();
    m_nWordPos = 0;
  }
  m_dwBytesSent += 4 * dwWords;
  // Nothing to measure against in an empty file.
  int nPercent = m_dwDataLength ? (int)((ULONGLONG)m_dwBytesSent * 100 / m_dwDataLength) : 0;
  ShowProgress(nPercent);
  return 0;
}

void CAudioPlayerDlg::OnStop() {
  if (m_nState == PLAYER_NONE) return;
  SendRequest(IOCTL_AUDIO_STOP, NULL, 0);
  m_nState = PLAYER_OPENED;
  m_dwBytesSent = 0;
  ShowProgress(0);
  m_file.Close();
}

LRESULT CAudioPlayerDlg::OnDriverEnd(WPARAM, LPARAM) {
  SendRequest(IOCTL_AUDIO_STOP, NULL, 0);
  ShowProgress(0);
  return 0;
}

void CAudioPlayerDlg::OnPlay() {
  if (m_nState == PLAYER_NONE) return;
  SendRequest(IOCTL_AUDIO_PLAY, NULL, 0);
  m_nState = PLAYER_PLAYING;
}

void CAudioPlayerDlg::OnPause() {
  if (m_nState == PLAYER_NONE) return;
  SendRequest(IOCTL_AUDIO_PAUSE, NULL, 0);
  m_nState = PLAYER_PAUSED;
}

void CAudioPlayerDlg::OnCommbox() { SendRequest(IOCTL_AUDIO_COMMBOX, NULL, 0); }

LRESULT CAudioPlayerDlg::OnDriverNotify(WPARAM, LPARAM) { return 0; }
