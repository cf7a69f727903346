#include "recording_files.h"

#include <stdlib.h>
#include <string.h>

#include <afx.h>

#include "shared_state.h"
#include "wave_devices.h"

WCHAR g_szFileName[MAX_PATH];
WaveFileHeader g_WaveHeader;

namespace {

// The header goes to and from the file in these pieces, each after a seek to its offset.
struct HeaderPiece {
  LONG offset;
  UINT size;
};
const HeaderPiece kHeaderPieces[] = {{0, 4}, {4, 4}, {8, 16}, {24, 4}, {28, 12}, {40, 4}};

// A save never replaces a file: when the numbered name is taken, the next free number.
const LONG kNumbersTried = 10000;

BYTE* HeaderBytes() { return (BYTE*)&g_WaveHeader; }

void ShowFileError(LPCWSTR text) { MessageBoxW(NULL, text, TEXT("error"), MB_OK); }

// The audio in memory becomes empty: nothing is played until the next recording or load.
void ForgetAudio() {
  g_cbData = 0;
  g_msTotal = 0;
  g_msPosition = 0;
}

// Creates the next numbered file that does not exist yet, naming it in g_szFileName.
HANDLE CreateRecordingFile(LONG number) {
  for (LONG tried = 0; tried < kNumbersTried && number >= 0; ++tried, ++number) {
    wsprintfW(g_szFileName, TEXT("Record%ld.wav"), number);
    HANDLE hFile = CreateFileW(g_szFileName, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return hFile;
    if (number == 0x7FFFFFFF) break;
  }
  return INVALID_HANDLE_VALUE;
}

// The text of list entry `index` into a buffer of MAX_PATH characters; FALSE when there
// is no such entry or its text does not fit.
BOOL GetEntryName(int index, WCHAR* name) {
  name[0] = 0;
  if (index == LB_ERR) return FALSE;
  LRESULT length = SendMessageW(g_hFileList, LB_GETTEXTLEN, index, 0);
  if (length == LB_ERR || length < 0 || length >= MAX_PATH) return FALSE;
  return SendMessageW(g_hFileList, LB_GETTEXT, index, (LPARAM)name) != LB_ERR;
}

// The length of the audio in memory from its size, rate and sample size, in whole 10 ms.
void SetLengthFromSize() {
  DWORD bytesPerSecond = g_nDataRate * DataBytesPerSample();
  if (bytesPerSecond == 0) {
    g_msTotal = 0;
    return;
  }
  double seconds = (double)g_cbData / bytesPerSecond;
  g_msTotal = (DWORD)(seconds * 100) * 10;
}

}  // namespace

void InitWaveHeader() {
  memcpy(g_WaveHeader.szRiff, "RIFF", 4);
  memcpy(g_WaveHeader.szWave, "WAVE", 4);
  memcpy(g_WaveHeader.szFmt, "fmt ", 4);
  g_WaveHeader.dwFmtSize = 16;
  g_WaveHeader.wFormatTag = 1;
  g_WaveHeader.wChannels = 1;
  memcpy(g_WaveHeader.szData, "data", 4);
}

void SaveRecording() {
  LRESULT count = SendMessageW(g_hFileList, LB_GETCOUNT, 0, 0);
  if (count < 0) count = 0;
  InitWaveHeader();

  // The samples were captured at the rate and size in force when the recording started;
  // g_msRecorded counts in them, so this never exceeds the bytes the capture wrote.
  DWORD bytesPerSample = DataBytesPerSample();
  g_cbData = g_nDataRate * g_msRecorded / 1000 * bytesPerSample;
  if (g_pAudio == NULL) g_cbData = 0;
  if (g_cbData > g_cbCapture) g_cbData = g_cbCapture;

  g_WaveHeader.dwRiffSize = g_cbData + 36;
  g_WaveHeader.dwSampleRate = g_nDataRate;
  g_WaveHeader.dwBytesPerSec = g_nDataRate * bytesPerSample;
  g_WaveHeader.wBlockAlign = (WORD)bytesPerSample;
  g_WaveHeader.wBitsPerSample = DataBitsPerSample();
  g_WaveHeader.dwDataSize = g_cbData;

  HANDLE hFile = CreateRecordingFile((LONG)count);
  if (hFile == INVALID_HANDLE_VALUE) {
    ShowFileError(TEXT("Save error"));  // the recording stays in memory, unlisted
    return;
  }
  CFile file(hFile);
  try {
    for (const HeaderPiece& piece : kHeaderPieces) {
      file.Seek(piece.offset, CFile::begin);
      file.Write(HeaderBytes() + piece.offset, piece.size);
    }
    file.Seek(WAVE_HEADER_SIZE, CFile::begin);
    file.Write(g_pAudio, g_cbData);
    file.Close();
  } catch (CFileException* e) {
    e->Delete();
    file.Abort();
    ShowFileError(TEXT("Save error"));
    return;
  }
  AddFileToList();
}

void LoadRecording() {
  g_player.Close();
  g_recorder.Stop();  // no device uses the buffer from here on

  // The selected entry's own name: entries and numbers part ways after a Delete, and the
  // list holds WAV files the recorder did not make.
  WCHAR szName[MAX_PATH];
  int index = (int)SendMessageW(g_hFileList, LB_GETCURSEL, 0, 0);
  CFile file;
  if (!GetEntryName(index, szName) || !file.Open(szName, CFile::modeRead | CFile::shareExclusive)) {
    MessageBoxW(NULL, TEXT("Open error"), TEXT("error"), MB_OK);
  } else {
    try {
      DWORD length = file.GetLength();
      if (length <= WAVE_HEADER_SIZE) {
        ForgetAudio();
        file.Close();
        return;
      }
      // Until the data is in, the memory holds no audio to speak of.
      ForgetAudio();
      DWORD cbFile = length - WAVE_HEADER_SIZE;
      for (const HeaderPiece& piece : kHeaderPieces) {
        file.Seek(piece.offset, CFile::begin);
        if (file.Read(HeaderBytes() + piece.offset, piece.size) != piece.size) throw new CFileException(CFileException::endOfFile);
      }
      free(g_pAudio);
      g_pAudio = (BYTE*)malloc(cbFile);
      if (g_pAudio == NULL) {
        MessageBoxW(NULL, TEXT("Memory not enough,Please restart Application again !"), TEXT("STOP!"),
                    MB_OK | MB_ICONEXCLAMATION);
        file.Close();
        return;
      }
      file.Seek(WAVE_HEADER_SIZE, CFile::begin);
      if (file.Read(g_pAudio, cbFile) != cbFile) throw new CFileException(CFileException::endOfFile);
      file.Close();
      g_cbData = cbFile;
      // The samples keep the size the header gives them; a header that names none of the
      // recorder's sizes is taken at the current setting.
      WORD bits = g_WaveHeader.wBitsPerSample;
      g_nDataBits = (bits == 8 || bits == 16) ? bits : g_nBitsPerSample;
    } catch (CFileException* e) {
      e->Delete();
      file.Abort();
      ForgetAudio();
      ShowFileError(TEXT("Read error"));
      return;
    }
  }

  DWORD rate = g_WaveHeader.dwSampleRate;
  if (rate == 8000 || rate == 11025 || rate == 22050) g_nDataRate = rate;
  SetLengthFromSize();
  g_msPosition = 0;
}

void AddFileToList() {
  LRESULT index = SendMessageW(g_hFileList, LB_ADDSTRING, 0, (LPARAM)g_szFileName);
  if (index != LB_ERR) SendMessageW(g_hFileList, LB_SETTOPINDEX, index, 0);
}

void FillFileList() {
  WIN32_FIND_DATAW fd;
  HANDLE hFind = FindFirstFileW(TEXT("*.wav"), &fd);
  if (hFind == INVALID_HANDLE_VALUE) return;
  do {
    wsprintfW(g_szFileName, TEXT("%s"), fd.cFileName);
    AddFileToList();
  } while (FindNextFileW(hFind, &fd));
  FindClose(hFind);
}

void DeleteSelectedFile() {
  int index = (int)SendMessageW(g_hFileList, LB_GETCURSEL, 0, 0);
  WCHAR szName[MAX_PATH];
  BOOL named = GetEntryName(index, szName);
  SendMessageW(g_hFileList, LB_DELETESTRING, index, 0);
  if (named && szName[0]) DeleteFileW(szName);
}
