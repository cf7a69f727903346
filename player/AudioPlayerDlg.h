// The player's dialog: it prepares an MPEG audio file (mpeg_file.cpp), streams its audio
// data to the decoder driver "SNV0:" as the driver asks for it (driver_stream.cpp), and
// shows the file's figures and the progress (AudioPlayerDlg.cpp).
#pragma once

#include <afxwin.h>
#include <afxcmn.h>

#include "audio_driver.h"
#include "resource.h"

// The read buffer: one file read fills it, and it serves four chunks.
#define AUDIO_BUFFER_BYTES 0x12000
// The largest chunk handed to the driver, in 32-bit words.
#define AUDIO_CHUNK_WORDS 0x1200

// m_nState
#define PLAYER_NONE 0     // no file opened yet
#define PLAYER_OPENED 1   // opened and started by "open", or stopped by "stop"
#define PLAYER_PLAYING 2
#define PLAYER_PAUSED 3

class CAudioPlayerDlg : public CDialog {
 public:
  explicit CAudioPlayerDlg(CWnd* pParent = NULL);
  ~CAudioPlayerDlg() override;

  enum { IDD = IDD_AUDIO_PLAYER };

  // File preparation.
  DWORD GetAudioDataLength();
  DWORD FindFirstFrameHeader();
  // The first frame header's bitrate, sampling rate and channels into the shown fields.
  void DecodeFrameHeader(DWORD dwHeader);

  HICON m_hIcon;
  CSliderCtrl m_sliderPos;
  CSliderCtrl m_sliderVolume;
  int m_nPercent;
  CString m_strFileName;
  int m_nBitrate;
  int m_nSampleRate;
  int m_nChannels;
  HANDLE m_hDriver;
  DWORD m_nWordPos;
  BYTE* m_pBuffer;
  CFile m_file;
  bool m_bFileOpen;
  DWORD m_dwDataLength;
  DWORD m_dwBytesInBuffer;
  DWORD m_dwBytesSent;
  int m_nState;
  // The driver's own words; the profile figures it keeps follow the third directly.
  DWORD m_dwDriverA;
  DWORD m_dwDriverB;
  DWORD m_dwDriverC;
  DWORD m_dwIntrTotal;
  DWORD m_dwIntrPeriod;
  DWORD m_dwIntrPeriodAvg;
  DWORD m_dwIntrPeriodMax;
  DWORD m_dwIntrPeriodMin;
  DWORD m_dwNormalTime;
  DWORD m_dwNormalTimeAvg;
  DWORD m_dwNormalTimeMax;
  DWORD m_dwNormalTimeMin;
  DWORD m_dwTotalPlay;
  DWORD m_dwTotalNormal;
  float m_fRatio;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnOpen();
  afx_msg void OnPlay();
  afx_msg void OnPause();
  afx_msg void OnStop();
  afx_msg void OnCommbox();
  afx_msg LRESULT OnDriverNeedData(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDriverEnd(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnDriverNotify(WPARAM wParam, LPARAM lParam);

  // The streaming's steps.
  void StartDriver();
  // "open" once the user has chosen a file: checks and opens it, prepares it and starts
  // the driver on it.
  void OpenChosenFile(const CString& strPath, const CString& strName, const CString& strExt);
  void SendRequest(DWORD dwCode, LPVOID pIn, DWORD dwInSize);
  // Hands the driver dwWords words of the buffer from m_nWordPos and moves past them.
  void SendChunk(DWORD dwWords);
  // Reads the next stretch of the file into the buffer: the bytes it got, 0 at the end
  // of the file, once the file is closed, without a buffer, or when the read fails.
  DWORD FillBuffer();
  // The words of the buffer's data, the last one padded.
  DWORD WordsInBuffer() const;
  void ReleaseBuffer();
  void ShowProgress(int nPercent);

  // The tag at the head of the file: skips it and returns the audio data length.
  DWORD SkipTag();
  // One byte of the file; FALSE at its end or when the read fails.
  BOOL ReadByte(BYTE& b);

  DECLARE_MESSAGE_MAP()
};
