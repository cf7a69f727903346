// The recorder's load of a listed WAV file, on any bytes: the header is taken as it
// comes, and whatever it says, the audio in memory, its length and the span handed to
// the output stay inside what was read. Played as a user would: the file selected in
// the list, then Play.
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

namespace {

// The program as it starts, its devices' handles belonging to the last board.
void ResetRecorder() {
  std::free(g_pAudio);
  g_pAudio = nullptr;
  g_cbCapture = g_cbData = g_msRecorded = g_msTotal = g_msPosition = 0;
  g_nDataBits = 0;
  g_nDataRate = 11025;  // as a first recording leaves it
  g_bSliderRunning = false;
  g_nSliderTicks = 0;
  std::memset(&g_WaveHeader, 0, sizeof g_WaveHeader);
  g_player.m_hWaveOut = nullptr;
  g_player.m_bOpen = false;
  std::memset(&g_player.m_wfx, 0, sizeof g_player.m_wfx);
  g_recorder.m_hWaveIn = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (!fuzz::OpenBoard(nullptr, &error)) fuzz::Fail(error);
  ResetRecorder();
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
  } else if (g_cbData != size - WAVE_HEADER_SIZE || !g_pAudio) {
    fuzz::Fail("the audio in memory is not the file's data");
  } else if (std::memcmp(g_pAudio, data + WAVE_HEADER_SIZE, g_cbData) != 0) {
    fuzz::Fail("the samples differ from the file's");
  }
  if (g_msTotal % 10 != 0 || g_msPosition != 0) fuzz::Fail("length or position off");
  if (g_cbData && g_nDataBits != 8 && g_nDataBits != 16) fuzz::Fail("the audio has no sample size");
  const BYTE* span = reinterpret_cast<const BYTE*>(g_player.m_hdr.lpData);
  DWORD bytes = g_player.m_hdr.dwBufferLength;
  if (bytes && (span < g_pAudio || span + bytes > g_pAudio + g_cbData)) fuzz::Fail("span outside the audio");
  if (!g_player.m_bOpen) fuzz::Fail("nothing plays");

  g_player.Close();
  DestroyWindow(main);
  std::free(g_pAudio);
  g_pAudio = nullptr;
  return 0;
}
