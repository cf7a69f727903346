// sonvale end to end: the real program on a fresh board with a script, an MP3 made at
// test time in its file system; checked by the driver's trace, the speaker's file and the
// screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "player/mp3_fixture.h"
#include "support/board_fixture.h"
#include "support/png_image.h"
#include "support/run_program.h"
#include "support/sound.h"

namespace {

using testing_support::Power;
using testing_support::RunProgram;
using testing_support::RunResult;

class PlayerScenario : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing_support::FreshDir("sonvale"); }
  // A tone of `seconds` as \tone.mp3 on the board; its bytes.
  std::vector<uint8_t> PutTone(double seconds) {
    std::filesystem::create_directories(dir_ / "board" / "fs");
    auto mp3 = player_test::ToneMp3(dir_, 440, seconds);
    std::ofstream(dir_ / "board" / "fs" / "tone.mp3", std::ios::binary)
        .write(reinterpret_cast<const char*>(mp3.data()), std::streamsize(mp3.size()));
    return mp3;
  }
  RunResult Run(const std::string& script) {
    return RunProgram(testing_support::ProgramPath("sonvale"), {},
                      {{"BOARD_DIR", (dir_ / "board").string()},
                       {"BOARD_SCRIPT", std::string(PLAYER_SCENARIO_DIR) + "/" + script},
                       {"BOARD_TRACE", "+snv"}});
  }
  // The driver's own trace lines (not the device manager's copies), in order.
  static std::vector<std::string> DriverLines(const std::string& err) {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
      if (line.find("SNV0: ") != std::string::npos && line.find("DeviceIoControl") == std::string::npos)
        lines.push_back(line.substr(line.find("SNV0: ")));
    return lines;
  }
  double ToneAt(const testing_support::Sound& s, double from, double to) { return Power(s.Channel(0, from, to), 440, s.rate); }
  std::filesystem::path dir_;
};

TEST_F(PlayerScenario, PlaysATonedFileToItsEnd) {
  auto mp3 = PutTone(3.0);
  ASSERT_FALSE(mp3.empty());
  RunResult r = Run("play.script");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("[MessageBox]"), std::string::npos) << r.err;
  // The driver got the file's audio data (no tag: all of it, in whole words) and played
  // it out; the player then stopped it.
  std::vector<std::string> lines = DriverLines(r.err);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_NE(all.find("SNV0: IOCTL_AUDIO_OPEN " + std::to_string(mp3.size()) + " bytes"), std::string::npos) << all;
  EXPECT_NE(all.find("(played out) after " + std::to_string((mp3.size() + 3) / 4 * 4) + " bytes\nSNV0: IOCTL_AUDIO_STOP"),
            std::string::npos)
      << all;
  // The tone sounds from the file's choice at 0.7 s for the file's three seconds.
  testing_support::Sound s = testing_support::ReadSound(dir_ / "board" / "speaker.wav");
  ASSERT_EQ(s.rate, 44100);
  EXPECT_LT(testing_support::Peak(s.Channel(0, 0.0, 0.65)), 0.01);
  EXPECT_GT(ToneAt(s, 0.8, 3.6), 0.04);
  EXPECT_LT(testing_support::Peak(s.Channel(0, 3.8, 5.0)), 0.01);
  // A person can see it: the dialog on the screen while it played.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "board" / "playing.png"));
}

TEST_F(PlayerScenario, PausePlayStopAndOpenAgain) {
  ASSERT_FALSE(PutTone(4.0).empty());
  RunResult r = Run("controls.script");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  testing_support::Sound s = testing_support::ReadSound(dir_ / "board" / "speaker.wav");
  ASSERT_EQ(s.rate, 44100);
  struct Stretch {
    double from, to;
    bool sounds;
  } stretches[] = {{0.75, 1.65, true},  {1.75, 2.65, false}, {2.75, 3.65, true},
                   {3.75, 4.85, false}, {4.95, 8.85, true},  {9.0, 9.8, false}};
  for (const auto& st : stretches) {
    double p = ToneAt(s, st.from, st.to);
    if (st.sounds)
      EXPECT_GT(p, 0.04) << "from " << st.from << " s";
    else
      EXPECT_LT(p, 0.001) << "from " << st.from << " s";
  }
}

TEST_F(PlayerScenario, AFailingCloseIsReportedAndThePlayerGoesOn) {
  auto tone = PutTone(3.0);
  ASSERT_FALSE(tone.empty());
  auto third = player_test::ToneMp3(dir_, 660, 3.0);
  ASSERT_FALSE(third.empty());
  std::ofstream(dir_ / "board" / "fs" / "second.mp3", std::ios::binary)
      .write(reinterpret_cast<const char*>(tone.data()), std::streamsize(tone.size()));
  std::ofstream(dir_ / "board" / "fs" / "third.mp3", std::ios::binary)
      .write(reinterpret_cast<const char*>(third.data()), std::streamsize(third.size()));
  RunResult r = Run("close_fails.script");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The class library's box for each failed close, captioned with the program's name,
  // and no other box.
  std::vector<std::string> boxes;
  std::istringstream in(r.err);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("[MessageBox]", 0) == 0) boxes.push_back(line);
  EXPECT_EQ(boxes, std::vector<std::string>(2, "[MessageBox] sonvale: A file operation failed. (error 31)")) << r.err;
  // The file chosen after them plays.
  testing_support::Sound s = testing_support::ReadSound(dir_ / "board" / "speaker.wav");
  ASSERT_EQ(s.rate, 44100);
  EXPECT_GT(Power(s.Channel(0, 4.0, 6.0), 660, s.rate), 0.04);
}

// The caption's OK box ends the player at the click: the line a millisecond later never
// runs.
TEST_F(PlayerScenario, TheCaptionOkBoxEndsThePlayerAtTheClick) {
  std::filesystem::create_directories(dir_ / "board");
  std::string script = (dir_ / "ok.script").string();
  ASSERT_TRUE(testing_support::WriteFile(script, "wait 300\nclick 221 11\nwait 1\nshow\n"));
  RunResult r = RunProgram(testing_support::ProgramPath("sonvale"), {},
                           {{"BOARD_DIR", (dir_ / "board").string()}, {"BOARD_SCRIPT", script}, {"BOARD_TRACE", "script"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("script:2: click 221 11"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("script:4: show"), std::string::npos) << r.err;
}

}  // namespace
