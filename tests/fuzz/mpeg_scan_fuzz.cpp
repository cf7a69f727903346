// The player's MPEG file scan over any file: the audio data it finds lies inside the file
// and ends at its end, the scan leaves the file where it says, and a header it reports
// carries the sync bits.
#include <fstream>
#include <string>

#include "AudioPlayerDlg.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (!fuzz::OpenBoard(nullptr, &error)) fuzz::Fail("the board did not open: " + error);
  std::filesystem::create_directories(fuzz::ScratchDir() / "fs");
  {
    std::ofstream out(fuzz::ScratchDir() / "fs" / "scan.mp3", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  CAudioPlayerDlg dlg;
  if (!dlg.m_file.Open(u"\\scan.mp3", CFile::modeRead)) fuzz::Fail("the file did not open");
  DWORD header = dlg.FindFirstFrameHeader();
  DWORD afterHeader = dlg.m_file.GetPosition();
  if (header != 0 && (header & 0xFFE00000) != 0xFFE00000) fuzz::Fail("a header without its sync");
  if (afterHeader > size) fuzz::Fail("the scan went past the end");
  dlg.DecodeFrameHeader(header);
  if (dlg.m_nSampleRate != 0 && dlg.m_nSampleRate != 32000 && dlg.m_nSampleRate != 44100 && dlg.m_nSampleRate != 48000)
    fuzz::Fail("a sampling rate outside the table");
  DWORD length = dlg.GetAudioDataLength();
  DWORD start = dlg.m_file.GetPosition();
  if (length > size || start > size) fuzz::Fail("audio data outside the file");
  if (length != 0 && start + length != size) fuzz::Fail("the audio data does not end at the file's end");
  if (header != 0 && afterHeader < start + 4) fuzz::Fail("a header before the audio data");
  dlg.m_file.Close();
  return 0;
}
