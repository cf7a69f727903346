// The player's streaming to SNV0:, checked against the driver's record of requests: the
// chunks of each file size and the progress they show, the player's states, its message
// boxes, and what it does when the buffer, the file or a read is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "board/clock.h"
#include "board/faults.h"
#include "board/trace.h"
#include "resource.h"
#include "user/api.h"
#include "devices/snv_driver.h"
#include "support/resource_data.h"
#include "player/mp3_fixture.h"
#include "player/player_fixture.h"

namespace {

namespace snv = devices::snv;
using player_test::StepDlg;

// A request as the test expects it: its code and, for a chunk, its words.
struct Req {
  uint32_t code;
  uint32_t words = 0;
  bool operator==(const Req&) const = default;
};
constexpr uint32_t kOpen = snv::kOpen, kWrite = snv::kWrite, kPlay = snv::kPlay, kPause = snv::kPause,
                   kStop = snv::kStop, kCommbox = snv::kCommbox;

std::string Name(uint32_t code) {
  switch (code) {
    case snv::kInit: return "INIT";
    case snv::kOpen: return "OPEN";
    case snv::kWrite: return "WRITE";
    case snv::kPlay: return "PLAY";
    case snv::kPause: return "PAUSE";
    case snv::kStop: return "STOP";
    case snv::kSetup: return "SETUP";
    case snv::kCommbox: return "COMMBOX";
  }
  return std::to_string(code);
}

std::string Text(const std::vector<Req>& requests) {
  std::string s;
  for (const Req& r : requests) s += " " + Name(r.code) + (r.code == snv::kWrite ? " " + std::to_string(r.words) : "");
  return s.empty() ? " (none)" : s;
}

// The driver's record from request `from` on.
std::vector<Req> Requests(size_t from = 0) {
  std::vector<Req> out;
  const auto& all = snv::Requests();
  for (size_t i = from; i < all.size(); ++i) out.push_back({all[i].code, all[i].words});
  return out;
}

#define EXPECT_REQUESTS(actual, ...)                                                   \
  do {                                                                                 \
    std::vector<Req> expected_ = __VA_ARGS__;                                          \
    std::vector<Req> actual_ = actual;                                                 \
    EXPECT_EQ(actual_, expected_) << "expected:" << Text(expected_) << "\n  actual:" << Text(actual_); \
  } while (0)

class DriverStreamTest : public player_test::PlayerTest {};

// The icon the dialog loads, drawn at build time: a white note on a disc shaded blue,
// transparent around it, as it shows at 32 pixels.
TEST_F(DriverStreamTest, TheIconIsAWhiteNoteOnABlueDisc) {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME));
  ASSERT_NE(icon, nullptr);
  testing_support::IconImage picture = testing_support::DrawnIcon(icon);
  ASSERT_EQ(picture.width, 32);
  ASSERT_EQ(picture.height, 32);
  auto at = [&](int x, int y) { return picture.rgb[y * 32 + x]; };
  EXPECT_EQ(picture.opaque[0], 0) << "a corner";
  EXPECT_EQ(picture.opaque[16 * 32 + 24], 1);
  EXPECT_EQ(at(24, 16), 0x2878C7u) << "the disc, halfway down";
  EXPECT_EQ(at(13, 21), 0xFFFFFFu) << "the note's head";
  EXPECT_EQ(at(17, 10), 0xFFFFFFu) << "its stem";
  EXPECT_TRUE(DestroyIcon(icon));
}

TEST_F(DriverStreamTest, StartOpensAndInitialisesTheDriver) {
  StepDlg dlg;
  dlg.Run({{10, [] {}}});
  EXPECT_REQUESTS(Requests(), {{snv::kInit}, {snv::kSetup}});
  // The driver was given the three words, the profile figures after the third.
  EXPECT_EQ(snv::Requests()[0].inSize, sizeof(AudioInitArgs));
  EXPECT_EQ(reinterpret_cast<char*>(&dlg.m_dwIntrTotal) - reinterpret_cast<char*>(&dlg.m_dwDriverC), 4);
  EXPECT_EQ(reinterpret_cast<char*>(&dlg.m_fRatio) - reinterpret_cast<char*>(&dlg.m_dwDriverC), 48);
  EXPECT_TRUE(BoxTexts().empty());
}

// The Part's figures: what "open" and each data request hand over, and the progress.
TEST_F(DriverStreamTest, AHundredThousandBytesInChunksOfAQuarterBuffer) {
  WriteCountingFile("a.mp3", 100000);
  StepDlg dlg;
  size_t start = 0;
  dlg.Run({{10, [&] { start = snv::Requests().size(); dlg.Open("\\a.mp3"); }},
           {2000, [&] { dlg.NeedData(); dlg.NeedData(); }},
           {100, [] {}}});
  EXPECT_REQUESTS(Requests(start), {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kWrite, 4608}, {kWrite, 4608},
                                    {kWrite, 4608}, {kWrite, 1960}, {kStop}, {kWrite, 0}, {kWrite, 0}});
  std::vector<int> percents, sliders;
  for (const auto& p : dlg.progress) percents.push_back(p.percent), sliders.push_back(p.slider);
  EXPECT_EQ(percents, (std::vector<int>{18, 36, 55, 63, 63, 63}));
  EXPECT_EQ(sliders, percents);
  // The second request emptied the buffer: the refill got the rest of the file.
  EXPECT_EQ(dlg.m_dwBytesInBuffer, 26272u);
  EXPECT_EQ(dlg.m_dwDataLength, 100000u);
  EXPECT_EQ(snv::LoadedState()->bytesReceived, 100000u);
}

TEST_F(DriverStreamTest, SmallFilesGoWhollyInTheTwoChunksOfOpen) {
  struct Case {
    size_t size;
    uint32_t first, second;
    std::vector<Req> after;  // the data requests' chunks, the driver's and the test's
  } cases[] = {{20000, 4608, 392, {{kStop}, {kWrite, 0}}},
               // The last 2 bytes go padded to a word when the driver asks for more.
               {36866, 4608, 4608, {{kWrite, 1}, {kStop}, {kWrite, 0}}},
               {3, 1, 0, {{kStop}, {kWrite, 0}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    OpenBoard();
    WriteCountingFile("b.mp3", c.size);
    std::vector<uint8_t> bytes(c.size);
    for (size_t i = 0; i < c.size; ++i) bytes[i] = static_cast<uint8_t>(i % 254 + 1);
    StepDlg dlg;
    size_t start = 0;
    dlg.Run({{10, [&] { start = snv::Requests().size(); dlg.Open("\\b.mp3"); }},
             {500, [&] { dlg.NeedData(); }},
             {100, [] {}}});
    // The driver has it all, plays it out and is stopped; a data request then gets an
    // empty chunk, and the progress stays at 0.
    std::vector<Req> expected = {{kOpen}, {kWrite, c.first}, {kWrite, c.second}, {kPlay}};
    expected.insert(expected.end(), c.after.begin(), c.after.end());
    EXPECT_REQUESTS(Requests(start), expected);
    ASSERT_FALSE(dlg.progress.empty());
    for (const auto& p : dlg.progress) EXPECT_EQ(p.percent, 0);
    // Every byte went, the last word padded with zeros.
    size_t padded = (c.size + 3) / 4 * 4;
    bytes.resize(padded, 0);
    EXPECT_EQ(snv::LoadedState()->bytesReceived, padded);
    EXPECT_EQ(snv::LoadedState()->digest, snv::Digest(snv::kDigestStart, bytes.data(), padded));
  }
}

// A file whose length is no whole number of words: its last bytes go padded, so its last
// frame is decoded and the tone lasts as long as it was made.
TEST_F(DriverStreamTest, TheLastBytesGoPaddedAndTheLastFrameSounds) {
  auto tone = player_test::ToneMp3(dir_, 440, 4.0, 11025);
  ASSERT_NE(tone.size() % 4, 0u);
  WriteBoardFile("tone.mp3", tone);
  StepDlg dlg;
  dlg.Run({{10, [&] { dlg.Open("\\tone.mp3"); }}, {8000, [] {}}});
  EXPECT_EQ(snv::LoadedState()->bytesReceived, (tone.size() + 3) / 4 * 4);
  EXPECT_EQ(snv::LoadedState()->framesDecoded, 4u * 44100);

  // A tail that a refill reads into a buffer full of the file's earlier bytes: the padding
  // is zeros all the same, not what the buffer held there.
  OpenBoard();
  const size_t size = AUDIO_BUFFER_BYTES + 5;
  WriteCountingFile("long.mp3", size);
  std::vector<uint8_t> bytes(size + 3, 0);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i % 254 + 1);
  StepDlg refilled;
  refilled.Run({{10, [&] { refilled.Open("\\long.mp3"); }}, {3000, [] {}}});
  EXPECT_EQ(snv::LoadedState()->bytesReceived, bytes.size());
  EXPECT_EQ(snv::LoadedState()->digest, snv::Digest(snv::kDigestStart, bytes.data(), bytes.size()));
}

TEST_F(DriverStreamTest, FiftyMillionBytesReachNinetyPercent) {
  std::filesystem::create_directories(dir_ / "fs");
  { std::ofstream(dir_ / "fs" / "big.mp3"); }
  {
    // A frame header first, so the scan (a read per byte) stops at once; zeros after it.
    std::ofstream(dir_ / "fs" / "big.mp3", std::ios::binary) << "\xFF\xFB\x90\x64";
  }
  std::filesystem::resize_file(dir_ / "fs" / "big.mp3", 50000000);
  StepDlg dlg;
  dlg.Run({{10, [&] { dlg.Open("\\big.mp3"); }}, {60000, [] {}}});
  ASSERT_FALSE(dlg.progress.empty());
  bool crossed = false;
  for (const auto& p : dlg.progress) {
    ASSERT_EQ(p.percent, int(uint64_t{p.bytesSent} * 100 / 50000000)) << p.bytesSent;
    if (!crossed && p.bytesSent >= 45000000) {
      crossed = true;
      EXPECT_EQ(p.percent, 90) << p.bytesSent;
    }
  }
  EXPECT_TRUE(crossed);
  // The two chunks of "open" are not counted.
  EXPECT_EQ(dlg.progress.back().bytesSent, 50000000u - 2 * 18432);
  EXPECT_EQ(dlg.progress.back().percent, 99);
  EXPECT_EQ(snv::LoadedState()->bytesReceived, 50000000u);
}

TEST_F(DriverStreamTest, TheStatesAndTheRequestsEachButtonSends) {
  enum Action { Open, Play, Pause, Stop, End, EndAlt, Notify, Commbox };
  struct Case {
    const char* what;
    std::vector<Action> actions;
    std::vector<Req> requests;
    int state;
  } cases[] = {
      {"play, pause, stop before any file", {Play, Pause, Stop}, {}, PLAYER_NONE},
      {"commbox in any state", {Commbox, Open, Commbox}, {{kCommbox}, {kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kCommbox}}, PLAYER_OPENED},
      {"open twice: no stop before the second",
       {Open, Open},
       {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}},
       PLAYER_OPENED},
      {"open while playing stops first",
       {Open, Play, Open},
       {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kPlay}, {kStop}, {kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}},
       PLAYER_OPENED},
      {"the end while playing stops the driver and keeps the state",
       {Open, Play, End, Pause},
       {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kPlay}, {kStop}, {kPause}},
       PLAYER_PAUSED},
      {"the other end message does the same",
       {Open, Play, EndAlt, Pause},
       {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kPlay}, {kStop}, {kPause}},
       PLAYER_PAUSED},
      {"the driver's notice changes nothing", {Open, Play, Notify}, {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kPlay}},
       PLAYER_PLAYING},
      {"play and pause again send again",
       {Open, Pause, Pause, Play, Play},
       {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kPause}, {kPause}, {kPlay}, {kPlay}},
       PLAYER_PLAYING},
      {"stop twice", {Open, Stop, Stop}, {{kOpen}, {kWrite, 4608}, {kWrite, 4608}, {kPlay}, {kStop}, {kStop}}, PLAYER_OPENED},
  };
  // A real tone, long enough that the driver neither asks for more nor ends while the
  // file dialog of "open" is up.
  auto tone = player_test::ToneMp3(dir_, 440, 3.0);
  ASSERT_GE(tone.size(), 2u * 18432);
  WriteBoardFile("c.mp3", tone);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StepDlg dlg;
    std::vector<Req> got;
    int state = -1;
    // All in one step, so the driver's own messages come after.
    dlg.Run({{10, [&] {
               size_t start = snv::Requests().size();
               for (Action a : c.actions) {
                 switch (a) {
                   case Open: dlg.Open("\\c.mp3"); break;
                   case Play: dlg.OnPlay(); break;
                   case Pause: dlg.OnPause(); break;
                   case Stop: dlg.OnStop(); break;
                   case End: dlg.SendMessage(0x7E9); break;
                   case EndAlt: dlg.SendMessage(0x7EB); break;
                   case Notify: dlg.SendMessage(0x7EA); break;
                   case Commbox: dlg.OnCommbox(); break;
                 }
               }
               state = dlg.m_nState;
               got = Requests(start);
             }}});
    EXPECT_REQUESTS(got, c.requests);
    EXPECT_EQ(state, c.state);
  }
}

// The dialog as the user sees it: its fields' texts and its trackbars' positions, at the
// start, after "open", with the progress, and back at 0 after stop and after each end.
TEST_F(DriverStreamTest, TheFieldsAsTheUserSeesThem) {
  auto tone = player_test::ToneMp3(dir_, 440, 1.0, 48000, 192);
  ASSERT_FALSE(tone.empty());
  struct Shown {
    std::string file, percent, bitrate, rate, channels;
    int position;
    bool operator==(const Shown&) const = default;
  };
  auto shown = [](StepDlg& d) {
    return Shown{d.Field(IDC_PLAYER_FILE), d.Field(IDC_PLAYER_PERCENT), d.Field(IDC_PLAYER_BITRATE),
                 d.Field(IDC_PLAYER_FS), d.Field(IDC_PLAYER_CHANNELS), d.Trackbar(IDC_PLAYER_POSITION)};
  };
  enum Ending { Stop, End, EndAlt };
  for (Ending ending : {Stop, End, EndAlt}) {
    SCOPED_TRACE(ending);
    OpenBoard();
    WriteBoardFile("tone.mp3", tone);
    WriteCountingFile("a.mp3", 100000);
    StepDlg dlg;
    std::vector<Shown> seen;
    std::vector<std::string> profile;
    int volume = -1, volumeTop = -1, positionTop = -1;
    dlg.Run({{10, [&] {
               seen.push_back(shown(dlg));
               for (int id : {IDC_PROF_INTR_TOTAL, IDC_PROF_INTR_PERIOD, IDC_PROF_INTR_PERIOD_MIN,
                              IDC_PROF_INTR_PERIOD_AVG, IDC_PROF_INTR_PERIOD_MAX, IDC_PROF_NORMAL_TIME,
                              IDC_PROF_NORMAL_TIME_MIN, IDC_PROF_NORMAL_TIME_AVG, IDC_PROF_NORMAL_TIME_MAX,
                              IDC_PROF_TOTAL_NORMAL, IDC_PROF_TOTAL_PLAY, IDC_PROF_RATIO})
                 profile.push_back(dlg.Field(id));
               volume = dlg.Trackbar(IDC_PLAYER_VOLUME);
               volumeTop = int(::SendDlgItemMessageW(dlg.m_hWnd, IDC_PLAYER_VOLUME, TBM_GETRANGEMAX, 0, 0));
               positionTop = int(::SendDlgItemMessageW(dlg.m_hWnd, IDC_PLAYER_POSITION, TBM_GETRANGEMAX, 0, 0));
               dlg.Open("\\tone.mp3");
               seen.push_back(shown(dlg));
               dlg.Open("\\a.mp3");
               dlg.OnPlay();
               dlg.SendMessage(WM_AUDIO_NEED_DATA);
               seen.push_back(shown(dlg));
               switch (ending) {
                 case Stop: dlg.OnStop(); break;
                 case End: dlg.SendMessage(0x7E9); break;
                 case EndAlt: dlg.SendMessage(0x7EB); break;
               }
               seen.push_back(shown(dlg));
             }}});
    // The header of the 48 kHz tone at 192 kbit/s; the counting file has none.
    EXPECT_EQ(seen, (std::vector<Shown>{{"", "0", "0", "0", "0", 0},
                                        {"tone.mp3", "0", "192", "48000", "2", 0},
                                        {"a.mp3", "18", "0", "44100", "2", 18},
                                        {"a.mp3", "0", "0", "44100", "2", 0}}));
    EXPECT_EQ(profile, std::vector<std::string>(12, "0"));
    EXPECT_EQ(volume, 200);
    EXPECT_EQ(volumeTop, 255);
    EXPECT_EQ(positionTop, 100);
  }
}

// The six extensions the player takes are accepted; any other name is refused by name.
TEST_F(DriverStreamTest, RejectedFilesAreNamedAndTheEarlierFiguresStay) {
  auto tone = player_test::ToneMp3(dir_, 440, 1.0);
  ASSERT_FALSE(tone.empty());
  struct Case {
    const char* path;
    const char* name;
    const char* box;  // null: the file is accepted and opened
  } cases[] = {
      {"\\a.Mp3", "a.Mp3", "not supported"},
      {"\\nodot", "nodot", "not supported"},
      {"\\missing.mp3", "missing.mp3", "file open error"},
      {"\\t.mp3", "t.mp3", nullptr},
      {"\\t.MP3", "t.MP3", nullptr},
      {"\\t.mp2", "t.mp2", nullptr},
      {"\\t.MP2", "t.MP2", nullptr},
      {"\\t.mp1", "t.mp1", nullptr},
      {"\\t.MP1", "t.MP1", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OpenBoard();
    for (const char* name : {"tone.mp3", "a.Mp3", "nodot", "t.mp3", "t.MP3", "t.mp2", "t.MP2", "t.mp1", "t.MP1"})
      WriteBoardFile(name, tone);
    StepDlg dlg;
    std::vector<Req> got;
    dlg.Run({{10, [&] { dlg.Open("\\tone.mp3"); dlg.OnPlay(); }},
             {100, [&] {
                size_t start = snv::Requests().size();
                if (c.box) AnswerNextBox();
                dlg.Open(c.path);
                got = Requests(start);
              }}});
    EXPECT_EQ(dlg.m_strFileName, CString(std::u16string(c.name, c.name + strlen(c.name)).c_str()));
    EXPECT_EQ(dlg.m_nBitrate, 128);
    EXPECT_EQ(dlg.m_nSampleRate, 44100);
    if (!c.box) {
      // The earlier file was stopped; the new one opened and went to the driver.
      EXPECT_TRUE(BoxTexts().empty());
      ASSERT_EQ(got.size(), 5u) << Text(got);
      EXPECT_EQ(got[0].code, kStop);
      EXPECT_EQ(got[1].code, kOpen);
      EXPECT_EQ(got[4].code, kPlay);
      EXPECT_EQ(dlg.m_nState, PLAYER_OPENED);
      EXPECT_NE(dlg.m_file.m_hFile, CFile::hFileNull);
      continue;
    }
    // The earlier file was stopped and closed; the new one went nowhere.
    EXPECT_REQUESTS(got, {{kStop}});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.box});
    EXPECT_EQ(dlg.m_nState, PLAYER_PLAYING);
    EXPECT_EQ(dlg.m_pBuffer, nullptr);
    EXPECT_EQ(dlg.m_file.m_hFile, CFile::hFileNull);
  }
}

TEST_F(DriverStreamTest, WithoutTheDriverItSaysSoOnceAndWorksOn) {
  auto tone = player_test::ToneMp3(dir_, 440, 1.0);
  ASSERT_FALSE(tone.empty());
  OpenBoard("set snv.device missing\n");
  WriteBoardFile("tone.mp3", tone);
  AnswerNextBox();
  StepDlg dlg;
  dlg.Run({{10, [&] { dlg.Open("\\tone.mp3"); dlg.OnPlay(); dlg.OnStop(); }}});
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"driver open failed !"});
  EXPECT_EQ(dlg.m_nBitrate, 128);
  EXPECT_EQ(dlg.m_nChannels, 2);
  EXPECT_EQ(dlg.m_nState, PLAYER_OPENED);
}

// What the player does where the buffer, the file or a read is not there: an empty chunk,
// a progress of 0, the data's end, never a crash or a read of freed memory.
TEST_F(DriverStreamTest, DataRequestsWithoutBufferFileOrDataGetEmptyChunks) {
  WriteCountingFile("a.mp3", 100000);
  WriteBoardFile("tag.mp3", {0x49, 0x44, 0x33, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  struct Case {
    const char* what;
    std::string faults;
    std::function<void(StepDlg&)> before;  // in the step before the data requests
    std::vector<Req> requests;             // of the data requests
    std::vector<int> percents;
  } cases[] = {
      {"before any file", "", [](StepDlg&) {}, {{kWrite, 0}, {kWrite, 0}}, {0, 0}},
      {"after a rejected file released the buffer", "",
       [](StepDlg& d) {
         d.Open("\\a.mp3");
         d.OnPlay();
         player_test::PlayerTest::AnswerNextBox();
         d.Open("\\a.MP4");
       },
       {{kWrite, 0}, {kWrite, 0}}, {0, 0}},
      {"an empty audio data (all tag)", "", [](StepDlg& d) { d.Open("\\tag.mp3"); }, {{kWrite, 0}, {kWrite, 0}},
       {0, 0}},
      {"a refill after stop closed the file", "",
       [](StepDlg& d) {
         d.Open("\\a.mp3");
         d.SendMessage(WM_AUDIO_NEED_DATA);  // 13,824 words in
         d.OnStop();
         d.OnPlay();
       },
       {{kWrite, 4608}, {kWrite, 0}}, {18, 18}},
      {"a refill whose read fails", "",
       [](StepDlg& d) {
         d.Open("\\a.mp3");
         d.SendMessage(WM_AUDIO_NEED_DATA);
         std::string error;
         board::faults::Add("call ReadFile", &error);
         d.SendMessage(WM_AUDIO_NEED_DATA);  // the buffer is used up: the refill fails
       },
       {{kWrite, 0}, {kWrite, 0}}, {36, 36}},
      {"no memory for the buffer", "call LocalAlloc", [](StepDlg& d) { d.Open("\\a.mp3"); },
       {{kWrite, 0}, {kWrite, 0}}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBoard();
    WriteCountingFile("a.mp3", 100000);
    WriteBoardFile("tag.mp3", {0x49, 0x44, 0x33, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    // All in one step, before the driver's own requests come.
    if (!c.faults.empty()) AddFault(c.faults);
    StepDlg dlg;
    std::vector<Req> got;
    std::vector<int> percents;
    dlg.Run({{10, [&] {
               c.before(dlg);
               dlg.progress.clear();
               size_t start = snv::Requests().size();
               dlg.SendMessage(WM_AUDIO_NEED_DATA);
               dlg.SendMessage(WM_AUDIO_NEED_DATA);
               got = Requests(start);
             }}});
    for (const auto& p : dlg.progress) percents.push_back(p.percent);
    EXPECT_REQUESTS(got, c.requests);
    EXPECT_EQ(percents, c.percents);
  }
}

}  // namespace
