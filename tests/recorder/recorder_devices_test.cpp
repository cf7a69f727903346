// The recorder's device classes over the board's wave devices: formats, the capture
// buffer size, the volume steps, what each operation leaves open, and every message box
// they show.
#include <functional>
#include <vector>

#include "audio/wave_devices.h"
#include "recorder_fixture.h"
#include "wave_devices.h"

namespace recorder_test {
namespace {

// Adds nothing to RecorderTest: each test starts on a fresh board with no script, the recorder's
// globals reset and the main window up, as Reopen("") sets them in SetUp.
class Devices : public RecorderTest {};

// Shared by every test as the devices' buffer: 22050 bytes is 2 s at 11025 Hz, 8 bits, mono.
// TearDown closes the player and stops the recorder, so no device keeps writing into it after a
// test.
std::vector<BYTE> g_buffer(22050);

TEST_F(Devices, FormatsForEveryRateAndSize) {
  struct Case {
    DWORD rate;
    WORD bits;
    DWORD bytesPerSecond;
    WORD blockAlign;
  };
  // For mono PCM, bytes a second is rate times bits / 8 and the block is bits / 8. For example,
  // 22050 Hz at 16 bits gives 22050 * 2 = 44100 and a block of 2.
  const Case cases[] = {{11025, 8, 11025, 1}, {22050, 16, 44100, 2}, {8000, 16, 16000, 2}, {8000, 8, 8000, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bits");
    CWavePlayer player;
    CWaveRecorder recorder;
    player.SetFormat(1, c.rate, c.bits);
    recorder.SetFormat(1, c.rate, c.bits);
    for (const WAVEFORMATEX& f : {player.m_wfx, recorder.m_wfx}) {
      EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
      EXPECT_EQ(f.nChannels, 1);
      EXPECT_EQ(f.nSamplesPerSec, c.rate);
      EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSecond);
      EXPECT_EQ(f.nBlockAlign, c.blockAlign);
      EXPECT_EQ(f.wBitsPerSample, c.bits);
      EXPECT_EQ(f.cbSize, 0);
    }
  }
  CWaveRecorder recorder;
  // A fresh recorder has a size of 0 until SetBufferSeconds; 60 s then gives 60 * 22050 = 1323000
  // bytes.
  EXPECT_EQ(recorder.GetBufferSize(), 0u);
  recorder.SetBufferSeconds(60);
  EXPECT_EQ(recorder.GetBufferSize(), 1323000u);
}

TEST_F(Devices, VolumeStepsSetDeviceZero) {
  // Six steps fall by 0x3333 from full to silent. Multiplying by 0x10001 copies the 16-bit level
  // into both halves of the DWORD, so both channels get it: step 2 is 0x9999 * 0x10001 =
  // 0x99999999.
  const DWORD levels[] = {0xFFFF, 0xCCCC, 0x9999, 0x6666, 0x3333, 0};
  for (int step = 0; step <= 5; ++step) {
    g_volume.SetLevel(step);
    EXPECT_EQ(g_volume.m_dwLevel, levels[step] * 0x10001u) << "step " << step;
    EXPECT_EQ(audio::DeviceVolume(0), levels[step] * 0x10001u) << "step " << step;
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Devices, EveryMessageBox) {
  const char* const kOpen = "Warning !: Another Application is Use Sound OutPut Or Sound OutPut Cannot Open Device  !";
  struct Case {
    const char* script;
    std::function<BOOL()> call;
    BOOL result;
    std::vector<std::string> boxes;
  };
  auto probeIn = [] { return g_recorder.Probe(11025, 8); };
  // Start and Play take the shared buffer's whole size, so their devices hold g_buffer until the
  // Close and Stop at the end of each case.
  auto startIn = [] { return g_recorder.Start(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8); };
  auto probeOut = [] { return g_player.Probe(11025, 8); };
  auto play = [] { return g_player.Play(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8); };
  // SetLevel gives no result of its own, so the lambda reports whether m_dwLevel took the new
  // value. That is TRUE even when the device refuses, and only the box tells the failure apart.
  auto setLevel = [] {
    g_volume.SetLevel(2);
    return g_volume.m_dwLevel == 0x99999999u;  // the level is kept either way
  };
  // Each case gives Reopen a script that sets up the board before the call, then expects the
  // call's result and the exact boxes it showed, in order. A failed waveInOpen during Probe shows
  // no box, while a failed waveOutOpen shows kOpen.
  const Case cases[] = {
      {"", probeIn, TRUE, {}},
      {"set audio.in 0", probeIn, FALSE, {"Warning: No Sound Device"}},
      {"fault call waveInGetDevCaps", probeIn, FALSE, {"Warning: Cannot determine sound card capabilities !"}},
      {"fault call waveInOpen", probeIn, FALSE, {}},
      {"", startIn, TRUE, {}},
      {"set audio.in 0", startIn, FALSE, {}},
      {"fault call waveInOpen", startIn, FALSE, {}},
      {"fault call waveInPrepareHeader", startIn, FALSE, {"Warning !: Cannot Prepare Header !"}},
      {"fault call waveInAddBuffer", startIn, FALSE, {"Warning !: Cannot Add Buffer !"}},
      {"fault call waveInStart", startIn, FALSE, {"Warning !: Cannot Start Wave In !"}},
      {"", probeOut, TRUE, {}},
      {"set audio.out 0", probeOut, FALSE, {"No Sound Output Device: No Sound Output Device"}},
      {"fault call waveOutGetDevCaps", probeOut, FALSE, {"Warning !: Sound output Cannot determine card capabilities !"}},
      {"fault call waveOutOpen", probeOut, FALSE, {kOpen}},
      {"", play, TRUE, {}},
      {"set audio.out 0", play, FALSE, {kOpen}},
      {"fault call waveOutOpen", play, FALSE, {kOpen}},
      {"fault call waveOutPrepareHeader", play, FALSE, {"Warning !: Sound Output Cannot Prepare Header !"}},
      {"fault call waveOutWrite", play, FALSE, {"Warning !: Sound Output Cannot Write Buffer !"}},
      {"fault call waveOutRestart", play, FALSE, {"Warning !: Sound Output Cannot Start Wave Out !"}},
      {"", setLevel, TRUE, {}},
      {"set audio.out 0", setLevel, TRUE, {"Warning: waveOutSetVolume error"}},
      {"fault call waveOutSetVolume", setLevel, TRUE, {"Warning: waveOutSetVolume error"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // Reopen closes the devices, starts a new board with this case's script and clears the boxes
    // left by the case before.
    Reopen(c.script);
    EXPECT_EQ(c.call(), c.result);
    EXPECT_LINES(c.boxes, TakeBoxes());
    // Closes whatever a failed Start or Play left open before the next case.
    g_player.Close();
    g_recorder.Stop();
  }
}

TEST_F(Devices, ProbesOpenAndCloseWithinTheCall) {
  Mark();
  // Each Probe opens WAVE_MAPPER with its format and closes it before returning, so both handles
  // are null afterwards.
  EXPECT_TRUE(g_recorder.Probe(22050, 16));
  EXPECT_TRUE(g_player.Probe(8000, 8));
  EXPECT_EQ(g_recorder.m_hWaveIn, nullptr);
  EXPECT_EQ(g_player.m_hWaveOut, nullptr);
  const std::vector<std::string> opens = {
      "waveInOpen WAVE_MAPPER PCM 1ch 22050Hz 16bit handle 0x5700 -> MMSYSERR_NOERROR",
      "waveOutOpen WAVE_MAPPER PCM 1ch 8000Hz 8bit handle 0x5701 -> MMSYSERR_NOERROR",
  };
  // The input's open comes first, then the output's, to match the order of the two expected lines.
  std::vector<std::string> seen = TraceSince("wave", "waveInOpen");
  for (const auto& line : TraceSince("wave", "waveOutOpen")) seen.push_back(line);
  EXPECT_LINES(opens, seen);
  // Exactly one close for each device, the one inside its Probe.
  EXPECT_EQ(TraceSince("wave", "waveInClose").size(), 1u);
  EXPECT_EQ(TraceSince("wave", "waveOutClose").size(), 1u);
}

TEST_F(Devices, StopOnlyWaitsWhenNothingIsOpen) {
  Mark();
  board::Millis before = board::Now();
  g_recorder.Stop();
  // With nothing open, Stop still lets 50 ms of board time pass and makes no wave call.
  EXPECT_EQ(board::Now(), before + 50);
  EXPECT_TRUE(TraceSince("wave").empty());

  ASSERT_TRUE(g_recorder.Start(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8));
  Pump(100);
  // 100 ms at 11025 bytes a second is 1102.5 bytes, reported as 1102.
  EXPECT_EQ(g_recorder.GetPositionBytes(), 1102u);
  Mark();
  g_recorder.Stop();
  const std::vector<std::string> closing = {"waveInReset", "waveInStop", "waveInClose"};
  std::vector<std::string> calls;
  // Keeps only the call's name, the text before the first space, so handles and results are not
  // compared.
  for (const auto& line : TraceSince("wave")) calls.push_back(line.substr(0, line.find(' ')));
  EXPECT_LINES(closing, calls);
  EXPECT_EQ(g_recorder.m_hWaveIn, nullptr);
  // Stop has closed the input, so the position query is refused and 0 comes back.
  EXPECT_EQ(g_recorder.GetPositionBytes(), 0u) << "a position query the device refuses gives 0";
  Mark();
  before = board::Now();
  g_recorder.Stop();
  EXPECT_EQ(board::Now(), before + 50);
  EXPECT_TRUE(TraceSince("wave").empty()) << "a second Stop only waits";
}

TEST_F(Devices, AFailedStartOrPlayLeavesTheDeviceOpenUntilStopOrClose) {
  Mark();
  // m_bOpen is false before any Play, and Close then makes no wave call at all.
  g_player.Close();
  EXPECT_FALSE(g_player.m_bOpen);
  EXPECT_TRUE(TraceSince("wave").empty()) << "Close with nothing open does nothing";

  // Both devices open, then fail at the next step: the output keeps its handle with m_bOpen false,
  // and the input keeps its handle too.
  Reopen("fault call waveOutPrepareHeader\nfault call waveInAddBuffer");
  EXPECT_FALSE(g_player.Play(g_buffer.data(), 100, 11025, 8));
  EXPECT_NE(g_player.m_hWaveOut, nullptr);
  EXPECT_FALSE(g_player.m_bOpen);
  EXPECT_FALSE(g_recorder.Start(g_buffer.data(), 100, 11025, 8));
  EXPECT_NE(g_recorder.m_hWaveIn, nullptr);
  // The volume goes to the output held, which stays held for Close.
  HWAVEOUT held = g_player.m_hWaveOut;
  // The volume goes to the handle still held; no second open is made.
  g_player.ApplyVolume(0x12341234);
  EXPECT_EQ(g_player.m_hWaveOut, held);
  DWORD volume = 0;
  EXPECT_EQ(waveOutGetVolume(held, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0x12341234u);
  Mark();
  g_player.Close();
  g_recorder.Stop();
  EXPECT_EQ(TraceSince("wave", "waveOutClose").size(), 1u);
  EXPECT_EQ(TraceSince("wave", "waveInClose").size(), 1u);
  EXPECT_EQ(g_player.m_hWaveOut, nullptr);
  EXPECT_EQ(g_recorder.m_hWaveIn, nullptr);
  // The next ones open again.
  EXPECT_TRUE(g_player.Play(g_buffer.data(), 100, 11025, 8));
  EXPECT_TRUE(g_player.m_bOpen);
  EXPECT_TRUE(g_recorder.Start(g_buffer.data(), 100, 11025, 8));
}

TEST_F(Devices, PauseKeepsTheOutputOpen) {
  ASSERT_TRUE(g_player.Play(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8));
  EXPECT_EQ(g_player.Pause(), MMSYSERR_NOERROR);
  EXPECT_TRUE(g_player.m_bOpen);
  EXPECT_NE(g_player.m_hWaveOut, nullptr);
  g_player.Close();
  EXPECT_FALSE(g_player.m_bOpen);
  // Once closed, Pause returns an error code instead of MMSYSERR_NOERROR.
  EXPECT_NE(g_player.Pause(), MMSYSERR_NOERROR) << "nothing to pause";
}

TEST_F(Devices, ApplyVolume) {
  // Before any Probe or Play there is no format: the open fails and nothing happens.
  Mark();
  // No format has been set yet, so no waveOutSetVolume is made and no box is shown.
  g_player.ApplyVolume(g_volume.m_dwLevel);
  EXPECT_TRUE(TraceSince("wave", "waveOutSetVolume").empty());
  EXPECT_TRUE(TakeBoxes().empty());

  // Nothing plays: device 0 is opened with the last format for the moment.
  ASSERT_TRUE(g_player.Probe(22050, 16));
  Mark();
  // With Probe's last format, ApplyVolume opens device 0, sets the volume, resets the output and
  // closes it again, leaving m_hWaveOut null.
  g_player.ApplyVolume(0x33333333);
  std::vector<std::string> calls;
  for (const auto& line : TraceSince("wave")) calls.push_back(line);
  const std::vector<std::string> opened = {
      "waveOutOpen 0 PCM 1ch 22050Hz 16bit handle 0x5701 -> MMSYSERR_NOERROR",
      "waveOutSetVolume 0x5701 0x33333333 -> MMSYSERR_NOERROR",
      "waveOutReset 0x5701 -> MMSYSERR_NOERROR",
      "waveOutClose 0x5701 -> MMSYSERR_NOERROR",
  };
  EXPECT_LINES(opened, calls);
  EXPECT_EQ(g_player.m_hWaveOut, nullptr);
  // A handle's volume is that output's own: it goes with the output, the device keeps its.
  EXPECT_EQ(audio::DeviceVolume(0), 0xFFFFFFFFu);

  // While one plays, the open output takes it.
  ASSERT_TRUE(g_player.Play(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8));
  Mark();
  // While playing, only the open handle's volume is set: no open, no close, and m_bOpen stays
  // true.
  g_player.ApplyVolume(0);
  const std::vector<std::string> onOpen = {"waveOutSetVolume 0x5702 0x00000000 -> MMSYSERR_NOERROR"};
  EXPECT_LINES(onOpen, TraceSince("wave"));
  EXPECT_TRUE(g_player.m_bOpen);
}

TEST_F(Devices, DestructorsStopTheDevices) {
  Mark();
  {
    CWavePlayer player;
    CWaveRecorder recorder;
    ASSERT_TRUE(player.Play(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8));
    ASSERT_TRUE(recorder.Start(g_buffer.data(), DWORD(g_buffer.size()), 11025, 8));
  }
  EXPECT_EQ(TraceSince("wave", "waveOutClose").size(), 1u);
  EXPECT_EQ(TraceSince("wave", "waveInClose").size(), 1u);
}

}  // namespace
}  // namespace recorder_test
