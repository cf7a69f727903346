// The speaker's file: what the wave output, PlaySoundW and MessageBeep sound, after the
// volume, at the board time they sound.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstring>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "board/clock.h"
#include "devices/speaker.h"
#include "support/board_fixture.h"
#include "support/run_program.h"
#include "support/sound.h"

using testing_support::Pcm;
using testing_support::Peak;
using testing_support::PositionBytes;
using testing_support::Power;
using testing_support::ReadFile;
using testing_support::ReadSound;
using testing_support::Sound;
using testing_support::WaveFile;

namespace {

// `seconds` of a sine at half of full scale in a PCM format, as a program hands it over;
// another on the right channel when `rightHz` is given.
std::vector<char> ToneBuffer(const WAVEFORMATEX& f, double hz, double seconds, double rightHz = 0) {
  size_t frames = size_t(seconds * f.nSamplesPerSec);
  std::vector<char> out(frames * f.nBlockAlign);
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < f.nChannels; ++c) {
      float v = 0.5f * float(std::sin(2 * M_PI * (c && rightHz ? rightHz : hz) * i / f.nSamplesPerSec));
      char* at = out.data() + i * f.nBlockAlign + c * (f.wBitsPerSample / 8);
      if (f.wBitsPerSample == 8) {
        *at = char(uint8_t(std::lrint(v * 127 + 128)));
      } else {
        int16_t x = int16_t(std::lrint(v * 32767));
        std::memcpy(at, &x, 2);
      }
    }
  return out;
}

// An output playing `audio` from now on.
HWAVEOUT Play(const WAVEFORMATEX& f, std::vector<char>& audio, WAVEHDR* h) {
  HWAVEOUT out = nullptr;
  *h = WAVEHDR{audio.data(), DWORD(audio.size()), 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutPrepareHeader(out, h, sizeof *h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutWrite(out, h, sizeof *h), MMSYSERR_NOERROR);
  return out;
}

// A WAV file's header fields as written, whatever they say, over a 16-bit sine.
void WriteRawWav(const std::filesystem::path& path, uint32_t rate, uint16_t channels, uint32_t frames) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<uint8_t> file = WaveFile(rate, 16, frames * channels * 2, 0, channels);
  for (size_t i = 0; i < size_t(frames) * channels; ++i) {
    auto v = uint16_t(int16_t(16000 * std::sin(2 * M_PI * 0.02 * double(i / channels))));
    file[44 + 2 * i] = uint8_t(v), file[45 + 2 * i] = uint8_t(v >> 8);
  }
  testing_support::WriteFile(path, std::string(file.begin(), file.end()));
}

class SpeakerTest : public testing_support::BoardTest {
 protected:
  Sound Speaker() {
    devices::speaker::Render();
    return ReadSound(dir_ / "speaker.wav");
  }
  // A WAV of `seconds` of a tone, in the board's file system: mono, or stereo with
  // another tone on the right when `rightHz` is given.
  void WriteTone(const std::string& name, double hz, double seconds, int rate, double rightHz = 0) {
    std::filesystem::create_directories((dir_ / "fs" / name).parent_path());
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = rightHz > 0 ? 2 : 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((dir_ / "fs" / name).c_str(), SFM_WRITE, &info);
    ASSERT_TRUE(f);
    size_t frames = size_t(seconds * rate);
    std::vector<float> x(frames * info.channels);
    for (size_t i = 0; i < frames; ++i)
      for (int c = 0; c < info.channels; ++c) x[i * info.channels + c] = 0.5f * std::sin(2 * M_PI * (c ? rightHz : hz) * i / rate);
    sf_writef_float(f, x.data(), frames);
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
  board::Pass(600);
  ASSERT_EQ(waveOutSetVolume(out, 0), MMSYSERR_NOERROR);  // the handle sets its own output only
  DWORD volume = 1;
  EXPECT_EQ(waveOutGetVolume(nullptr, &volume), MMSYSERR_NOERROR);
  EXPECT_EQ(volume, 0xFFFF8000u);
  EXPECT_EQ(waveOutGetVolume(out, &volume), MMSYSERR_NOERROR);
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
  WriteTone("two.wav", 2000, 0.2, 22050, 3000);  // each side its own tone
  EXPECT_TRUE(PlaySoundW(u"\\two.wav", nullptr, 0));
  Sound s = Speaker();
  EXPECT_LT(Peak(s.Channel(0, 0, 0.19)), 0.001);
  EXPECT_GT(Power(s.Channel(1, 0.21, 0.44), 2000, 44100), 0.05);
  EXPECT_GT(Power(s.Channel(0, 0.46, 0.69), 2000, 44100), 0.05);
  auto left = s.Channel(0, 0.71, 0.89), right = s.Channel(1, 0.71, 0.89);
  EXPECT_GT(Power(left, 2000, 44100), 0.05);
  EXPECT_LT(Power(left, 3000, 44100), 0.0001);
  EXPECT_GT(Power(right, 3000, 44100), 0.05);
  EXPECT_LT(Power(right, 2000, 44100), 0.0001);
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
  EXPECT_EQ(ReadFile(outside), "keep");
}

TEST_F(SpeakerTest, OutputsOpenAtOnceMixEachInItsFormatAndVolume) {
  WAVEFORMATEX low = Pcm(1, 8000, 8), cd = Pcm(2, 44100, 16);
  auto a = ToneBuffer(low, 500, 1.0), b = ToneBuffer(cd, 3000, 1.0);
  WAVEHDR ha, hb;
  HWAVEOUT oa = Play(low, a, &ha), ob = Play(cd, b, &hb);
  ASSERT_EQ(waveOutSetVolume(ob, 0x80008000), MMSYSERR_NOERROR);
  board::Pass(500);
  EXPECT_TRUE(MessageBeep(0xFFFFFFFF));  // a system sound adds itself to what plays
  board::Pass(200);
  // The device's volume reaches every output open on it at once, whatever its own was.
  ASSERT_EQ(waveOutSetVolume(nullptr, 0x40004000), MMSYSERR_NOERROR);
  board::Pass(400);
  EXPECT_EQ(ha.dwFlags & WHDR_DONE, DWORD(WHDR_DONE));
  EXPECT_EQ(hb.dwFlags & WHDR_DONE, DWORD(WHDR_DONE));
  Sound s = Speaker();
  for (int c : {0, 1}) {
    auto both = s.Channel(c, 0.05, 0.45);
    EXPECT_NEAR(Power(both, 500, 44100), 0.0625, 0.01) << c;     // full volume: (0.5/2)^2
    EXPECT_NEAR(Power(both, 3000, 44100), 0.0156, 0.003) << c;   // half: (0.25/2)^2
    auto beep = s.Channel(c, 0.5, 0.65);
    EXPECT_NEAR(Power(beep, 1000, 44100), 0.0625, 0.01) << c;
    EXPECT_NEAR(Power(beep, 500, 44100), 0.0625, 0.01) << c;
    EXPECT_NEAR(Power(beep, 3000, 44100), 0.0156, 0.003) << c;
    auto quarter = s.Channel(c, 0.72, 0.98);
    EXPECT_NEAR(Power(quarter, 500, 44100), 0.0039, 0.001) << c;  // (0.125/2)^2
    EXPECT_NEAR(Power(quarter, 3000, 44100), 0.0039, 0.001) << c;
  }
  EXPECT_LT(Peak(s.Channel(0, 1.01, 1.1)), 0.001);
  EXPECT_EQ(waveOutClose(oa), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(ob), MMSYSERR_NOERROR);
}

TEST_F(SpeakerTest, SpeakerRateStereoGoesStraightThrough) {
  WAVEFORMATEX cd = Pcm(2, 44100, 16);
  auto audio = ToneBuffer(cd, 1234, 0.5);
  for (size_t i = 0; i < audio.size(); i += 4) audio[i + 2] ^= 0x55;  // the right side differs
  WAVEHDR h;
  board::Pass(100);
  HWAVEOUT out = Play(cd, audio, &h);
  board::Pass(600);
  devices::speaker::Render();
  std::string file = ReadFile(dir_ / "speaker.wav");
  ASSERT_GE(file.size(), 44 + 4410 * 4 + audio.size());
  EXPECT_EQ(0, std::memcmp(file.data() + 44 + 4410 * 4, audio.data(), audio.size()));
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(SpeakerTest, AnOutputAtAnotherRateSoundsAsItsSamplesDo) {
  // Converted to the speaker's rate, a tone keeps its level up near the top of the band,
  // adds nothing else, and starts and ends when the output plays it. It comes in two
  // buffers, the second written a little before the first runs out (after the
  // resampler has read ahead past its end): the join is seamless.
  struct Case {
    DWORD rate;
    double hz;
    double rightHz = 0;  // stereo, with this tone on the right
  };
  const Case cases[] = {{8000, 3000}, {11025, 4000}, {22050, 9000, 5000}, {48000, 15000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    OpenBoard("");
    WAVEFORMATEX f = Pcm(c.rightHz ? 2 : 1, c.rate, 16);
    auto audio = ToneBuffer(f, c.hz, 1.0, c.rightHz);
    std::vector<char> opening(audio.begin(), audio.begin() + c.rate * 48 / 100 * f.nBlockAlign);  // 0.48 s
    WAVEHDR h, second{audio.data() + opening.size(), DWORD(audio.size() - opening.size()), 0, 0, 0, 0, nullptr, 0};
    board::Pass(100);
    HWAVEOUT out = Play(f, opening, &h);
    board::Pass(440);  // where the position is a whole frame at each rate
    ASSERT_EQ(waveOutPrepareHeader(out, &second, sizeof second), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutWrite(out, &second, sizeof second), MMSYSERR_NOERROR);
    board::Pass(760);
    Sound s = Speaker();
    std::vector<float> tone;  // half a second from 0.2 s: whole periods of each tone
    for (size_t i = 8820; i < 8820 + 22050 && 2 * i < s.samples.size(); ++i) tone.push_back(s.samples[2 * i]);
    double power = Power(tone, c.hz, 44100), all = 0;
    for (float v : tone) all += double(v) * v / double(tone.size());
    EXPECT_NEAR(10 * std::log10(power / 0.0625), 0, 0.2) << "level, dB";
    EXPECT_LT(10 * std::log10(std::max(all - 2 * power, 1e-12) / (2 * power)), -80) << "everything else, dB";
    if (c.rightHz) {
      EXPECT_NEAR(Power(s.Channel(1, 0.2, 0.7), c.rightHz, 44100), 0.0625, 0.001);
    }
    auto left = s.Channel(0, 0, 1.3);
    auto first = std::find_if(left.begin(), left.end(), [](float v) { return std::fabs(v) > 0.1f; });
    auto last = std::find_if(left.rbegin(), left.rend(), [](float v) { return std::fabs(v) > 0.1f; });
    ASSERT_NE(first, left.end());
    EXPECT_NEAR((first - left.begin()) / 44100.0, 0.1, 0.001);
    EXPECT_NEAR((left.rend() - last) / 44100.0, 1.1, 0.001);
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  }
}

TEST_F(SpeakerTest, AnOutputResetAndWrittenAgainPlaysFromTheStart) {
  // At a rate the speaker converts: 0.25 s of 500 Hz, then 1 kHz, written again after a
  // reset 0.4 s in.
  WAVEFORMATEX f = Pcm(1, 8000, 16);
  auto audio = ToneBuffer(f, 500, 0.25), rest = ToneBuffer(f, 1000, 0.75);
  audio.insert(audio.end(), rest.begin(), rest.end());
  WAVEHDR h;
  HWAVEOUT out = Play(f, audio, &h);
  board::Pass(200);
  EXPECT_EQ(PositionBytes(out), 3200u);  // the program looks: what has played sounded
  board::Pass(200);
  ASSERT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  board::Pass(400);
  Sound s = Speaker();
  for (double at : {0.05, 0.45}) {
    EXPECT_GT(Power(s.Channel(0, at, at + 0.15), 500, 44100), 0.05) << at;
    EXPECT_GT(Power(s.Channel(0, at + 0.25, at + 0.34), 1000, 44100), 0.05) << at;
  }
  EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

TEST_F(SpeakerTest, TheOutputReadsTheProgramsBufferAsItPlays) {
  // The buffer stays the program's until it is done: what it holds when it plays sounds,
  // on each side. 300 ms in, the program silences the whole buffer, or only its right side.
  struct Case {
    WAVEFORMATEX format;
    DWORD playedBytes;  // at 300 ms
  };
  const Case cases[] = {{Pcm(1, 11025, 8), 3307}, {Pcm(2, 22050, 16), 26460}};
  for (const Case& c : cases) {
    const WAVEFORMATEX& f = c.format;
    SCOPED_TRACE(f.nChannels);
    OpenBoard("");
    auto audio = ToneBuffer(f, 440, 1.0);
    WAVEHDR h;
    HWAVEOUT out = Play(f, audio, &h);
    board::Pass(300);
    EXPECT_EQ(PositionBytes(out), c.playedBytes);  // the program looks: what has played sounded
    if (f.nChannels == 1)
      std::fill(audio.begin(), audio.end(), char(0x80));
    else
      for (size_t i = 0; i < audio.size(); i += 4) audio[i + 2] = audio[i + 3] = 0;
    board::Pass(800);
    Sound s = Speaker();
    EXPECT_GT(Power(s.Channel(0, 0.0, 0.29), 440, 44100), 0.05);
    EXPECT_GT(Power(s.Channel(1, 0.0, 0.29), 440, 44100), 0.05);
    EXPECT_LT(Peak(s.Channel(1, 0.31, 1.0)), 0.01);
    if (f.nChannels == 1) {
      EXPECT_LT(Peak(s.Channel(0, 0.31, 1.0)), 0.01);
    } else {
      EXPECT_GT(Power(s.Channel(0, 0.31, 0.99), 440, 44100), 0.05);
    }
    EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  }
}

TEST_F(SpeakerTest, AConvertedOutputSoundsTheSameHoweverOftenTheProgramLooks) {
  // The speaker is brought up to date whenever the program looks at its output: once, or
  // every millisecond (pieces shorter than what is kept behind), the file is the same.
  for (const WAVEFORMATEX& f : {Pcm(1, 11025, 8), Pcm(2, 22050, 16)}) {
    SCOPED_TRACE(f.nChannels);
    std::string files[2];
    for (int often : {0, 1}) {
      OpenBoard("");
      auto audio = ToneBuffer(f, 440, 0.3, 660);
      WAVEHDR h;
      HWAVEOUT out = Play(f, audio, &h);
      for (int ms = 0; ms < 400; ms += often ? 1 : 400) {
        board::Pass(often ? 1 : 400);
        PositionBytes(out);
      }
      devices::speaker::Render();
      files[often] = ReadFile(dir_ / "speaker.wav");
      EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
    }
    ASSERT_GT(files[0].size(), 44u + 0.3 * 44100 * 4);
    EXPECT_GT(Peak(ReadSound(dir_ / "speaker.wav").Channel(0, 0.1, 0.2)), 0.4);
    EXPECT_TRUE(files[0] == files[1]);
  }
}

TEST_F(SpeakerTest, TheFileKeepsWhatSoundedWhenTheProgramEndsWithAnOutputOpen) {
  // As a program whose player resets and closes its output in a destructor, after the
  // exit handlers ran and after a wait of its own (the recorder's Stop sleeps 50 ms).
  struct Case {
    const char* what;
    bool pause;
    double end;  // seconds in the file
  };
  const Case cases[] = {{"playing", false, 0.95}, {"paused", true, 0.95}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBoard("");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct Player {
        HWAVEOUT out = nullptr;
        ~Player() {
          board::Pass(50);
          waveOutReset(out);
          waveOutClose(out);
        }
      };
      // The audio outlives the player, as the recorder's does.
      static WAVEFORMATEX f = Pcm(1, 11025, 16);
      static std::vector<char> audio = ToneBuffer(f, 440, 2.0);
      static WAVEHDR h;
      static Player player;
      board::Pass(100);
      MessageBeep(0xFFFFFFFF);
      board::Pass(300);
      player.out = Play(f, audio, &h);
      board::Pass(300);
      if (c.pause) waveOutPause(player.out);
      board::Pass(200);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    Sound s = ReadSound(dir_ / "speaker.wav");
    ASSERT_EQ(s.channels, 2);
    EXPECT_NEAR(s.samples.size() / 2 / 44100.0, c.end, 0.01);
    EXPECT_GT(Power(s.Channel(0, 0.1, 0.25), 1000, 44100), 0.05) << "the beep";
    EXPECT_GT(Power(s.Channel(0, 0.41, 0.69), 440, 44100), 0.05) << "the playback";
    if (c.pause) {
      EXPECT_LT(Peak(s.Channel(0, 0.71, 0.9)), 0.001);
    } else {
      EXPECT_GT(Power(s.Channel(0, 0.71, 0.89), 440, 44100), 0.05);
    }
  }
}

TEST_F(SpeakerTest, TwoProgramsOnOneBoardKeepWhatEachPlayed) {
  // The first to sound writes speaker.wav. One whose run overlaps its run writes
  // speaker-PID.wav beside it and says so, whether it sounds while the first runs, or the
  // first ran when it started, or came and went while it ran; one that starts after the
  // first ended takes speaker.wav again, even when the first was killed.
  // Two programs, A (440 Hz) and B (660 Hz), each a process taking steps from the test:
  // o opens its board session, b beeps (and writes nothing yet), p plays half a second,
  // e ends, k kills it. Tl: the test takes speaker.lock as a program does the moment it
  // takes speaker.wav.
  struct Case {
    const char* what;
    const char* steps;  // program and step, in order
    char speaker;       // whose sound speaker.wav holds, if anyone's
    const char* own;    // who wrote speaker-PID.wav
  };
  const Case cases[] = {
      {"B sounds while A writes speaker.wav", "Ao Ap Bo Bp Be Ae", 'A', "B"},
      {"B sounds and ends before A first sounds", "Ao Bo Bp Be Ap Ae", 'B', "A"},
      {"B starts while A writes speaker.wav and sounds once A ended", "Ao Ap Bo Ae Bp Be", 'A', "B"},
      {"B starts after A was killed", "Ao Ap Ak Bo Bp Be", 'B', ""},
      {"A sounds first but writes only after B came and went", "Ao Ab Bo Bp Be Ap Ae", 'A', "B"},
      {"another program takes speaker.wav as B first sounds", "Bo Tl Bp Be", 0, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_ = testing_support::FreshDir("two-programs");
    struct Program {
      pid_t pid;
      int steps, done;  // the test's end of its pipes
      double hz;
      bool ended = false;
    };
    auto start = [&](char name, double hz) {
      int in[2], out[2];
      EXPECT_EQ(pipe(in), 0);
      EXPECT_EQ(pipe(out), 0);
      pid_t pid = fork();
      if (pid == 0) {
        std::freopen((dir_ / (std::string(1, name) + ".err")).c_str(), "w", stderr);
        for (char step; read(in[0], &step, 1) == 1; ) {
          if (step == 'o') OpenBoard("");
          if (step == 'b') MessageBeep(0xFFFFFFFF);
          if (step == 'p') {
            board::Pass(100);
            WAVEFORMATEX f = Pcm(1, 11025, 16);
            auto audio = ToneBuffer(f, hz, 0.5);
            WAVEHDR h;
            HWAVEOUT out = Play(f, audio, &h);
            board::Pass(600);
            waveOutClose(out);
          }
          if (step == 'e') std::exit(0);
          if (write(out[1], &step, 1) != 1) std::_Exit(3);
        }
        std::_Exit(3);
      }
      close(in[0]);
      close(out[1]);
      return Program{pid, in[1], out[0], hz};
    };
    std::map<char, Program> programs{{'A', start('A', 440)}, {'B', start('B', 660)}};
    int lock = -1;
    for (const char* at = c.steps;; at += 3) {
      char who = at[0], step = at[1], answer = 0;
      int status = 0;
      if (who == 'T') {
        lock = open((dir_ / "speaker.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        struct flock whole{};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        EXPECT_EQ(fcntl(lock, F_OFD_SETLK, &whole), 0);
      } else if (step == 'k' || step == 'e') {
        Program& p = programs.at(who);
        if (step == 'k') kill(p.pid, SIGKILL);
        EXPECT_TRUE(step == 'k' || write(p.steps, &step, 1) == 1);
        EXPECT_EQ(waitpid(p.pid, &status, 0), p.pid);
        EXPECT_TRUE(step == 'k' || status == 0);
        p.ended = true;
      } else {
        EXPECT_EQ(write(programs.at(who).steps, &step, 1), 1);
        EXPECT_EQ(read(programs.at(who).done, &answer, 1), 1);
      }
      if (!at[2]) break;
    }
    for (auto& [name, p] : programs) {
      if (!p.ended && write(p.steps, "e", 1) == 1) waitpid(p.pid, nullptr, 0);
      close(p.steps);
      close(p.done);
    }
    if (lock >= 0) close(lock);
    auto err = [&](char name) { return ReadFile(dir_ / (std::string(1, name) + ".err")); };
    if (c.speaker) {
      Sound heard = ReadSound(dir_ / "speaker.wav");
      ASSERT_EQ(heard.channels, 2);
      for (auto& [name, p] : programs)
        EXPECT_EQ(Power(heard.Channel(0, 0.15, 0.55), p.hz, 44100) > 0.05, name == c.speaker) << name;
      EXPECT_EQ(err(c.speaker).find("speaker-"), std::string::npos) << err(c.speaker);
    } else {
      EXPECT_FALSE(std::filesystem::exists(dir_ / "speaker.wav"));
    }
    std::set<std::string> own;
    for (const char* name = c.own; *name; ++name) {
      const Program& p = programs.at(*name);
      std::string file = "speaker-" + std::to_string(p.pid) + ".wav";
      own.insert(file);
      EXPECT_NE(err(*name).find("this one's sound goes to " + file), std::string::npos) << err(*name);
      Sound theirs = ReadSound(dir_ / file);
      ASSERT_EQ(theirs.channels, 2);
      EXPECT_GT(Power(theirs.Channel(0, 0.15, 0.55), p.hz, 44100), 0.05);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      std::string name = entry.path().filename().string();
      if (name.starts_with("speaker-")) {
        EXPECT_TRUE(own.count(name)) << name;
      }
    }
  }
}

TEST_F(SpeakerTest, AFailedWriteIsToldAndTheHeaderCountsWhatWasWritten) {
  // A file size limit stands in for a full disk: the file may not grow past it.
  struct Case {
    const char* what;
    rlim_t limit;
    bool earlier;         // a speaker.wav from an earlier run is there
    uint32_t moreThan;    // the sample bytes the file keeps are more than this
  };
  const Case cases[] = {
      {"the disk fills during the run", 100002, false, 90000},
      {"not even the header fits", 0, false, 0},
      {"not even the header fits, over an earlier run's file", 0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir_ = testing_support::FreshDir("full");
    std::vector<uint8_t> earlier = WaveFile(44100, 16, 4000, 0x11, 2);
    if (c.earlier) testing_support::WriteFile(dir_ / "speaker.wav", std::string(earlier.begin(), earlier.end()));
    // Standard error goes through a pipe: a file would be held to the limit too.
    auto r = testing_support::RunInChild([&] {
      OpenBoard("");
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      MessageBeep(0xFFFFFFFF);
      board::Pass(2000);
      devices::speaker::Render();
      return 0;
    });
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("cannot write " + (dir_ / "speaker.wav").string() + ": File too large"), std::string::npos)
        << r.err;
    // The file holds what was written with a header counting just that; where nothing
    // could be written it is what it was before, or not there.
    std::string file = ReadFile(dir_ / "speaker.wav");
    if (c.moreThan == 0) {
      EXPECT_TRUE(file == (c.earlier ? std::string(earlier.begin(), earlier.end()) : "")) << file.size() << " bytes";
      EXPECT_EQ(std::filesystem::exists(dir_ / "speaker.wav"), c.earlier);
      continue;
    }
    ASSERT_GE(file.size(), 44u);
    uint32_t riff, data;
    std::memcpy(&riff, file.data() + 4, 4);
    std::memcpy(&data, file.data() + 40, 4);
    EXPECT_EQ(data, file.size() - 44);
    EXPECT_EQ(riff, file.size() - 8);
    EXPECT_EQ(data % 4, 0u);
    EXPECT_GT(data, c.moreThan);
  }
}

TEST_F(SpeakerTest, SoundFilesOutsideWhatTheDeviceTakesAreRefused) {
  // The same file as a system sound and as the microphone. Each row runs in a child, so a
  // file that blocks the board fails the row by time instead of hanging the suite.
  struct Case {
    const char* what;
    uint32_t rate;
    uint16_t channels;
    uint32_t frames;
    bool plays;
    bool fifo = false;  // PlaySoundW cannot open it and sounds the default, unless told not to
    const char* errHas = "";
  };
  const Case cases[] = {
      {"the highest rate", 2147483647, 1, 4000, false},
      {"1 Hz", 1, 1, 2, false},
      {"below 1000 Hz", 999, 1, 999, false},
      {"above 192000 Hz", 192001, 1, 19200, false},
      {"1000 Hz", 1000, 1, 300, true},
      {"192000 Hz", 192000, 2, 19200, true},
      {"nine channels", 8000, 9, 800, false},
      {"eight channels", 8000, 8, 800, true},
      {"longer than five minutes", 1000, 1, 300001, false},
      {"one frame at 192000 Hz", 192000, 1, 1, false},
      {"a FIFO", 0, 0, 0, false, true, "odd.wav': a FIFO, not a plain file; the microphone is silent"},
  };
  enum : int { kFirstPlays = 1, kSecondPlays = 2, kMicSounds = 4, kSetupFailed = 8, kRan = 16 };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto path = dir_ / "fs" / "Windows" / "odd.wav";
    std::filesystem::remove(path);
    if (c.fifo) {
      std::filesystem::create_directories(path.parent_path());
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      WriteRawWav(path, c.rate, c.channels, c.frames);
    }
    auto r = testing_support::RunInChild(
        [&] {
          OpenBoard("set audio.mic file " + path.string() + "\n");
          int seen = kRan;
          if (PlaySoundW(u"\\Windows\\odd.wav", nullptr, SND_FILENAME)) seen |= kFirstPlays;
          if (PlaySoundW(u"\\Windows\\odd.wav", nullptr, SND_FILENAME | SND_NODEFAULT)) seen |= kSecondPlays;
          WAVEFORMATEX f = Pcm(1, 11025, 16);
          HWAVEIN in;
          std::vector<int16_t> data(2205);
          WAVEHDR h{reinterpret_cast<char*>(data.data()), DWORD(data.size() * 2), 0, 0, 0, 0, nullptr, 0};
          if (waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR ||
              waveInPrepareHeader(in, &h, sizeof h) != MMSYSERR_NOERROR ||
              waveInAddBuffer(in, &h, sizeof h) != MMSYSERR_NOERROR || waveInStart(in) != MMSYSERR_NOERROR)
            return kRan | kSetupFailed;
          board::Pass(300);
          int peak = 0;
          for (int16_t v : data) peak = std::max(peak, std::abs(int(v)));
          if (peak > 1000) seen |= kMicSounds;
          if (waveInReset(in) != MMSYSERR_NOERROR || waveInClose(in) != MMSYSERR_NOERROR) seen |= kSetupFailed;
          return seen;
        },
        20);
    ASSERT_EQ(r.exitCode & ~15, kRan) << r.err;  // ended by itself, no sanitizer report
    EXPECT_EQ(r.exitCode & kSetupFailed, 0) << r.err;
    EXPECT_EQ((r.exitCode & kFirstPlays) != 0, c.plays || c.fifo) << r.err;
    EXPECT_EQ((r.exitCode & kSecondPlays) != 0, c.plays) << r.err;
    if (c.frames > 1 || c.fifo) {
      EXPECT_EQ((r.exitCode & kMicSounds) != 0, c.plays) << r.err;
    }
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

}  // namespace
