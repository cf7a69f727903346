// Recording files: the header byte for byte, saves under free names, loads with their
// lengths and rates, the file list, Delete, long names, and every failure of a save or
// a load.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "recorder_fixture.h"
#include "recording_files.h"
#include "shared_state.h"
#include "wave_devices.h"

namespace recorder_test {
namespace {

class Files : public RecorderTest {
 protected:
  // The state a recording leaves before its save: a capture buffer filled with a ramp,
  // its rate and sample size, and the milliseconds counted.
  void Recorded(DWORD rate, WORD bits, DWORD ms) {
    g_cbCapture = 1323000;
    std::free(g_pAudio);
    g_pAudio = static_cast<BYTE*>(std::malloc(g_cbCapture));
    for (DWORD i = 0; i < g_cbCapture; ++i) g_pAudio[i] = static_cast<BYTE>(i * 7);
    g_nDataRate = rate;
    g_nDataBits = bits;
    g_msRecorded = ms;
    g_msTotal = ms / 10 * 10;
  }
};

TEST_F(Files, TheHeaderByteForByte) {
  struct Case {
    DWORD rate;
    WORD bits;
    DWORD ms;
    DWORD dataBytes;
  };
  const Case cases[] = {
      {11025, 8, 10000, 110250},
      {11025, 16, 10000, 220500},
      {8000, 8, 1543, 12344},
      {11025, 16, 9079, 200190},  // the division by 1000 before the bytes per sample
      {22050, 8, 1000, 22050},
      {22050, 16, 0, 0},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz " << c.bits << " bits " << c.ms << " ms");
    Recorded(c.rate, c.bits, c.ms);
    SaveRecording();
    EXPECT_EQ(g_cbData, c.dataBytes);
    std::string name = "Record" + std::to_string(number++) + ".wav";
    std::vector<uint8_t> file = ReadFile(name);
    ASSERT_EQ(file.size(), 44 + c.dataBytes);
    std::vector<uint8_t> expected = WaveFile(c.rate, c.bits, c.dataBytes);
    expected.resize(44);
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 44), expected);
    EXPECT_EQ(std::memcmp(file.data() + 44, g_pAudio, c.dataBytes), 0) << "the samples as captured";
    EXPECT_EQ(std::memcmp(&g_WaveHeader, file.data(), 44), 0);
    EXPECT_EQ(ListEntries().back(), name);
    std::free(g_pAudio);
    g_pAudio = nullptr;
  }
  // The first case in numbers, as a person reads them.
  std::vector<uint8_t> first = ReadFile("Record0.wav");
  EXPECT_EQ(first.size(), 110294u);
  EXPECT_EQ(Le32(first, 4), 110286u);
  EXPECT_EQ(Le32(first, 24), 11025u);
  EXPECT_EQ(Le32(first, 28), 11025u);
  EXPECT_EQ(Le16(first, 32), 1);
  EXPECT_EQ(Le16(first, 34), 8);
  EXPECT_EQ(Le32(first, 40), 110250u);
}

TEST_F(Files, NoSaveExceedsTheCaptureBuffer) {
  // A count past the one buffer (a device that miscounts): the file holds the buffer.
  Recorded(11025, 8, 130000);
  SaveRecording();
  EXPECT_EQ(g_cbData, 1323000u);
  std::vector<uint8_t> file = ReadFile("Record0.wav");
  ASSERT_EQ(file.size(), 44u + 1323000);
  EXPECT_EQ(Le32(file, 40), 1323000u);
}

TEST_F(Files, ASaveNeverReplacesAFile) {
  // The numbered names are on the board but not in the list (made after the list was
  // filled), as files and in other forms: the save takes the next name free of all.
  std::filesystem::path outside = testing_support::FreshDir("outside");
  {
    std::ofstream(outside / "target.wav") << "kept";
  }
  WriteFile("Record0.wav", {1, 2, 3});
  WriteFile("Record1.wav", {4, 5});
  std::filesystem::create_directories(FilePath("Record2.wav"));
  std::filesystem::create_symlink(outside / "target.wav", FilePath("Record3.wav"));
  std::filesystem::create_symlink(outside / "gone.wav", FilePath("Record4.wav"));
  Recorded(11025, 8, 100);
  SaveRecording();
  EXPECT_EQ(ReadFile("Record0.wav"), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(ReadFile("Record1.wav"), (std::vector<uint8_t>{4, 5}));
  EXPECT_EQ(ReadFile("Record5.wav").size(), 44u + 1102);
  EXPECT_LINES({"Record5.wav"}, ListEntries());
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(std::filesystem::file_size(outside / "target.wav"), 4u);
  EXPECT_FALSE(std::filesystem::exists(outside / "gone.wav"));
}

TEST_F(Files, FailedSavesKeepTheRecordingAndAddNoEntry) {
  const char* const faults[] = {"fault call CreateFileW", "fault call WriteFile", "fault call WriteFile nth 7",
                                "fault call SetFilePointer nth 3", "fault call CloseHandle"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    Reopen(fault);
    Recorded(11025, 8, 1000);
    SaveRecording();
    EXPECT_LINES({"error: Save error"}, TakeBoxes());
    EXPECT_TRUE(ListEntries().empty());
    EXPECT_EQ(g_cbData, 11025u) << "the recording stays in memory";
    EXPECT_NE(g_pAudio, nullptr);
    EXPECT_FALSE(std::filesystem::exists(FilePath("Record0.wav"))) << "what the save made is gone";
    std::free(g_pAudio);
    g_pAudio = nullptr;
  }
}

TEST_F(Files, FillingTheList) {
  Reopen("");
  EXPECT_TRUE(ListEntries().empty()) << "no folder: nothing listed";

  std::string longName(200, 'x');
  WriteFile("b.WAV", {});
  WriteFile("notes.txt", {});
  WriteFile("Record0.wav", {});
  WriteFile("a.wav", {});
  WriteFile(longName + ".wav", {});
  std::filesystem::create_directories(FilePath("sub"));
  WriteFile("sub/deeper.wav", {});
  // A list one column wide and two rows high, so that the last entry needs scrolling to.
  g_hFileList = CreateWindowExW(0, u"listbox", u"", WS_CHILD | WS_VISIBLE | LBS_NOINTEGRALHEIGHT, 0, 0, 200, 40, main_,
                                nullptr, nullptr, nullptr);
  FillFileList();
  EXPECT_LINES((std::vector<std::string>{"a.wav", "b.WAV", "Record0.wav", longName + ".wav"}), ListEntries());
  EXPECT_GE(SendMessageW(g_hFileList, LB_GETTOPINDEX, 0, 0), 2) << "each new entry is scrolled to";
}

TEST_F(Files, TheNextSaveTakesTheListCount) {
  WriteFile("a.wav", {});
  WriteFile("b.wav", {});
  WriteFile("c.wav", {});
  Reopen("");
  ASSERT_EQ(ListEntries().size(), 3u);
  Recorded(8000, 8, 10);
  SaveRecording();
  EXPECT_EQ(ListEntries().back(), "Record3.wav");
  EXPECT_EQ(ReadFile("Record3.wav").size(), 44u + 80);
}

// The file with an odd-sized chunk and its pad byte between the format and the data, and
// another chunk after the data's own pad byte: neither is audio.
std::vector<uint8_t> WithChunksAroundTheData(std::vector<uint8_t> file) {
  const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  file.insert(file.begin() + 36, std::begin(list), std::end(list));
  if (Le32(file, 36 + sizeof list + 4) & 1) file.push_back(0);
  const uint8_t after[] = {'i', 'd', '3', ' ', 4, 0, 0, 0, 0x99, 0x99, 0x99, 0x99};
  file.insert(file.end(), std::begin(after), std::end(after));
  const uint32_t riff = uint32_t(file.size() - 8);
  for (int i = 0; i < 4; ++i) file[4 + i] = uint8_t(riff >> (8 * i));
  return file;
}

TEST_F(Files, LoadLengthsAndRates) {
  struct Case {
    DWORD fileRate;
    WORD fileBits;
    WORD settingBits;
    DWORD dataRateBefore;
    DWORD msTotal;
    DWORD dataRate;
    WORD dataBits;
    WORD channels = 1;
    bool extensible = false;
    bool chunks = false;  // a chunk before the data and one after it
  };
  const Case cases[] = {
      // 100,095 bytes of data at 11025 Hz: 9.07 s of 8-bit samples, 4.53 s of 16-bit ones,
      // whatever the setting says; a header without a size of ours is read at the setting.
      {11025, 8, 8, 8000, 9070, 11025, 8},
      {11025, 8, 16, 8000, 9070, 11025, 8},
      {11025, 16, 8, 8000, 4530, 11025, 16},
      {11025, 0, 8, 8000, 9070, 11025, 8},
      {11025, 0, 16, 8000, 4530, 11025, 16},
      {22050, 8, 8, 8000, 4530, 22050, 8},
      // A header without a rate leaves the rate of the audio in memory; any other rate
      // and the channel count are the file's own.
      {0, 8, 8, 11025, 9070, 11025, 8},
      {44100, 8, 8, 11025, 2260, 44100, 8},
      {48000, 16, 8, 11025, 1040, 48000, 16},
      {22050, 16, 8, 11025, 1130, 22050, 16, 2},
      {11025, 8, 16, 8000, 4530, 11025, 8, 2},
      // The extensible header's 24 further bytes are header, not samples.
      {48000, 16, 8, 11025, 520, 48000, 16, 2, true},
      {8000, 8, 16, 11025, 12510, 8000, 8, 1, true},
      // Chunks around the data, the one before it odd-sized: the samples alone play.
      {22050, 16, 8, 11025, 1130, 22050, 16, 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fileRate << " Hz " << c.fileBits << " bits " << c.channels << " channels"
                                    << (c.extensible ? " extensible" : "") << (c.chunks ? " chunks" : "")
                                    << ", setting " << c.settingBits);
    std::vector<uint8_t> file = c.extensible ? ExtensibleWaveFile(c.fileRate, c.fileBits, c.channels, 1, 100095, 0x42)
                                             : WaveFile(c.fileRate, c.fileBits, 100095, 0x42, c.channels);
    if (c.chunks) file = WithChunksAroundTheData(file);
    WriteFile("Song.wav", file);
    Reopen("");
    g_nBitsPerSample = c.settingBits;
    g_iBitsSel = c.settingBits == 16 ? 1 : 0;
    g_nDataRate = c.dataRateBefore;
    g_msPosition = 120;
    Select(0);
    LoadRecording();
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(g_cbData, 100095u);
    EXPECT_EQ(g_msTotal, c.msTotal);
    EXPECT_EQ(g_nDataRate, c.dataRate);
    EXPECT_EQ(g_nDataBits, c.dataBits);
    EXPECT_EQ(g_nDataChannels, c.channels);
    EXPECT_EQ(g_msPosition, 0u);
    ASSERT_NE(g_pAudio, nullptr);
    EXPECT_EQ(g_pAudio[0], 0x42);
    EXPECT_EQ(g_pAudio[100094], 0x42);
  }
}

TEST_F(Files, LoadsThatFindNoAudio) {
  struct Case {
    const char* what;
    size_t size;
  };
  const Case cases[] = {{"header alone", 44}, {"ten bytes", 10}, {"empty", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = WaveFile(22050, 16, 100);
    file.resize(c.size);
    WriteFile("Short.wav", file);
    Reopen("");
    Recorded(11025, 8, 1000);
    g_cbData = 11025;
    BYTE* audio = g_pAudio;
    Select(0);
    LoadRecording();
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(g_cbData, 0u);
    EXPECT_EQ(g_msTotal, 0u);
    EXPECT_EQ(g_msPosition, 0u);
    // The load ends there: the buffer and the rate stay.
    EXPECT_EQ(g_pAudio, audio);
    EXPECT_EQ(g_nDataRate, 11025u);
    EXPECT_EQ(g_nDataBits, 8);
  }
}

TEST_F(Files, LoadFailures) {
  struct Case {
    const char* script;
    size_t failMalloc;
    std::vector<std::string> boxes;
    bool audioKept;
    std::vector<uint8_t> file = WaveFile(22050, 16, 8000);
  };
  const Case cases[] = {
      // Formats the output cannot play are refused, not played as noise.
      {"", 0, {"error: Open error"}, false, WaveFile(22050, 24, 8001)},
      {"", 0, {"error: Open error"}, false, WaveFile(22050, 32, 8000, 0, 1, 3)},  // floating point
      {"", 0, {"error: Open error"}, false, ExtensibleWaveFile(22050, 32, 1, 3, 8000, 0)},
      {"", 0, {"error: Open error"}, false, WaveFile(8000, 8, 8000, 0, 1, 6)},  // A-law
      {"", 0, {"error: Open error"}, false, WaveFile(8000, 8, 8000, 0, 3)},  // three channels
      {"fault call CreateFileW", 0, {"error: Open error"}, true},
      {"fault call ReadFile", 0, {"error: Read error"}, false},
      {"fault call ReadFile nth 6", 0, {"error: Read error"}, false},
      {"fault call SetFilePointer nth 7", 0, {"error: Read error"}, false},
      {"fault call GetFileSize", 0, {"error: Read error"}, false},
      {"", 5000, {"STOP!: Memory not enough,Please restart Application again ! [0x30]"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << &c - cases << ": " << c.script);
    WriteFile("Song.wav", c.file);
    Reopen(c.script);
    // In memory: a second of an 8-bit recording at 8000 Hz.
    Recorded(8000, 8, 1000);
    g_cbData = 8000;
    g_msTotal = 0;
    g_msPosition = 500;
    Select(0);
    FailNextMalloc(c.failMalloc);
    LoadRecording();
    EXPECT_LINES(c.boxes, TakeBoxes());
    EXPECT_EQ(g_msPosition, 0u);
    if (c.audioKept) {
      // The audio in memory stays, its length taken again.
      EXPECT_EQ(g_cbData, 8000u);
      EXPECT_EQ(g_msTotal, 1000u);
      EXPECT_EQ(g_nDataRate, 8000u);
    } else {
      EXPECT_EQ(g_cbData, 0u);
      EXPECT_EQ(g_msTotal, 0u);
    }
    if (c.failMalloc) {
      EXPECT_EQ(g_pAudio, nullptr);
    }
  }
}

TEST_F(Files, ALoadOpensTheSelectedEntrysOwnFile) {
  // A foreign file first, then recording 0: selecting the recording (entry 1) loads it.
  WriteFile("Alarm.wav", WaveFile(8000, 8, 800, 0x11));
  WriteFile("Record0.wav", WaveFile(22050, 16, 4410, 0x22));
  Reopen("");
  EXPECT_LINES((std::vector<std::string>{"Alarm.wav", "Record0.wav"}), ListEntries());
  Select(1);
  LoadRecording();
  EXPECT_TRUE(TakeBoxes().empty());
  EXPECT_EQ(g_cbData, 4410u);
  EXPECT_EQ(g_nDataRate, 22050u);
  EXPECT_EQ(g_pAudio[0], 0x22);
  Select(0);
  LoadRecording();
  EXPECT_EQ(g_cbData, 800u);
  EXPECT_EQ(g_pAudio[0], 0x11);
}

TEST_F(Files, DeleteRemovesTheEntryAndItsFile) {
  for (int i = 0; i < 3; ++i) WriteFile("Record" + std::to_string(i) + ".wav", WaveFile(8000, 8, 80, uint8_t(i)));
  Reopen("");
  // With nothing selected, nothing happens.
  DeleteSelectedFile();
  EXPECT_EQ(ListEntries().size(), 3u);

  Select(1);
  DeleteSelectedFile();
  EXPECT_TRUE(TakeBoxes().empty()) << "no question asked";
  EXPECT_FALSE(std::filesystem::exists(FilePath("Record1.wav")));
  EXPECT_LINES((std::vector<std::string>{"Record0.wav", "Record2.wav"}), ListEntries());
  // Entry 1 is now recording 2, and it is recording 2 that loads.
  Select(1);
  LoadRecording();
  EXPECT_TRUE(TakeBoxes().empty());
  ASSERT_EQ(g_cbData, 80u);
  EXPECT_EQ(g_pAudio[0], 2);
  // The list counts 2, whose name is taken: the save goes to a free name.
  Recorded(8000, 8, 10);
  SaveRecording();
  EXPECT_LINES((std::vector<std::string>{"Record0.wav", "Record2.wav", "Record3.wav"}), ListEntries());
  EXPECT_EQ(ReadFile("Record2.wav").size(), 44u + 80);

  // A file that cannot be deleted keeps its entry, and the user is told.
  Select(0);
  Reopen("fault call DeleteFileW");
  Select(0);
  DeleteSelectedFile();
  EXPECT_LINES({"error: Delete error"}, TakeBoxes());
  EXPECT_TRUE(std::filesystem::exists(FilePath("Record0.wav")));
  EXPECT_LINES((std::vector<std::string>{"Record0.wav", "Record2.wav", "Record3.wav"}), ListEntries());
}

TEST_F(Files, LongNamesAreListedLoadedAndDeletedWhole) {
  // Names longer than the 31 characters a short buffer holds, up to the longest the
  // file system lists; none may run past its buffer or name another file.
  const std::string names[] = {std::string(40, 'a') + ".wav", std::string(251, 'b') + ".wav"};
  for (const auto& name : names) WriteFile(name, WaveFile(11025, 8, 110, 0x33));
  WriteFile(std::string(40, 'a').substr(0, 27) + ".wav", WaveFile(11025, 8, 50, 0x44));  // its 31-character cut
  Reopen("");
  std::vector<std::string> listed = ListEntries();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1], names[0]);
  EXPECT_EQ(listed[2], names[1]);
  for (int i : {1, 2}) {
    Select(i);
    LoadRecording();
    EXPECT_TRUE(TakeBoxes().empty());
    EXPECT_EQ(g_cbData, 110u);
    EXPECT_EQ(g_pAudio[0], 0x33);
  }
  Select(2);
  DeleteSelectedFile();
  Select(1);
  DeleteSelectedFile();
  EXPECT_FALSE(std::filesystem::exists(FilePath(names[0])));
  EXPECT_FALSE(std::filesystem::exists(FilePath(names[1])));
  EXPECT_TRUE(std::filesystem::exists(FilePath(std::string(27, 'a') + ".wav")));
}

}  // namespace
}  // namespace recorder_test
