// The recorder's load of a listed WAV file, on any bytes: whatever the header says, the
// audio in memory is a run of the file's bytes after its first 44 in a format the output
// plays (or none, the file refused), and the span handed to the output lies inside it on
// whole sample frames. Played as a user would: the file selected in the list, then Play;
// the script answers the message boxes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include <windows.h>

#include "fuzz_target.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "transport.h"
#include "wave_devices.h"

CWavePlayer g_player;
CWaveRecorder g_recorder;
CVolumeControl g_volume;


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  // A refused file's box comes up after the load's 50-ms wait; Play's own boxes after it.
  const std::string answers = "wait 60\nok\nwait 10\nok\nwait 10\nok\nwait 10\nok\n";
  if (!fuzz::OpenBoard(&answers, &error)) fuzz::Fail(error);
  ResetRecorderState();
  g_nDataRate = 11025;  // as a first recording leaves it

  std::filesystem::create_directories(fuzz::ScratchDir() / "fs");
  {
    std::ofstream out(fuzz::ScratchDir() / "fs" / "Fuzz.wav", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  // Either sample-size setting: the audio must keep its own.
  g_nBitsPerSample = (size & 1) ? 16 : 8;
  g_iBitsSel = (size & 1) ? 1 : 0;

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"FuzzMain";
  RegisterClassW(&wc);
  HWND main = CreateWindowExW(0, u"FuzzMain", u"Record", WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
  g_hFileList = CreateWindowExW(0, u"listbox", u"", WS_CHILD | WS_VISIBLE, 0, 26, 480, 200, main,
                                reinterpret_cast<HMENU>(IDC_FILELIST), nullptr, nullptr);
  if (!main || !g_hFileList) fuzz::Fail("no window for the recorder");
  ResetTransportState();
  FillFileList();
  SendMessageW(g_hFileList, LB_SETCURSEL, 0, 0);
  StartPlayback(main);

  if (size <= WAVE_HEADER_SIZE) {
    if (g_cbData != 0) fuzz::Fail("audio from a file without any");
  } else if (g_cbData) {
    if (!g_pAudio || g_cbData > size - WAVE_HEADER_SIZE) fuzz::Fail("more audio than the file holds");
    if (std::search(data + WAVE_HEADER_SIZE, data + size, g_pAudio, g_pAudio + g_cbData) == data + size)
      fuzz::Fail("the samples are not a run of the file's bytes");
  }
  if (g_msTotal % 10 != 0 || g_msPosition != 0) fuzz::Fail("length or position off");
  if (g_cbData && g_nDataBits != 8 && g_nDataBits != 16) fuzz::Fail("the audio has no sample size");
  if (g_cbData && g_nDataChannels != 1 && g_nDataChannels != 2) fuzz::Fail("the audio has no channel count");
  const BYTE* span = reinterpret_cast<const BYTE*>(g_player.m_hdr.lpData);
  DWORD bytes = g_player.m_hdr.dwBufferLength;
  if (bytes && (span < g_pAudio || span + bytes > g_pAudio + g_cbData)) fuzz::Fail("span outside the audio");
  if (bytes && ((span - g_pAudio) % DataBytesPerFrame() || bytes % DataBytesPerFrame()))
    fuzz::Fail("span not on whole sample frames");
  if (!g_player.m_bOpen && g_nDataRate >= 8000 && g_nDataRate <= 48000) fuzz::Fail("nothing plays");

  g_player.Close();
  DestroyWindow(main);
  ResetRecorderState();
  return 0;
}
