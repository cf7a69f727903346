// record end to end: the real executable on a fresh board with a scenario script,
// checked by the files it leaves, the speaker's output, its screen and what `show`
// prints; and two runs on one board (a second instance, the system colour).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "startup/parts.h"
#include "support/board_fixture.h"
#include "support/png_image.h"
#include "support/run_program.h"
#include "support/sound.h"

namespace {

namespace fs = std::filesystem;
using testing_support::FreshDir;
using testing_support::Le16;
using testing_support::Le32;
using testing_support::ProgramPath;
using testing_support::ReadFile;
using testing_support::RunProgram;
using testing_support::RunResult;
using Bytes = std::vector<uint8_t>;

// The 44-byte header of a mono PCM recording, field by field.
void ExpectHeader(const Bytes& file, uint32_t rate, uint32_t bits, uint32_t dataBytes) {
  ASSERT_GE(file.size(), 44u);
  auto tag = [&](size_t at, size_t n) { return std::string(file.begin() + at, file.begin() + at + n); };
  EXPECT_EQ(tag(0, 4), "RIFF");
  EXPECT_EQ(Le32(file, 4), dataBytes + 36);
  EXPECT_EQ(tag(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(file, 16), 16u);
  EXPECT_EQ(Le16(file, 20), 1u);  // PCM
  EXPECT_EQ(Le16(file, 22), 1u);  // mono
  EXPECT_EQ(Le32(file, 24), rate);
  EXPECT_EQ(Le32(file, 28), rate * bits / 8);
  EXPECT_EQ(Le16(file, 32), bits / 8);
  EXPECT_EQ(Le16(file, 34), bits);
  EXPECT_EQ(tag(36, 4), "data");
  EXPECT_EQ(Le32(file, 40), dataBytes);
}

// The samples of a recording as floats in -1..1.
std::vector<float> Samples(const Bytes& file, int bits) {
  std::vector<float> x;
  for (size_t i = 44; i + bits / 8 <= file.size(); i += bits / 8)
    x.push_back(bits == 8 ? (file[i] - 128) / 128.0f : int16_t(Le16(file, i)) / 32768.0f);
  return x;
}

class RecordScenario : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDir("record"); }
  void TearDown() override {
    std::error_code ec;
    if (!HasFailure()) fs::remove_all(dir_, ec);
  }
  fs::path Board() const { return dir_ / "board"; }
  RunResult Run(const std::string& scriptName, std::map<std::string, std::string> env = {}) {
    env["BOARD_DIR"] = Board().string();
    env["BOARD_SCRIPT"] = std::string(RECORD_SCENARIOS) + "/" + scriptName;
    return RunProgram(ProgramPath("record"), {}, env);
  }
  // Power of 440 Hz in the speaker's left channel over a stretch of board time.
  double SpeakerTone(const testing_support::Sound& s, double from, double to) {
    return testing_support::Power(s.Channel(0, from, to), 440, s.rate);
  }
  fs::path dir_;
};

struct ToneCase {
  const char* script;
  uint32_t rate, bits;
};

class RecordTone : public RecordScenario, public ::testing::WithParamInterface<ToneCase> {};

// Ten seconds of a tone recorded, saved with its header, and played back where the
// script played it.
TEST_P(RecordTone, TenSecondsSavedAndPlayed) {
  const ToneCase& c = GetParam();
  RunResult r = Run(c.script);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("[MessageBox]"), std::string::npos) << r.err;

  std::string text = ReadFile((Board() / "fs/Record0.wav").string());
  Bytes file(text.begin(), text.end());
  uint32_t dataBytes = c.rate * 10 * (c.bits / 8);
  ASSERT_EQ(file.size(), 44 + dataBytes) << r.err;
  ExpectHeader(file, c.rate, c.bits, dataBytes);
  auto recorded = Samples(file, c.bits);
  EXPECT_GT(testing_support::Power(recorded, 440, c.rate), 0.01) << "the microphone's tone is in the file";
  EXPECT_FALSE(fs::exists(Board() / "fs/Record1.wav"));

  auto speaker = testing_support::ReadSound(Board() / "speaker.wav");
  ASSERT_EQ(speaker.rate, 44100);
  // The program ends with the output still open (Playing): the file keeps what sounded
  // before the end too.
  // The start sound (440 Hz) as Record is clicked at 0.5 s; the stop sound (880 Hz) after
  // Stop at 10.605 s and the capture's 50-ms wait.
  struct Sound {
    const char* what;
    double from, to;
    int heard, silent;
  };
  const Sound sounds[] = {{"the start sound", 0.5, 0.6, 440, 880}, {"the stop sound", 10.66, 10.75, 880, 440}};
  for (const Sound& s : sounds) {
    auto stretch = speaker.Channel(0, s.from, s.to);
    double heard = testing_support::Power(stretch, s.heard, speaker.rate);
    EXPECT_GT(heard, 0.01) << s.what;
    EXPECT_LT(testing_support::Power(stretch, s.silent, speaker.rate), heard / 100) << s.what;
  }
  EXPECT_LT(SpeakerTone(speaker, 1.0, 10.0), 1e-4) << "nothing sounds while recording";
  double played = SpeakerTone(speaker, 12.0, 21.0);
  EXPECT_GT(played, 0.01) << "the recording plays from 11.5 s to 21.5 s";
  EXPECT_LT(SpeakerTone(speaker, 21.8, 22.4), played / 100) << "and ends there";
}

INSTANTIATE_TEST_SUITE_P(Settings, RecordTone,
                         ::testing::Values(ToneCase{"record_tone.script", 11025, 8},
                                           ToneCase{"record_option.script", 22050, 16},
                                           ToneCase{"record_answered_at_once.script", 22050, 16}),
                         [](const auto& info) {
                           std::string name = info.param.script;
                           return name.substr(0, name.find('.'));
                         });

TEST_F(RecordScenario, OptionDialogShowsTheLastClosingsSelections) {
  RunResult r = Run("record_option.script");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const char* shown : {"22050 HZ", "16 bits", "Stereo"}) EXPECT_NE(r.err.find(shown), std::string::npos) << shown;
}

TEST_F(RecordScenario, MainWindowAfterARecording) {
  RunResult r = Run("record_tone.script");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  testing_support::Image shot = testing_support::ReadPng(Board() / "record_main.png");
  ASSERT_EQ(shot.width, 800) << r.err;
  // The button row, 2 x 27 pixels above the screen's bottom: after Play the Pause button
  // (two black bars) stands in Stop's place, at x 22 to 43.
  int black = 0;
  for (int x = 22; x < 44; ++x) black += shot.At(x, 437) == 0x000000;
  EXPECT_GT(black, 0) << "the Pause button's picture";
  EXPECT_EQ(shot.At(400, 300), 0xFFFFFFu);
}

TEST_F(RecordScenario, NoSoundDeviceShowsItsBoxOnTheScreen) {
  RunResult r = Run("record_no_device.script");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("[MessageBox] Warning: No Sound Device\n"), std::string::npos) << r.err;
  testing_support::Image shot = testing_support::ReadPng(Board() / "record_no_device.png");
  ASSERT_EQ(shot.width, 800) << r.err;
  // The box, centred on the screen over the white main window: its active caption's blue.
  int caption = 0;
  for (int y = 140; y < 340; ++y)
    for (int x = 250; x < 550; ++x) {
      uint32_t p = shot.At(x, y);  // navy, as the screen's format keeps it
      caption += (p & 0xFFFF00) == 0 && (p & 0xFF) >= 0x78 && (p & 0xFF) <= 0x88;
    }
  EXPECT_GT(caption, 500) << "the box's caption";
}

TEST_F(RecordScenario, DeleteRemovesTheEntryAndItsFile) {
  RunResult r = Run("record_delete.script");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(fs::exists(Board() / "fs/Record0.wav"));
  EXPECT_TRUE(fs::exists(Board() / "fs/Record1.wav"));
  size_t list = r.err.rfind("id 2 class \"LISTBOX\"");
  ASSERT_NE(list, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("count 1", list), std::string::npos) << r.err;
}

TEST_F(RecordScenario, AboutByAltSlashClosedByOk) {
  RunResult r = Run("record_about.script");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  size_t first = r.err.find("About Record");
  ASSERT_NE(first, std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Record Version 1.0"), std::string::npos);
  // The second listing, after OK, has no About box.
  size_t secondShow = r.err.rfind("script:");
  EXPECT_EQ(r.err.find("About Record", secondShow), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(Board() / "record_about.png"));
}

// Runs that must end: each script as a scenario of its own, with what its run shows.
TEST_F(RecordScenario, RunsEndAndTheirBoxesCanBeAnswered) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> errHas;  // in this order
    const char* goneAfter = "";       // never after the last of them
  } const cases[] = {
      // The recorder's globals stop the recording as they are destroyed, and sleep while
      // the device's events are due.
      {"quit while recording", "wait 300\nclick 2000\nwait 1000\nquit\n", {}},
      // The slider's handler finds no wave output and says so in a box; the next line
      // answers it, and the dialog closes after.
      {"a box opened by a slider", "set audio.out 0\nwait 300\nclick 2008\nwait 300\nslider 1001 2\nwait 300\nok\n"
       "wait 300\nshow\nclose\nwait 300\nquit\n",
       {"[MessageBox] Warning: waveOutSetVolume error", "script:7: ok"}},
      // The same with no wait between the lines: each line waits until what the one
      // before it opened is up.
      {"a click, a slider and its box with no wait between",
       "set audio.out 0\nwait 300\nclick 2008\nslider 1001 2\nok\nclose\nwait 1\nshow\nquit\n",
       {"[MessageBox] Warning: waveOutSetVolume error", "script:5: ok", "script:8: show"}, "Volumn"},
      // A click on a caption box closes its dialog at the click: a listing a moment later
      // has no dialog.
      {"About closed by its caption's OK box",
       "wait 300\nkey alt+/\nwait 300\nshow\nclick 453 184\nwait 1\nshow\nquit\n",
       {"title \"About Record\"", "script:7: show"}, "About Record"},
      {"Volume closed by its close box", "wait 300\nclick 2008\nwait 300\nshow\nclick 789 253\nwait 1\nshow\nquit\n",
       {"title \"Volumn\"", "script:7: show"}, "Volumn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Board());
    fs::create_directories(Board());
    std::string script = (dir_ / "run.script").string();
    ASSERT_TRUE(testing_support::WriteFile(script, c.script));
    RunResult r = RunProgram(ProgramPath("record"), {},
                             {{"BOARD_DIR", Board().string()}, {"BOARD_SCRIPT", script}, {"BOARD_TRACE", "script"}}, 30);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    size_t at = 0;
    for (const auto& has : c.errHas) {
      size_t found = r.err.find(has, at);
      EXPECT_NE(found, std::string::npos) << has << "\nin:\n" << r.err;
      if (found != std::string::npos) at = found;
    }
    if (*c.goneAfter) {
      EXPECT_EQ(r.err.find(c.goneAfter, at), std::string::npos) << c.goneAfter << "\nin:\n" << r.err;
    }
    EXPECT_EQ(r.err.find("board: the program"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("no message box is up"), std::string::npos) << r.err;
  }
}

// Waits, at most 20 s, until the board's list of windows shown to other processes holds
// a line with `entry`.
bool WaitForListedWindow(const fs::path& board, const std::string& entry) {
  return testing_support::WaitForText((board / "peers" / "windows").string(), entry);
}

// A second start finds the running recorder, brings it (with its open dialog) to the
// front and ends with 0, leaving no window behind.
TEST_F(RecordScenario, SecondInstanceBringsTheFirstForward) {
  fs::create_directories(Board());
  // The first takes its lines at the console, so it stays with its dialog up until the
  // second has been and gone, however long that takes.
  testing_support::Background first =
      testing_support::StartProgram(ProgramPath("record"), {}, {{"BOARD_DIR", Board().string()}},
                                    (dir_ / "first.out").string(), (dir_ / "first.err").string(), true);
  ASSERT_TRUE(testing_support::Type(first, "wait 200\nmenu \"File/Option\"\n"));
  bool listed = WaitForListedWindow(Board(), " =RECORD =Record") && WaitForListedWindow(Board(), " =Dialog =OPTION");
  EXPECT_TRUE(listed) << "the first instance's window and dialog never came up";
  RunResult second =
      RunProgram(ProgramPath("record"), {}, {{"BOARD_DIR", Board().string()}, {"BOARD_TRACE", "win"}}, 20);
  EXPECT_TRUE(testing_support::Type(first, "close\nwait 200\nquit\n"));
  EXPECT_EQ(testing_support::Reap(first), 0) << testing_support::ReadFile(first.err);
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.err.find("CreateWindowExW"), std::string::npos) << "the second makes no window";
  EXPECT_NE(second.err.find(" | owned) in process "), std::string::npos) << second.err;
  EXPECT_NE(second.err.find(": done"), std::string::npos) << second.err;
}

// The window colour set at start is the system's: the next program on the board starts
// with it.
TEST_F(RecordScenario, WindowColourStaysWhiteForTheNextProgram) {
  fs::create_directories(Board());
  auto inChild = [&](COLORREF set) {
    return testing_support::RunInChild([&] {
      board::SessionOptions options;
      options.dir = Board().string();
      options.virtualClock = true;
      options.console = false;
      std::string error;
      if (!startup::OpenBoard(options, &error)) return 2;
      if (set != CLR_INVALID) {
        INT element = COLOR_WINDOW;
        SetSysColors(1, &element, &set);
      }
      COLORREF now = GetSysColor(COLOR_WINDOW);
      board::CloseSession();
      return now == 0xFFFFFF ? 0 : 1;
    });
  };
  ASSERT_EQ(inChild(RGB(0x12, 0x34, 0x56)).exitCode, 1);  // another colour first
  ASSERT_EQ(inChild(CLR_INVALID).exitCode, 1);
  std::string script = (dir_ / "idle.script").string();
  ASSERT_TRUE(testing_support::WriteFile(script, "wait 200\nquit\n"));
  RunResult r = RunProgram(ProgramPath("record"), {}, {{"BOARD_DIR", Board().string()}, {"BOARD_SCRIPT", script}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(inChild(CLR_INVALID).exitCode, 0) << "white after the recorder ended";
}

}  // namespace
