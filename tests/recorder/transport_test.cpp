// The transport over the board's wave devices on the virtual clock: the button table
// after each command, the time and size formulas at their edges, what the commands do
// to the devices, the timers and the slider, and their message boxes.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <commctrl.h>

#include "audio/wave_devices.h"
#include "devices/speaker.h"
#include "recorder_fixture.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "support/run_program.h"
#include "support/sound.h"
#include "transport.h"
#include "wave_devices.h"

namespace recorder_test {
namespace {

class Transport : public RecorderTest {
 protected:
  // Each transport button as shown (V) or hidden (h) and enabled (E) or disabled (d), in
  // the order Record Stop Play Pause SkipStart SkipEnd | their grey twins.
  std::string Buttons() const {
    const int live[] = {IDC_RECORD, IDC_STOP, IDC_PLAY, IDC_PAUSE, IDC_SKIP_START, IDC_SKIP_END};
    const int grey[] = {IDC_RECORD_OFF, IDC_STOP_OFF, IDC_PLAY_OFF, IDC_SKIP_START_OFF, IDC_SKIP_END_OFF};
    auto state = [&](int id) {
      LONG style = GetWindowLongW(Item(id), GWL_STYLE);
      return std::string(style & WS_VISIBLE ? "V" : "h") + (style & WS_DISABLED ? "d" : "E");
    };
    std::string s;
    for (int id : live) s += state(id) + " ";
    s += "|";
    for (int id : grey) s += " " + state(id);
    return s;
  }
  void Settings(DWORD rate, WORD bits) {
    g_nSampleRate = rate;
    g_iRateSel = rate == 8000 ? 0 : rate == 11025 ? 1 : 2;
    g_nBitsPerSample = bits;
    g_iBitsSel = bits == 16 ? 1 : 0;
  }
  // The span the output was last handed: its offset in the audio buffer and its size.
  DWORD SpanOffset() const { return DWORD(reinterpret_cast<BYTE*>(g_player.m_hdr.lpData) - g_pAudio); }
  DWORD SpanBytes() const { return g_player.m_hdr.dwBufferLength; }
  // Records for `ms` of board time at the settings.
  void Record(board::Millis ms) {
    StartRecording(main_);
    Pump(ms);
    StopRecording(main_);
  }
};

TEST_F(Transport, ButtonTableAfterEachCommand) {
  struct Step {
    const char* command;
    void (*run)(HWND);
    const char* buttons;
  };
  const char* const kRecording = "hd VE hd hd hd hd | Vd hd Vd Vd Vd";
  const char* const kStopped = "VE hd VE hE VE VE | hd Vd hd hd hd";
  const char* const kPlaying = "hd hd hd VE VE VE | Vd hd Vd hd hd";
  const char* const kPaused = "VE hd VE hd Vd Vd | hd Vd hd hd hd";
  const Step steps[] = {
      {"Record", StartRecording, kRecording},  {"Stop", StopRecording, kStopped},
      {"Play", StartPlayback, kPlaying},       {"Pause", PausePlayback, kPaused},
      {"Play", StartPlayback, kPlaying},       {"Skip to start", SkipToStart, kPlaying},
      {"Skip to end", SkipToEnd, kPlaying},    {"Pause", PausePlayback, kPaused},
      {"Record", StartRecording, kRecording},  {"Stop", StopRecording, kStopped},
      {"Play", StartPlayback, kPlaying},       {"Record", StartRecording, kRecording},
  };
  // At start-up the grey twins are shown and disabled, and only Record can be pressed.
  EXPECT_EQ(Buttons(), "VE hd hd hd hd hd | Vd Vd Vd Vd Vd");
  for (const auto& s : steps) {
    s.run(main_);
    EXPECT_EQ(Buttons(), s.buttons) << "after " << s.command;
    Pump(1000);
  }
  EXPECT_EQ(IsWindowEnabled(Item(IDC_VOLUME)), TRUE) << "the transport never touches the volume button";
}

TEST_F(Transport, TimeAndSizeAtTheEdges) {
  struct Case {
    const char* what;
    DWORD rate;
    WORD bits;
    board::Millis recordFor;
    DWORD pinnedPosition;  // 0: as the microphone delivers on the clock
    DWORD msRecorded, msTotal, cbData, spanBytes, spanOffset;
  };
  const Case cases[] = {
      {"10 s at 11025 Hz 8 bits", 11025, 8, 10005, 0, 10000, 10000, 110250, 110250, 0},
      {"10 s at 11025 Hz 16 bits", 11025, 16, 10005, 0, 10000, 10000, 220500, 220500, 0},
      {"100,100 bytes at 11025 Hz 8 bits", 11025, 8, 15, 100100, 9079, 9070, 100095, 99996, 99},
      {"12,345 bytes at 8000 Hz 8 bits", 8000, 8, 15, 12345, 1543, 1540, 12344, 12320, 24},
      {"stopped before the first tick", 11025, 8, 5, 0, 0, 0, 0, 0, 0},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.rate, c.bits);
    StartRecording(main_);
    if (c.pinnedPosition) audio::PinInputPosition(c.pinnedPosition);
    Pump(c.recordFor);
    StopRecording(main_);
    EXPECT_EQ(g_msRecorded, c.msRecorded);
    EXPECT_EQ(g_msTotal, c.msTotal);
    EXPECT_EQ(g_cbData, c.cbData);
    std::vector<uint8_t> file = ReadFile("Record" + std::to_string(number++) + ".wav");
    EXPECT_EQ(file.size(), 44 + c.cbData);
    StartPlayback(main_);
    EXPECT_TRUE(g_player.m_bOpen);
    EXPECT_EQ(SpanBytes(), c.spanBytes);
    EXPECT_EQ(SpanOffset(), c.spanOffset);
    EXPECT_EQ(g_player.m_wfx.nSamplesPerSec, c.rate);
    EXPECT_EQ(g_player.m_wfx.wBitsPerSample, c.bits);
    EXPECT_TRUE(TakeBoxes().empty());
  }
  // What was saved is the microphone's tone.
  std::vector<uint8_t> file = ReadFile("Record0.wav");
  std::vector<float> samples;
  for (size_t i = 44; i < file.size(); ++i) samples.push_back((file[i] - 128) / 128.0f);
  EXPECT_GT(testing_support::Power(samples, 440, 11025), 0.01);
  EXPECT_LT(testing_support::Power(samples, 1000, 11025), 0.001);
}

TEST_F(Transport, ARecordingKeepsTheFormatItStartedWith) {
  Settings(11025, 8);
  StartRecording(main_);
  Pump(1000);
  Settings(22050, 16);  // the Option dialog closes while it runs
  Pump(1005);
  StopRecording(main_);
  EXPECT_EQ(g_msRecorded, 2000u);
  EXPECT_EQ(g_cbData, 22050u) << "never more than was captured";
  std::vector<uint8_t> file = ReadFile("Record0.wav");
  ASSERT_EQ(file.size(), 44u + 22050);
  EXPECT_EQ(Le32(file, 24), 11025u);
  EXPECT_EQ(Le32(file, 28), 11025u);
  EXPECT_EQ(Le16(file, 32), 1);
  EXPECT_EQ(Le16(file, 34), 8);

  Mark();
  StartPlayback(main_);
  const std::vector<std::string> opens = {
      "waveOutOpen WAVE_MAPPER PCM 1ch 22050Hz 16bit handle 0x5702 -> MMSYSERR_NOERROR",  // the probe: the settings
      "waveOutOpen 0 PCM 1ch 11025Hz 8bit handle 0x5703 -> MMSYSERR_NOERROR",  // the audio as it was recorded
  };
  EXPECT_LINES(opens, TraceSince("wave", "waveOutOpen"));
  EXPECT_EQ(SpanBytes(), 22050u);
  EXPECT_EQ(SpanOffset(), 0u);
}

TEST_F(Transport, ACaptureCountPastTheBufferIsNotBelieved) {
  StartRecording(main_);
  audio::PinInputPosition(2000000);
  Pump(15);
  EXPECT_EQ(g_msRecorded, 120000u) << "the buffer's 1,323,000 bytes at 11025 Hz with 8 bits";
  StopRecording(main_);
  EXPECT_EQ(g_cbData, 1323000u);
}

TEST_F(Transport, ALoadedFilePlaysInItsOwnFormat) {
  // 100,095 bytes of data, an odd count: the span ends with the last whole sample frame
  // and starts on one.
  struct Case {
    DWORD rate;
    WORD bits, channels;
    DWORD msTotal, spanBytes, spanOffset;
  };
  const Case cases[] = {
      {11025, 16, 1, 4530, 99886, 208},
      {48000, 16, 2, 520, 99840, 252},
      {22050, 8, 2, 2260, 99666, 428},
      {8000, 8, 1, 12510, 100080, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bits " << c.channels << " channels");
    WriteFile("Song.wav", WaveFile(c.rate, c.bits, 100095, 0x80, c.channels));
    Reopen("");
    Settings(11025, 8);
    Select(0);
    StartPlayback(main_);
    EXPECT_EQ(g_msTotal, c.msTotal);
    EXPECT_EQ(g_player.m_wfx.nSamplesPerSec, c.rate);
    EXPECT_EQ(g_player.m_wfx.wBitsPerSample, c.bits);
    EXPECT_EQ(g_player.m_wfx.nChannels, c.channels);
    EXPECT_EQ(SpanBytes(), c.spanBytes);
    EXPECT_EQ(SpanOffset(), c.spanOffset);
    EXPECT_TRUE(g_player.m_bOpen);
    EXPECT_TRUE(TakeBoxes().empty());
  }
}

TEST_F(Transport, PlayWithoutAudioHandsTheOutputNothing) {
  // The capture buffer cannot be allocated: the recording runs with nothing captured.
  FailNextMalloc(1323000);
  StartRecording(main_);
  EXPECT_LINES({"STOP!: Memory not enough,Please restart Application again !"}, TakeBoxes());
  EXPECT_EQ(g_pAudio, nullptr);
  EXPECT_EQ(g_recorder.m_hWaveIn, nullptr) << "the device is never handed a missing buffer";
  Pump(1005);
  StopRecording(main_);
  EXPECT_LINES({"error: Record error"}, TakeBoxes());
  EXPECT_EQ(g_cbData, 0u);
  EXPECT_FALSE(std::filesystem::exists(FilePath("Record0.wav"))) << "nothing recorded, nothing saved";
  StartPlayback(main_);
  EXPECT_EQ(SpanBytes(), 0u);

  // A load that fails leaves no audio to play, however long the last one was.
  Settings(11025, 8);
  Record(2005);
  ASSERT_EQ(g_cbData, 22050u);
  Reopen("fault call ReadFile nth 2");
  WriteFile("Song.wav", WaveFile(11025, 8, 5000));
  FillFileList();
  Select(0);
  StartPlayback(main_);
  EXPECT_EQ(SpanBytes(), 0u);
}

TEST_F(Transport, MessageBoxesOfRecordAndPlay) {
  const char* const kOpen = "Warning !: Another Application is Use Sound OutPut Or Sound OutPut Cannot Open Device  !";
  // A recording whose capture never ran, or that nothing could measure, is not saved:
  // the user is told instead of finding an empty file.
  const std::vector<std::string> kNothing = {"error: Record error"};
  struct Case {
    const char* script;
    std::vector<std::string> atRecord;
    std::vector<std::string> atPlay;
    bool plays;
    std::vector<std::string> atStop = {};
  };
  const Case cases[] = {
      {"", {}, {}, true},
      {"set audio.in 0", {"Warning: No Sound Device"}, {}, true, kNothing},
      {"fault call waveInStart", {"Warning !: Cannot Start Wave In !"}, {}, true, kNothing},
      {"fault call waveInOpen nth 2", {}, {}, true, kNothing},  // the capture's open, after the probe's
      {"fault call waveInGetPosition always", {}, {}, true, kNothing},
      {"fault call waveInClose nth 1", {}, {}, true, kNothing},  // the probe's close: the input stays held
      {"fault call SetTimer nth 2", {}, {}, true, kNothing},    // the 10-ms tick
      {"set audio.out 0",
       {},
       {"No Sound Output Device: No Sound Output Device", "Warning!: play Warning !", kOpen, "error!: OpenOutput error!"},
       false},
      {"fault call waveOutOpen", {}, {kOpen, "Warning!: play Warning !"}, true},
      {"fault call waveOutOpen nth 2", {}, {kOpen, "error!: OpenOutput error!"}, false},
      {"fault call waveOutWrite", {}, {"Warning !: Sound Output Cannot Write Buffer !", "error!: OpenOutput error!"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::filesystem::remove_all(FilePath(""));
    Reopen(c.script);
    StartRecording(main_);
    EXPECT_LINES(c.atRecord, TakeBoxes());
    EXPECT_EQ(Buttons(), "hd VE hd hd hd hd | Vd hd Vd Vd Vd") << "recording all the same";
    Pump(1005);
    StopRecording(main_);
    EXPECT_LINES(c.atStop, TakeBoxes());
    EXPECT_EQ(std::filesystem::exists(FilePath("Record0.wav")), c.atStop.empty());
    EXPECT_EQ(ListEntries().size(), c.atStop.empty() ? 1u : 0u);
    StartPlayback(main_);
    EXPECT_LINES(c.atPlay, TakeBoxes());
    EXPECT_EQ(g_player.m_bOpen, c.plays);
    EXPECT_EQ(Buttons(), "hd hd hd VE VE VE | Vd hd Vd hd hd") << "playing all the same";
  }
}

TEST_F(Transport, PlayAfterPauseProbesTheHeldOutput) {
  // The paused output still holds its stream when Play probes the device; the device mixes
  // several, so the probe opens beside it and no warning comes. Play then closes the paused
  // output and plays from the beginning.
  Record(2005);
  double start = board::Now() / 1000.0;
  StartPlayback(main_);
  Pump(500);
  PausePlayback(main_);
  Pump(1000);
  StartPlayback(main_);
  EXPECT_LINES(std::vector<std::string>{}, TakeBoxes());
  EXPECT_TRUE(g_player.m_bOpen);
  EXPECT_EQ(SpanBytes(), 22050u);
  EXPECT_EQ(SpanOffset(), 0u);
  // The speaker: the recording up to the pause, then nothing while it stays paused.
  g_player.Close();
  devices::speaker::Render();
  testing_support::Sound s = testing_support::ReadSound(dir_ / "speaker.wav");
  EXPECT_GT(testing_support::Power(s.Channel(0, start + 0.05, start + 0.45), 440, s.rate), 0.01);
  EXPECT_LT(testing_support::Peak(s.Channel(0, start + 0.55, start + 1.45)), 0.01) << "paused";
}

TEST_F(Transport, EveryPlaybackStartsAtTheBeginning) {
  Record(2005);
  for (void (*command)(HWND) : {StartPlayback, SkipToEnd, SkipToStart, SkipToEnd}) {
    Pump(700);
    command(main_);
    EXPECT_EQ(g_msPosition, 0u);
    EXPECT_EQ(SpanBytes(), 22050u);
    EXPECT_EQ(SpanOffset(), 0u);
  }
  EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Transport, RecordWhilePlayingClosesTheOutputFirst) {
  Record(1005);
  StartPlayback(main_);
  Pump(300);
  Mark();
  StartRecording(main_);
  std::vector<std::string> calls;
  for (const auto& line : TraceSince("wave")) {
    std::string call = line.substr(0, line.find(' '));
    if (call == "waveInOpen") call = line.substr(0, line.find(" PCM"));  // with its device
    calls.push_back(call);
  }
  const std::vector<std::string> expected = {
      "waveInGetNumDevs", "waveInGetDevCaps", "waveInOpen WAVE_MAPPER", "waveInClose",
      "waveOutReset",          "waveOutClose",     "waveInOpen 0",           "waveInPrepareHeader",
      "waveInAddBuffer",       "waveInStart",
  };
  EXPECT_LINES(expected, calls);
  EXPECT_FALSE(g_player.m_bOpen);
}

TEST_F(Transport, StopEndsTheCaptureBeepsAndSaves) {
  StartRecording(main_);
  Pump(2505);
  EXPECT_EQ(SliderPos(), 1);
  Mark();
  board::Millis before = board::Now();
  StopRecording(main_);
  EXPECT_EQ(board::Now(), before + 50) << "the capture's fixed wait";
  const std::vector<std::string> beeps = {"MessageBeep 0xffffffff -> TRUE", "MessageBeep 0xffffffff -> TRUE"};
  EXPECT_LINES(beeps, TraceSince("wave", "MessageBeep"));
  EXPECT_EQ(g_recorder.m_hWaveIn, nullptr);
  EXPECT_EQ(SliderPos(), 0);
  EXPECT_LINES({"Record0.wav"}, ListEntries());
  // No timer runs any more: nothing counts or steps.
  DWORD recorded = g_msRecorded;
  Pump(3000);
  EXPECT_EQ(g_msRecorded, recorded);
  EXPECT_EQ(SliderPos(), 0);
  EXPECT_EQ(g_nSliderTicks, 0);
}

TEST_F(Transport, ARecordingHoldsWhatTheMicrophoneHeardSampleForSample) {
  int number = 0;
  for (WORD bits : {8, 16}) {
    SCOPED_TRACE(bits);
    // 1.5 s of random samples at the recording's rate and width.
    std::vector<uint8_t> heard = WaveFile(11025, bits, 11025 * 3 / 2 * (bits / 8));
    uint32_t seed = 11;
    for (size_t i = 44; i < heard.size(); ++i) heard[i] = uint8_t((seed = seed * 1664525 + 1013904223) >> 24);
    auto path = dir_ / "heard.wav";
    ASSERT_TRUE(testing_support::WriteFile(path.string(), std::string(heard.begin(), heard.end())));
    Reopen("set audio.mic file " + path.string() + "\n");
    Settings(11025, bits);
    Record(1005);
    std::vector<uint8_t> file = ReadFile("Record" + std::to_string(number++) + ".wav");
    ASSERT_EQ(file.size(), 44u + 11025 * (bits / 8));
    EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), heard.begin() + 44));
  }
}

TEST_F(Transport, TheSliderCount) {
  struct Step {
    const char* command;
    void (*run)(HWND);
    board::Millis then;
    int pos, ticks;
  };
  const Step steps[] = {
      // One second after Record from a fresh count the slider shows 0, after two 1.
      {"Record", StartRecording, 2005, 1, 2},
      {"Stop", StopRecording, 0, 0, 0},
      {"Play", StartPlayback, 1005, 0, 1},
      {"Skip to end", SkipToEnd, 1000, 1, 2},  // the count goes on
      {"Skip to start", SkipToStart, 0, 0, 0},
      {"", nullptr, 3000, 2, 3},  // the end of the audio: nothing happens, the slider steps on
      {"Pause", PausePlayback, 2000, 0, 0},
      {"Play", StartPlayback, 2000, 1, 2},
      {"Record", StartRecording, 1000, 2, 3},  // the count goes on from the playback's
  };
  for (const auto& s : steps) {
    if (s.run) s.run(main_);
    Pump(s.then);
    EXPECT_EQ(SliderPos(), s.pos) << "after " << s.command;
    EXPECT_EQ(g_nSliderTicks, s.ticks) << "after " << s.command;
  }
}

TEST_F(Transport, PlayLoadsTheSelectedEntryEachTime) {
  Record(1005);
  Select(0);
  Mark();
  StartPlayback(main_);
  SkipToStart(main_);
  SkipToEnd(main_);
  EXPECT_EQ(TraceSince("file", "CreateFileW \"Record0.wav\"").size(), 3u);
  Select(-1);
  Mark();
  StartPlayback(main_);
  EXPECT_TRUE(TraceSince("file", "CreateFileW").empty()) << "with no selection the audio in memory plays";
  EXPECT_EQ(SpanBytes(), 11025u);
}

TEST_F(Transport, ALoadFreesTheAudioOnlyAfterTheOutputLetGoOfIt) {
  // The output reads the audio from memory as it plays: a load that freed or refilled the
  // buffer before closing the output would put the new file (or freed memory) where the
  // recording sounded.
  Settings(11025, 8);
  Record(2005);
  ASSERT_EQ(g_cbData, 22050u);
  WriteFile("Song.wav", WaveFile(11025, 8, 22050, 0x80));  // as long, and silent
  FillFileList();
  Select(-1);
  double start = board::Now() / 1000.0;
  StartPlayback(main_);
  Pump(600);
  int song = -1;
  for (int i = 0; i < int(ListEntries().size()); ++i)
    if (ListEntries()[i].find("Song") != std::string::npos) song = i;
  ASSERT_GE(song, 0);
  Select(song);
  StartPlayback(main_);
  g_player.Close();
  devices::speaker::Render();
  testing_support::Sound s = testing_support::ReadSound(dir_ / "speaker.wav");
  auto played = s.Channel(0, start + 0.05, start + 0.55);
  EXPECT_GT(testing_support::Power(played, 440, s.rate), 0.01) << "the recording, up to the load";
  EXPECT_LT(testing_support::Peak(s.Channel(0, start + 0.62, start + 1.0)), 0.01) << "then the silent song";
}

TEST_F(Transport, TheRateOfTheRecordingPlaysAfterTheSettingChanged) {
  Settings(11025, 8);
  Record(1005);
  Settings(22050, 8);
  Mark();
  StartPlayback(main_);
  const std::vector<std::string> opens = {
      "waveOutOpen WAVE_MAPPER PCM 1ch 22050Hz 8bit handle 0x5702 -> MMSYSERR_NOERROR",
      "waveOutOpen 0 PCM 1ch 11025Hz 8bit handle 0x5703 -> MMSYSERR_NOERROR",
  };
  EXPECT_LINES(opens, TraceSince("wave", "waveOutOpen"));
}

}  // namespace
}  // namespace recorder_test
