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

// Whether anything at all goes by this name: a file, a folder, a link.
BOOL NameTaken(LPCWSTR name) {
  if (GetFileAttributesW(name) != INVALID_FILE_ATTRIBUTES) return TRUE;
  DWORD error = GetLastError();
  return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

// Creates the next numbered file that does not exist yet in any form, naming it in
// g_szFileName.
HANDLE CreateRecordingFile(LONG number) {
  for (LONG tried = 0; tried < kNumbersTried && number >= 0; ++tried, ++number) {
    wsprintfW(g_szFileName, TEXT("Record%ld.wav"), number);
    HANDLE hFile = CreateFileW(g_szFileName, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile != INVALID_HANDLE_VALUE) return hFile;
    DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && !NameTaken(g_szFileName)) return INVALID_HANDLE_VALUE;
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
  DWORD bytesPerSecond = g_nDataRate * DataBytesPerFrame();
  if (bytesPerSecond == 0) {
    g_msTotal = 0;
    return;
  }
  double seconds = (double)g_cbData / bytesPerSecond;
  g_msTotal = (DWORD)(seconds * 100) * 10;
}

// Where a file's samples lie and how they are laid out.
struct WaveLayout {
  DWORD dataOffset;
  DWORD dataBytes;
  WORD channels;  // 1 or 2
  DWORD rate;     // 0: the header names none
  WORD bits;      // 8 or 16; 0: the header names none
  BOOL playable;  // PCM the output can play
};

const WORD kFormatExtensible = 0xFFFE;
const DWORD kFormatBytesRead = 40;  // up to the first word of an extensible format's subformat

void ReadExact(CFile& file, DWORD offset, void* buffer, UINT bytes) {
  file.Seek((LONG)offset, CFile::begin);
  if (file.Read(buffer, bytes) != bytes) throw new CFileException(CFileException::endOfFile);
}

WORD Word(const BYTE* p) { return (WORD)(p[0] | p[1] << 8); }
DWORD Dword(const BYTE* p) { return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24; }

// The layout from g_WaveHeader, which holds the file's first 44 bytes. A RIFF file whose
// format chunk is not the plain 16 bytes right before its data (an extensible format, a
// chunk between them) is read chunk by chunk, so that no header byte is taken for a
// sample. Any other file counts as 44 bytes of header and samples to its end.
void ReadLayout(CFile& file, DWORD length, WaveLayout* wave) {
  BYTE format[kFormatBytesRead];
  memset(format, 0, sizeof format);
  memcpy(format, &g_WaveHeader.wFormatTag, 16);
  wave->dataOffset = WAVE_HEADER_SIZE;
  wave->dataBytes = length - WAVE_HEADER_SIZE;
  BOOL riff = memcmp(g_WaveHeader.szRiff, "RIFF", 4) == 0 && memcmp(g_WaveHeader.szWave, "WAVE", 4) == 0;
  BOOL plain = memcmp(g_WaveHeader.szFmt, "fmt ", 4) == 0 && g_WaveHeader.dwFmtSize == 16 &&
               memcmp(g_WaveHeader.szData, "data", 4) == 0;
  if (riff && !plain) {
    BOOL haveFormat = FALSE, haveData = FALSE;
    DWORD at = 12;
    while (!haveData && at + 8 <= length) {
      BYTE chunk[8];
      ReadExact(file, at, chunk, 8);
      DWORD size = Dword(chunk + 4);
      DWORD body = at + 8;
      if (memcmp(chunk, "fmt ", 4) == 0) {
        memset(format, 0, sizeof format);
        DWORD take = size < kFormatBytesRead ? size : kFormatBytesRead;
        if (take > length - body) take = length - body;
        ReadExact(file, body, format, take);
        haveFormat = TRUE;
      } else if (memcmp(chunk, "data", 4) == 0) {
        wave->dataOffset = body;
        wave->dataBytes = size < length - body ? size : length - body;
        haveData = TRUE;
      }
      if (size > length - body) break;  // the last chunk, cut short
      at = body + size + (size & 1);
    }
    if (!haveData) wave->dataBytes = 0;
    if (!haveFormat) memset(format, 0, sizeof format);
  }
  WORD tag = Word(format);
  WORD channels = Word(format + 2);
  wave->rate = Dword(format + 4);
  wave->bits = Word(format + 14);
  // An extensible format names the true one in the first word of its subformat.
  if (tag == kFormatExtensible && Word(format + 16) >= 22) tag = Word(format + 24);
  wave->channels = channels ? channels : 1;
  wave->playable =
      tag == WAVE_FORMAT_PCM && wave->channels <= 2 && (wave->bits == 0 || wave->bits == 8 || wave->bits == 16);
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
    DeleteFileW(g_szFileName);  // no broken recording is left to be listed at the next start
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
      for (const HeaderPiece& piece : kHeaderPieces) {
        file.Seek(piece.offset, CFile::begin);
        if (file.Read(HeaderBytes() + piece.offset, piece.size) != piece.size) throw new CFileException(CFileException::endOfFile);
      }
      WaveLayout wave;
      ReadLayout(file, length, &wave);
      if (!wave.playable) {
        // A format the output cannot play would sound as noise.
        file.Close();
        ShowFileError(TEXT("Open error"));
        return;
      }
      if (wave.dataBytes == 0) {
        file.Close();
        return;
      }
      free(g_pAudio);
      g_pAudio = (BYTE*)malloc(wave.dataBytes);
      if (g_pAudio == NULL) {
        MessageBoxW(NULL, TEXT("Memory not enough,Please restart Application again !"), TEXT("STOP!"),
                    MB_OK | MB_ICONEXCLAMATION);
        file.Close();
        return;
      }
      file.Seek((LONG)wave.dataOffset, CFile::begin);
      if (file.Read(g_pAudio, wave.dataBytes) != wave.dataBytes) throw new CFileException(CFileException::endOfFile);
      file.Close();
      g_cbData = wave.dataBytes;
      // The samples keep the size and channels the header gives them; a header that
      // names no sample size is taken at the current setting.
      g_nDataBits = wave.bits ? wave.bits : g_nBitsPerSample;
      g_nDataChannels = wave.channels;
      if (wave.rate) g_nDataRate = wave.rate;
    } catch (CFileException* e) {
      e->Delete();
      file.Abort();
      ForgetAudio();
      ShowFileError(TEXT("Read error"));
      return;
    }
  }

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
  // The entry goes with its file only: a file that stays keeps its entry.
  if (named && szName[0] && !DeleteFileW(szName)) {
    ShowFileError(TEXT("Delete error"));
    return;
  }
  SendMessageW(g_hFileList, LB_DELETESTRING, index, 0);
}
