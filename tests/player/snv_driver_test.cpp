// SNV0:, the audio decoder: every record is checked before it is believed, chunks flow
// on the board clock as the decoder asks for them, and what it decodes sounds on the
// speaker while it plays, and only then.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <vector>

#include "board/clock.h"
#include "board/faults.h"
#include "board/settings.h"
#include "board/trace.h"
#include "devices/snv_driver.h"
#include "devices/speaker.h"
#include "player/mp3_fixture.h"
#include "support/board_fixture.h"
#include "support/sound.h"

namespace {

namespace snv = devices::snv;
using testing_support::Power;
using testing_support::ReadSound;

// The program's side of the protocol, as the player does it: its three driver words with
// the profile after them, a data length, and a feeder that answers each data request
// with the next chunk of its bytes.
struct DriverWords {
  uint32_t driverA = 0, driverB = 0, driverC = 0;
  snv::Profile profile;
};
static_assert(offsetof(DriverWords, profile) == offsetof(DriverWords, driverC) + 4, "the profile follows the third word");

struct Client : DriverWords {
  uint32_t dataLength = 0;
  std::vector<uint8_t> data;
  size_t sent = 0;  // bytes handed over
  int ends = 0;
  board::Millis endAt = 0;
  int needs = 0;
  bool holdAnswers = false;  // leave data requests unanswered, as a program that is busy
};

Client* client = nullptr;
HANDLE device = INVALID_HANDLE_VALUE;

BOOL Send(uint32_t code, void* in, DWORD size) {
  DWORD returned = 0;
  return DeviceIoControl(device, code, in, size, nullptr, 0, &returned, nullptr);
}

// Hands over the next chunk of up to 4608 whole words.
void WriteNext() {
  uint32_t words = static_cast<uint32_t>(std::min<size_t>(snv::kMaxChunkWords, (client->data.size() - client->sent) / 4));
  uint32_t scratch = 0;
  snv::WriteRecord record{client->data.data() + client->sent, &words, &scratch};
  Send(snv::kWrite, &record, sizeof record);
  client->sent += size_t(words) * 4;
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == snv::kNeedData) {
    ++client->needs;
    if (!client->holdAnswers) WriteNext();
    return 0;
  }
  if (msg == snv::kEnd) {
    ++client->ends;
    client->endAt = board::Now();
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class SnvTest : public testing_support::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    client = &client_;
    Start();
  }
  void TearDown() override {
    client = nullptr;
    device = INVALID_HANDLE_VALUE;
    BoardTest::TearDown();
  }
  // The client's window and the device, opened and initialised as the player does.
  void Start() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ClientProc;
    wc.lpszClassName = u"SnvClient";
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, u"SnvClient", u"client", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                              nullptr);
    ASSERT_NE(window_, nullptr);
    device = CreateFileW(u"SNV0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
    ASSERT_NE(device, INVALID_HANDLE_VALUE);
    snv::InitRecord init{&client_.driverA, &client_.driverB, &client_.driverC};
    ASSERT_TRUE(Send(snv::kInit, &init, sizeof init));
    ASSERT_TRUE(Send(snv::kSetup, nullptr, 0));
  }
  // Opens a stream of `bytes`, hands over two chunks and plays, as the player's "open".
  void OpenAndPlay(std::vector<uint8_t> bytes) {
    client_.data = std::move(bytes);
    client_.sent = 0;
    client_.dataLength = static_cast<uint32_t>(client_.data.size());
    uint32_t format = 0;
    snv::OpenRecord open{&format, &client_.dataLength};
    ASSERT_TRUE(Send(snv::kOpen, &open, sizeof open));
    WriteNext();
    WriteNext();
    ASSERT_TRUE(Send(snv::kPlay, nullptr, 0));
  }
  // Runs the client's message loop for `ms` of board time.
  void Pump(board::Millis ms) {
    ASSERT_NE(SetTimer(window_, 99, ms, nullptr), 0u);
    auto watchdog = testing_support::ArmWatchdog(ms + 60000);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
      if (m.message == WM_TIMER && m.wParam == 99) break;
      DispatchMessageW(&m);
    }
    KillTimer(window_, 99);
    board::Cancel(watchdog);
  }
  std::vector<uint32_t> ChunkWords() const {
    std::vector<uint32_t> words;
    for (const auto& r : snv::Requests())
      if (r.code == snv::kWrite && r.error == 0) words.push_back(r.words);
    return words;
  }
  testing_support::Sound Speaker() {
    devices::speaker::Render();
    return ReadSound(dir_ / "speaker.wav");
  }
  double ToneAt(const testing_support::Sound& s, double hz, double from, double to) {
    return Power(s.Channel(0, from, to), hz, s.rate);
  }

  Client client_;
  HWND window_ = nullptr;
};

TEST_F(SnvTest, ChecksEveryRecordBeforeBelievingIt) {
  uint32_t words = 10, scratch = 0, scratch2 = 5, format = 0, badFormat = 7, length = 4000;
  uint8_t bytes[40] = {};
  auto* low = reinterpret_cast<uint32_t*>(0x800);
  snv::InitRecord init{&client_.driverA, &client_.driverB, &client_.driverC};
  snv::InitRecord initLow{&client_.driverA, low, &client_.driverC};
  snv::OpenRecord open{&format, &length}, openNull{nullptr, &length}, openOther{&badFormat, &length};
  snv::WriteRecord write{bytes, &words, &scratch};
  snv::WriteRecord writeNoData{nullptr, &words, &scratch};
  snv::WriteRecord writeLowCount{bytes, low, &scratch};
  snv::WriteRecord writeNoScratch{bytes, &words, nullptr};
  uint32_t tooMany = snv::kMaxChunkWords + 1, none = 0;
  snv::WriteRecord writeTooMany{bytes, &tooMany, &scratch};
  snv::WriteRecord writeEmptyNoData{nullptr, &none, &scratch2};
  uint32_t junk[8] = {};
  struct Case {
    const char* what;
    uint32_t code;
    void* in;
    DWORD size;
    DWORD error;  // 0: accepted
  } cases[] = {
      {"init, short", snv::kInit, &init, sizeof init - 1, ERROR_INVALID_PARAMETER},
      {"init, 32-bit layout", snv::kInit, &init, 12, ERROR_INVALID_PARAMETER},
      {"init, no record", snv::kInit, nullptr, sizeof init, ERROR_INVALID_PARAMETER},
      {"init, a word never mapped", snv::kInit, &initLow, sizeof initLow, ERROR_INVALID_PARAMETER},
      {"setup with an in-buffer", snv::kSetup, junk, 4, ERROR_INVALID_PARAMETER},
      {"data before any stream", snv::kWrite, &write, sizeof write, ERROR_NOT_READY},
      {"play before any stream", snv::kPlay, nullptr, 0, ERROR_NOT_READY},
      {"pause before any stream", snv::kPause, nullptr, 0, ERROR_NOT_READY},
      {"stop before any stream", snv::kStop, nullptr, 0, 0},
      {"open, 32-bit layout", snv::kOpen, &open, 8, ERROR_INVALID_PARAMETER},
      {"open, no format word", snv::kOpen, &openNull, sizeof openNull, ERROR_INVALID_PARAMETER},
      {"open, another format", snv::kOpen, &openOther, sizeof openOther, ERROR_NOT_SUPPORTED},
      {"open", snv::kOpen, &open, sizeof open, 0},
      {"data, 32-bit layout", snv::kWrite, &write, 12, ERROR_INVALID_PARAMETER},
      {"data, too many words", snv::kWrite, &writeTooMany, sizeof write, ERROR_INVALID_PARAMETER},
      {"data, no chunk", snv::kWrite, &writeNoData, sizeof write, ERROR_INVALID_PARAMETER},
      {"data, count never mapped", snv::kWrite, &writeLowCount, sizeof write, ERROR_INVALID_PARAMETER},
      {"data, no scratch word", snv::kWrite, &writeNoScratch, sizeof write, ERROR_INVALID_PARAMETER},
      {"data", snv::kWrite, &write, sizeof write, 0},
      {"empty chunk without an address", snv::kWrite, &writeEmptyNoData, sizeof write, 0},
      {"play with an in-buffer", snv::kPlay, junk, 4, ERROR_INVALID_PARAMETER},
      {"play", snv::kPlay, nullptr, 0, 0},
      {"pause", snv::kPause, nullptr, 0, 0},
      {"commbox", snv::kCommbox, nullptr, 0, 0},
      {"stop", snv::kStop, nullptr, 0, 0},
      {"unused code 2", 2, nullptr, 0, ERROR_INVALID_FUNCTION},
      {"unused code 7", 7, nullptr, 0, ERROR_INVALID_FUNCTION},
      {"a stranger's code", 0x80002000, junk, sizeof junk, ERROR_INVALID_FUNCTION},
  };
  snv::ClearRequests();
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(Send(c.code, c.in, c.size), c.error == 0) << c.what;
    if (c.error) {
      EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
  }
  ASSERT_EQ(snv::Requests().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(snv::Requests()[i].code, cases[i].code) << cases[i].what;
    EXPECT_EQ(snv::Requests()[i].inSize, cases[i].size) << cases[i].what;
    EXPECT_EQ(snv::Requests()[i].error, cases[i].error) << cases[i].what;
  }
  // What was read is the record's: the chunk's word count, and its data in the digest.
  EXPECT_EQ(snv::Requests()[18].words, 10u);
  EXPECT_EQ(snv::Requests()[14].words, tooMany);
  EXPECT_EQ(scratch, 10u) << "the scratch word holds the words taken";
  EXPECT_EQ(scratch2, 0u);
  EXPECT_EQ(snv::LoadedState()->bytesReceived, 40u);
  EXPECT_EQ(snv::LoadedState()->digest, snv::Digest(snv::kDigestStart, bytes, sizeof bytes));
}

TEST_F(SnvTest, PlaysAToneChunkByChunkAndSaysWhenItHasPlayedOut) {
  constexpr double kSeconds = 5.0;  // five chunks at 128 kbit/s
  auto mp3 = player_test::ToneMp3(dir_, 440, kSeconds);
  ASSERT_GT(mp3.size(), 4 * 18432u) << "lame made no file";
  mp3.push_back(0xAB);  // a last partial word is never handed over
  board::Pass(1000);
  double start = board::Now() / 1000.0;
  OpenAndPlay(mp3);
  Pump(7000);

  // Every whole word, in order, one chunk per request, and the end once.
  size_t whole = mp3.size() / 4 * 4;
  const snv::State& s = *snv::LoadedState();
  EXPECT_EQ(s.bytesReceived, whole);
  EXPECT_EQ(s.digest, snv::Digest(snv::kDigestStart, mp3.data(), whole));
  std::vector<uint32_t> words = ChunkWords();
  ASSERT_EQ(words.size(), (whole + 18431) / 18432);
  for (size_t i = 0; i + 1 < words.size(); ++i) EXPECT_EQ(words[i], snv::kMaxChunkWords) << i;
  EXPECT_EQ(words.back(), (whole % 18432) / 4);
  EXPECT_EQ(client_.needs, int(words.size()) - 2);
  EXPECT_EQ(client_.ends, 1);
  EXPECT_NEAR(client_.endAt / 1000.0, start + kSeconds, 0.05);
  EXPECT_TRUE(s.endOfData);

  // The tone sounds from "play" for the file's duration, then silence.
  testing_support::Sound sound = Speaker();
  ASSERT_EQ(sound.rate, 44100);
  EXPECT_LT(testing_support::Peak(sound.Channel(0, 0.1, start - 0.01)), 0.01);
  EXPECT_GT(ToneAt(sound, 440, start + 0.1, start + kSeconds - 0.1), 0.04);
  EXPECT_GT(ToneAt(sound, 440, start + kSeconds - 0.5, start + kSeconds - 0.05), 0.04) << "the tail was lost";
  EXPECT_LT(testing_support::Peak(sound.Channel(0, start + kSeconds + 0.05, start + kSeconds + 0.9)), 0.01);
  // Its profile: requests about a chunk's playing time apart, all of it played.
  EXPECT_EQ(client_.profile.intrTotal, uint32_t(client_.needs));
  EXPECT_NEAR(client_.profile.intrPeriodAvg, 1150, 60);
  EXPECT_NEAR(client_.profile.totalNormal, kSeconds * 1000, 30);
}

TEST_F(SnvTest, PauseHoldsTheSoundAndTheRequestsStopSilencesAndOpenStartsOver) {
  auto low = player_test::ToneMp3(dir_, 440, 4.0);
  auto high = player_test::ToneMp3(dir_, 880, 1.0);
  ASSERT_FALSE(low.empty());
  ASSERT_FALSE(high.empty());
  OpenAndPlay(low);  // at 0
  Pump(1000);
  ASSERT_TRUE(Send(snv::kPause, nullptr, 0));
  int needsBefore = client_.needs;
  Pump(1000);  // 1.0 - 2.0 paused
  EXPECT_EQ(client_.needs, needsBefore) << "a paused decoder asked for data";
  ASSERT_TRUE(Send(snv::kPlay, nullptr, 0));
  Pump(1000);  // 2.0 - 3.0 plays on from where it paused
  ASSERT_TRUE(Send(snv::kStop, nullptr, 0));
  int needsAtStop = client_.needs;
  Pump(3000);  // 3.0 - 6.0 stopped
  EXPECT_EQ(client_.needs, needsAtStop) << "a stopped decoder asked for data";
  EXPECT_EQ(client_.ends, 0) << "a stopped stream said it played out";
  OpenAndPlay(low);  // 6.0: a new stream, then a newer one in its middle
  Pump(500);
  OpenAndPlay(high);  // 6.5
  Pump(2000);
  EXPECT_EQ(client_.ends, 1);
  EXPECT_NEAR(client_.endAt, 7500, 50);

  testing_support::Sound s = Speaker();
  struct Stretch {
    double from, to, hz;
    bool sounds;
  } stretches[] = {
      {0.05, 0.95, 440, true},  {1.05, 1.95, 440, false}, {2.05, 2.95, 440, true},
      {3.05, 5.95, 440, false}, {6.05, 6.45, 440, true},  {6.55, 7.45, 880, true},
      {6.55, 7.45, 440, false}, {7.55, 7.95, 880, false},
  };
  for (const auto& st : stretches) {
    double p = ToneAt(s, st.hz, st.from, st.to);
    if (st.sounds)
      EXPECT_GT(p, 0.04) << st.hz << " Hz from " << st.from << " s";
    else
      EXPECT_LT(p, 0.001) << st.hz << " Hz from " << st.from << " s";
  }
  // The audio resumed where it paused: 3 s of the 4 s tone had played by the stop.
  EXPECT_EQ(snv::LoadedState()->dataLength, high.size());
}

TEST_F(SnvTest, AnAnswerThatComesLateLeavesAGapAndLosesNothing) {
  auto mp3 = player_test::ToneMp3(dir_, 440, 4.0);
  ASSERT_GT(mp3.size(), 3 * 18432u);
  client_.holdAnswers = true;
  OpenAndPlay(mp3);  // at 0, two chunks: a little over 2 s of audio
  double dry = snv::LoadedState()->framesDecoded / 44100.0;
  Pump(3300);  // the decoder runs dry and waits
  EXPECT_EQ(client_.needs, 1);
  client_.holdAnswers = false;
  WriteNext();  // the answer at 3.3 s
  Pump(3000);
  // The audio after the gap starts where the sound stopped: all 4 s of the tone play.
  EXPECT_EQ(client_.ends, 1);
  EXPECT_NEAR(snv::LoadedState()->framesPlayed / 44100.0, 4.0, 0.03);
  EXPECT_NEAR(client_.endAt / 1000.0, 4.0 + (3.3 - dry), 0.03);
  testing_support::Sound sound = Speaker();
  EXPECT_GT(Power(sound.Channel(0, 0.1, dry - 0.1), 440, sound.rate), 0.04);
  EXPECT_LT(Power(sound.Channel(0, dry + 0.05, 3.25), 440, sound.rate), 0.001);
  EXPECT_GT(Power(sound.Channel(0, 3.35, 4.9), 440, sound.rate), 0.04);
}

TEST_F(SnvTest, PlayAfterStopGoesOnWithTheNextDataNotWhatWasDecoded) {
  auto mp3 = player_test::TonesMp3(dir_, {{440, 2.0}, {880, 2.0}});
  ASSERT_FALSE(mp3.empty());
  OpenAndPlay(mp3);  // two chunks: 440 Hz, then the start of 880 Hz
  Pump(1000);
  ASSERT_TRUE(Send(snv::kStop, nullptr, 0));
  Pump(1000);
  ASSERT_TRUE(Send(snv::kPlay, nullptr, 0));  // the client goes on with its third chunk
  Pump(500);
  testing_support::Sound s = Speaker();
  EXPECT_GT(ToneAt(s, 440, 0.1, 0.9), 0.04);
  EXPECT_LT(ToneAt(s, 440, 2.05, 2.45), 0.001) << "what was decoded before the stop still played";
  EXPECT_GT(ToneAt(s, 880, 2.05, 2.45), 0.04);
}

TEST_F(SnvTest, WritesItsProfileAfterTheThirdWord) {
  auto mp3 = player_test::ToneMp3(dir_, 440, 2.0);
  ASSERT_FALSE(mp3.empty());
  OpenAndPlay(mp3);
  Pump(3000);
  ASSERT_TRUE(Send(snv::kStop, nullptr, 0));
  const snv::Profile& p = client_.profile;
  EXPECT_EQ(client_.driverA, 0u);
  EXPECT_EQ(client_.driverB, 0u);
  EXPECT_EQ(client_.driverC, 0u);
  EXPECT_EQ(p.intrTotal, uint32_t(client_.needs));
  EXPECT_GE(p.intrPeriodMax, p.intrPeriodAvg);
  EXPECT_LE(p.intrPeriodMin, p.intrPeriodAvg);
  EXPECT_GE(p.normalTimeMax, p.normalTimeAvg);
  EXPECT_NEAR(p.totalPlay, 2000, 30);
  EXPECT_NEAR(p.totalNormal, 2000, 30);
  EXPECT_NEAR(p.ratio, 100.0f, 1.0f);
}

TEST_F(SnvTest, RequestFaultsFailOneRequestAndTheStreamGoesOn) {
  std::string error;
  ASSERT_TRUE(board::faults::Add("ioctl SNV0: 4", &error)) << error;
  uint32_t format = 0, length = 0;
  snv::OpenRecord open{&format, &length};
  ASSERT_TRUE(Send(snv::kOpen, &open, sizeof open));
  EXPECT_FALSE(Send(snv::kPlay, nullptr, 0));
  EXPECT_TRUE(Send(snv::kPlay, nullptr, 0));
  // The backend fails requests without the device manager.
  snv::FailRequests(ERROR_BUSY, 1);
  SetLastError(0);
  EXPECT_FALSE(Send(snv::kStop, nullptr, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_BUSY));
  EXPECT_TRUE(Send(snv::kStop, nullptr, 0));
}

class SnvMissingTest : public testing_support::BoardTest {};

TEST_F(SnvMissingTest, TheBoardCanGoWithoutTheDecoder) {
  for (const char* script : {"set snv.device missing\n", "fault open SNV0:\n"}) {
    OpenBoard(script);
    SetLastError(0);
    HANDLE h = CreateFileW(u"SNV0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << script;
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DEV_NOT_EXIST)) << script;
  }
  std::string error;
  EXPECT_FALSE(board::settings::Set("snv.device", "absent", &error));
}

}  // namespace
