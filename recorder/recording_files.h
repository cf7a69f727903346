// Recording files: every recording is saved at once as a numbered RIFF/WAVE file in the
// root folder, and the main window's list box names the WAV files of that folder. A
// listed file is loaded back into the audio buffer before it is played.
#pragma once

#include <windows.h>

#define WAVE_HEADER_SIZE 44

// The 44 bytes at the start of every recording file, little-endian; the PCM samples
// follow to the end of the file.
struct WaveFileHeader {
  char szRiff[4];        // "RIFF"
  DWORD dwRiffSize;      // data size + 36
  char szWave[4];        // "WAVE"
  char szFmt[4];         // "fmt "
  DWORD dwFmtSize;       // 16
  WORD wFormatTag;       // 1, PCM
  WORD wChannels;        // 1
  DWORD dwSampleRate;    // Hz
  DWORD dwBytesPerSec;   // rate x bytes per sample
  WORD wBlockAlign;      // bytes per sample
  WORD wBitsPerSample;   // 8 or 16
  char szData[4];        // "data"
  DWORD dwDataSize;      // bytes of samples
};
static_assert(sizeof(WaveFileHeader) == WAVE_HEADER_SIZE, "the header is 44 bytes without padding");

// The name being saved or listed. Sized for the longest name the file system allows, so
// that every file found is listed under its own full name.
extern WCHAR g_szFileName[MAX_PATH];
// The header of the last file saved or loaded.
extern WaveFileHeader g_WaveHeader;

void InitWaveHeader();
void SaveRecording();
void LoadRecording();
void AddFileToList();
void FillFileList();
void DeleteSelectedFile();
