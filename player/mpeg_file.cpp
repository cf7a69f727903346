// File preparation: where the audio data of an MPEG audio file begins (after an ID3v2
// tag at its head), how long it is, and what its first frame header says.
#include "AudioPlayerDlg.h"

// MPEG-1 Layer III bitrates (kbit/s) by bitrate index; free format 0, forbidden -1.
static const int BITRATE_KBPS[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
// MPEG-1 sampling frequencies (Hz) by index; reserved 0.
static const int SAMPLE_RATE_HZ[4] = {44100, 48000, 32000, 0};
// Stereo, joint stereo, dual channel, single channel.
static const int CHANNEL_COUNT[4] = {2, 2, 2, 1};

#define ID3_HEADER_BYTES 10

BOOL CAudioPlayerDlg::ReadByte(BYTE& b) {
  try {
    return m_file.Read(&b, 1) == 1;
  } catch (CFileException* e) {
    e->Delete();
    return FALSE;
  }
}

DWORD CAudioPlayerDlg::SkipTag() {
  try {
    DWORD dwLength = m_file.GetLength();
    BYTE id[3];
    m_file.Seek(0, CFile::begin);
    if (m_file.Read(id, 3) == 3 && id[0] == 0x49 && id[1] == 0x44 && id[2] == 0x33) {
      BYTE size[4];
      m_file.Seek(3, CFile::current);
      // A file that ends inside its tag has no audio data.
      if (m_file.Read(size, 4) != 4) {
        m_file.SeekToEnd();
        return 0;
      }
      // Seven bits a byte in a well-formed tag; each byte is taken whole.
      DWORD dwTagSize = ((((((DWORD)size[0] << 7) | size[1]) << 7) | size[2]) << 7) | size[3];
      DWORD dwSkip = dwTagSize + ID3_HEADER_BYTES;
      if (dwSkip > dwLength) {
        m_file.SeekToEnd();
        return 0;
      }
      m_file.Seek((LONG)dwSkip, CFile::begin);
      return dwLength - dwSkip;
    }
    m_file.Seek(0, CFile::begin);
    return dwLength;
  } catch (CFileException* e) {
    e->Delete();
    return 0;
  }
}

DWORD CAudioPlayerDlg::GetAudioDataLength() { return SkipTag(); }

DWORD CAudioPlayerDlg::FindFirstFrameHeader() {
  LONG nSteps = (LONG)SkipTag();
  // A step reads one byte, or two when the first is 0xFF: N steps cover N bytes.
  for (LONG i = 0; i < nSteps; i++) {
    BYTE b0, b1, b2, b3;
    if (!ReadByte(b0)) break;
    if (b0 != 0xFF) continue;
    if (!ReadByte(b1)) break;
    if ((b1 & 0xE0) != 0xE0) continue;
    if (!ReadByte(b2) || !ReadByte(b3)) break;
    return 0xFF000000 | ((DWORD)b1 << 16) | ((DWORD)b2 << 8) | b3;
  }
  // No header in the audio data.
  return 0;
}

void CAudioPlayerDlg::DecodeFrameHeader(DWORD dwHeader) {
  m_nBitrate = BITRATE_KBPS[(dwHeader >> 12) & 15];
  m_nSampleRate = SAMPLE_RATE_HZ[(dwHeader >> 10) & 3];
  m_nChannels = CHANNEL_COUNT[(dwHeader >> 6) & 3];
}
