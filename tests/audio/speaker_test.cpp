// The speaker's file: what the wave output, PlaySoundW and MessageBeep sound, after the
// volume, at the board time they sound.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <windows.h>

#include "audio_fixture.h"
#include "board/clock.h"
#include "devices/speaker.h"
#include "support/board_fixture.h"

using namespace audio_test;

namespace {

class SpeakerTest : public testing_support::BoardTest {
 protected:
  Sound Speaker() {
    devices::speaker::Render();
    return ReadSound(dir_ / "speaker.wav");
  }
  // A mono WAV of `seconds` of a tone, in the board's file system.
  void WriteTone(const std::string& name, double hz, double seconds, int rate) {
    std::filesystem::create_directories((dir_ / "fs" / name).parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((dir_ / "fs" / name).c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    std::vector<float> x(size_t(seconds * rate));
    for (size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * std::sin(2 * M_PI * hz * i / rate);
    sf_writef_float(f, x.data(), x.size());
    sf_close(f);
  }
};

TEST_F(SpeakerTest, ARecordedTonePlayedBackSoundsAtItsTimeAfterTheVolume) {
  OpenBoard("set audio.mic tone 440\n");
  WAVEFORMATEX f = Pcm(1, 11025, 16);
  std::vector<char> audio(22050);  // one second
  HWAVEIN in;
  WAVEHDR rec{audio.data(), DWORD(audio.size()), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInPrepareHeader(in, &rec, sizeof rec), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &rec, sizeof rec), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  board::Pass(1500);
  ASSERT_EQ(rec.dwBytesRecorded, 22050u);
  ASSERT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);

  // Left at half, right full, set on device 0 before the output opens.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0xFFFF8000), MMSYSERR_NOERROR);
  HWAVEOUT out;
  WAVEHDR play{audio.data(), DWORD(audio.size()), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(out, &play, sizeof play), MMSYSERR_NOERROR);
  double start = board::Now() / 1000.0;
  ASSERT_EQ(waveOutWrite(out, &play, sizeof play), MMSYSERR_NOERROR);
  std::fill(audio.begin(), audio.end(), 0);  // what was written is what sounds
  board::Pass(600);
  ASSERT_EQ(waveOutSetVolume(out, 0), MMSYSERR_NOERROR);  // the handle names its device
  DWORD volume = 1;
  EXPECT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0u);
  board::Pass(1000);
  EXPECT_EQ(play.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));

  Sound s = Speaker();
  ASSERT_EQ(s.rate, 44100);
  ASSERT_EQ(s.channels, 2);
  EXPECT_NEAR(s.samples.size() / 2 / 44100.0, start + 1.6, 0.01);
  EXPECT_LT(Peak(s.Channel(0, 0, start - 0.01)), 0.001);  // silence before it
  auto left = s.Channel(0, start + 0.05, start + 0.55), right = s.Channel(1, start + 0.05, start + 0.55);
  EXPECT_GT(Power(right, 440, 44100), 0.05);
  EXPECT_LT(Power(right, 660, 44100), 0.001);
  EXPECT_NEAR(Peak(right), 0.5, 0.03);
  EXPECT_NEAR(Peak(left), 0.25, 0.02);
  EXPECT_LT(Peak(s.Channel(1, start + 0.61, start + 1.6)), 0.001);  // volume 0 from 600 ms on
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(SpeakerTest, PausedOutputIsSilentAndGoesOnWhereItStopped) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  std::vector<char> audio(8000, char(0xFF));  // one second of full scale (a DC step)
  for (size_t i = 0; i < audio.size(); ++i) audio[i] = char(i % 8 < 4 ? 0xE0 : 0x20);  // 1 kHz square
  HWAVEOUT out;
  WAVEHDR play{audio.data(), DWORD(audio.size()), 0, 0, 0, 0, nullptr, 0};
  board::Pass(100);
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(out, &play, sizeof play), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &play, sizeof play), MMSYSERR_NOERROR);
  board::Pass(400);
  ASSERT_EQ(waveOutPause(out), MMSYSERR_NOERROR);
  board::Pass(1000);
  ASSERT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);
  board::Pass(1000);
  Sound s = Speaker();
  EXPECT_GT(Power(s.Channel(0, 0.15, 0.45), 1000, 44100), 0.05);
  EXPECT_LT(Peak(s.Channel(0, 0.52, 1.48)), 0.01);
  EXPECT_GT(Power(s.Channel(0, 1.55, 2.05), 1000, 44100), 0.05);
  EXPECT_LT(Peak(s.Channel(0, 2.12, 2.5)), 0.01);  // 600 ms after the restart it has ended
  EXPECT_EQ(play.dwFlags & WHDR_DONE, DWORD(WHDR_DONE));
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(SpeakerTest, PlaySoundReturnsWhenTheFileHasSounded) {
  WriteTone("Windows/chime.wav", 2000, 0.25, 22050);
  board::Pass(200);
  EXPECT_TRUE(PlaySoundW(u"\\Windows\\chime.wav", nullptr, 0));
  EXPECT_EQ(board::Now(), 450u);
  EXPECT_TRUE(PlaySoundW(u"\\WINDOWS\\CHIME.WAV", nullptr, SND_FILENAME));
  EXPECT_EQ(board::Now(), 700u);
  Sound s = Speaker();
  EXPECT_LT(Peak(s.Channel(0, 0, 0.19)), 0.001);
  EXPECT_GT(Power(s.Channel(1, 0.21, 0.44), 2000, 44100), 0.05);
  EXPECT_GT(Power(s.Channel(0, 0.46, 0.69), 2000, 44100), 0.05);
}

TEST_F(SpeakerTest, PlaySoundFailuresAndTheDefaultSound) {
  struct Case {
    const char16_t* name;
    DWORD flags;
    BOOL result;
    board::Millis took;
  };
  const Case cases[] = {
      {u"\\missing.wav", SND_FILENAME | SND_NODEFAULT, FALSE, 0},
      {u"..\\..\\outside.wav", SND_NODEFAULT, FALSE, 0},
      {u"\\missing.wav", 0, TRUE, 150},  // the default sound instead
      {u"NoSuchAlias", SND_ALIAS | SND_NODEFAULT, FALSE, 0},
      {u"SystemDefault", SND_ALIAS, TRUE, 150},
      {u"\\notsound.wav", SND_NODEFAULT, FALSE, 0},
      {u"\\Windows", SND_NODEFAULT, FALSE, 0},
  };
  std::ofstream(dir_ / "fs" / "notsound.wav") << "not a sound";
  std::filesystem::create_directories(dir_ / "fs" / "Windows");
  for (const auto& c : cases) {
    board::Millis before = board::Now();
    EXPECT_EQ(PlaySoundW(c.name, nullptr, c.flags), c.result) << int(&c - cases);
    EXPECT_EQ(board::Now() - before, c.took);
  }
  OpenBoard("set audio.out 0\n");
  WriteTone("a.wav", 500, 0.1, 8000);
  EXPECT_FALSE(PlaySoundW(u"\\a.wav", nullptr, 0));
  EXPECT_FALSE(MessageBeep(0xFFFFFFFF));
}

TEST_F(SpeakerTest, MessageBeepSoundsWithoutWaiting) {
  board::Pass(300);
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));  // the second cuts the first short
  EXPECT_EQ(board::Now(), 300u);
  board::Pass(500);
  Sound s = Speaker();
  EXPECT_LT(Peak(s.Channel(0, 0, 0.29)), 0.001);
  auto beep = s.Channel(0, 0.3, 0.45);
  EXPECT_GT(Power(beep, 1000, 44100), 0.05);
  EXPECT_NEAR(Peak(beep), 0.5, 0.02);  // one beep, not two on top of each other
  EXPECT_LT(Peak(s.Channel(0, 0.46, 0.8)), 0.001);
}

TEST_F(SpeakerTest, TheFileIsCompleteWhenTheProgramEndsByExit) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    board::Pass(200);
    MessageBeep(0xFFFFFFFF);
    board::Pass(100);  // the beep is cut off here
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  Sound s = ReadSound(dir_ / "speaker.wav");
  ASSERT_EQ(s.channels, 2);
  EXPECT_NEAR(s.samples.size() / 2 / 44100.0, 0.3, 0.001);
  EXPECT_GT(Power(s.Channel(0, 0.2, 0.3), 1000, 44100), 0.05);
}

TEST_F(SpeakerTest, TheFileIsNeverWrittenThroughALink) {
  auto outside = testing_support::FreshDir("outside") / "victim.wav";
  std::ofstream(outside) << "keep";
  std::filesystem::create_symlink(outside, dir_ / "speaker.wav");
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));
  board::Pass(500);
  devices::speaker::Render();
  std::ifstream in(outside);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "keep");
}

}  // namespace
