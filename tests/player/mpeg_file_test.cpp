// The player's file preparation: the tag it skips, the audio data length, the first frame
// header it finds and the figures it decodes from it. Files that end early or carry a tag
// bigger than themselves give an empty audio data, and a scan that finds nothing reads
// nothing past the end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "AudioPlayerDlg.h"
#include "player/player_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes Zeros(size_t n) { return Bytes(n, 0); }
// Tag builds a ten-byte tag header: six fixed bytes, then the four size bytes given, seven bits of
// each counted. The tag's body starts at offset 10. For example, Tag({0, 0, 2, 1}) gives 2·128 + 1
// = 257, so the audio data starts at 10 + 257 = 267.
Bytes Tag(Bytes size) { return Cat({{0x49, 0x44, 0x33, 0x04, 0x00, 0x00}, size}); }

class MpegFileTest : public player_test::PlayerTest {};

TEST_F(MpegFileTest, SkipsTheTagFindsTheFirstHeaderAndDecodesIt) {
  struct Case {
    const char* what;
    Bytes file;
    DWORD length;      // audio data length
    DWORD dataStart;   // where GetAudioDataLength leaves the file
    DWORD header;      // what FindFirstFrameHeader returns
    DWORD afterHeader; // where it leaves the file
    // These are the figures DecodeFrameHeader sets from `header`. When no header is found, header
    // is 0, which decodes through index 0 of each table to bitrate 0, 44100 Hz and two channels.
    int bitrate, sampleRate, channels;
  } cases[] = {
      {"no tag", Cat({{0x00, 0xFF, 0x12, 0xFF, 0xFB, 0x90, 0x64}, Zeros(9)}), 16, 0, 0xFFFB9064, 7, 128, 44100, 2},
      {"tag of 257 bytes", Cat({Tag({0, 0, 2, 1}), Zeros(257), {0x00, 0xFF, 0x12, 0xFF, 0xFB, 0x90, 0x64}, Zeros(3)}),
       10, 267, 0xFFFB9064, 274, 128, 44100, 2},
      {"a tag of 16 KiB and more (cover art): the second size byte counts 2^14",
       Cat({Tag({0, 1, 0, 3}), Zeros(16387), {0xFF, 0xFB, 0x90, 0x64}}), 4, 16397, 0xFFFB9064, 16401, 128, 44100, 2},
      {"the first size byte counts 2^21", Cat({Tag({1, 0, 0, 0}), Zeros(2097152), {0xFF, 0xFB, 0x90, 0x64}}), 4,
       2097162, 0xFFFB9064, 2097166, 128, 44100, 2},
      {"a tag's size bytes taken whole", Cat({Tag({0, 0, 0, 0xFF}), Zeros(255), {0xFF, 0xFB, 0x90, 0x64}}), 4, 265,
       0xFFFB9064, 269, 128, 44100, 2},
      {"ID3 in one place only", {0x49, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFB, 0x50, 0x00}, 10, 0, 0xFFFB5000, 10,
       64, 44100, 2},
      {"ID3 in two places only", {0x00, 0x44, 0x33, 0xFF, 0xE0, 0x00, 0x00}, 7, 0, 0xFFE00000, 7, 0, 44100, 2},
      {"the second FF syncs", {0xFF, 0xFF, 0xFB, 0x90}, 4, 0, 0xFFFFFB90, 4, -1, 32000, 2},
      {"reserved rate, one channel, free format", {0xFF, 0xFB, 0x0C, 0xC0}, 4, 0, 0xFFFB0CC0, 4, 0, 0, 1},
      {"MPEG-2 header: version ignored", {0xFF, 0xF3, 0x90, 0x64}, 4, 0, 0xFFF39064, 4, 128, 44100, 2},
      {"48 kHz", {0xFF, 0xFB, 0xE4, 0x00}, 4, 0, 0xFFFBE400, 4, 320, 48000, 2},
      {"a sync needs the top three bits", {0xFF, 0xDF, 0x90, 0x64, 0xFF}, 5, 0, 0, 5, 0, 44100, 2},
      {"a header cut off at the end", {0x00, 0xFF, 0xFB, 0x90}, 4, 0, 0, 4, 0, 44100, 2},
      {"no sync at all", Zeros(64), 64, 0, 0, 64, 0, 44100, 2},
      {"empty file", {}, 0, 0, 0, 0, 0, 44100, 2},
      {"ends inside the tag header", {0x49, 0x44, 0x33, 0x03, 0x00}, 0, 5, 0, 5, 0, 44100, 2},
      {"ends inside the size", {0x49, 0x44, 0x33, 0x03, 0x00, 0x00, 0x00, 0x00}, 0, 8, 0, 8, 0, 44100, 2},
      {"tag bigger than the file", Cat({Tag({0, 0, 0x7F, 0x7F}), {0xFF, 0xFB, 0x90, 0x64}}), 0, 14, 0, 14, 0, 44100, 2},
      {"tag size near 2^32", Cat({Tag({0xFF, 0xFF, 0xFF, 0xFF}), {0xFF, 0xFB, 0x90, 0x64}}), 0, 14, 0, 14, 0, 44100,
       2},
      {"all tag", Tag({0, 0, 0, 0}), 0, 10, 0, 10, 0, 44100, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case rewrites the same board file and uses a fresh dialog, so no position or decoded
    // figure carries over from the case before.
    WriteBoardFile("scan.mp3", c.file);
    CAudioPlayerDlg dlg;
    ASSERT_TRUE(dlg.m_file.Open(u"\\scan.mp3", CFile::modeRead));
    // The scan runs first on the freshly opened file and passes over a tag as well. It leaves the
    // file just past the header's four bytes: after the 257-byte tag, the header at 270 ends at
    // 274.
    EXPECT_EQ(dlg.FindFirstFrameHeader(), c.header);
    EXPECT_EQ(dlg.m_file.GetPosition(), c.afterHeader);
    dlg.DecodeFrameHeader(c.header);
    EXPECT_EQ(dlg.m_nBitrate, c.bitrate);
    EXPECT_EQ(dlg.m_nSampleRate, c.sampleRate);
    EXPECT_EQ(dlg.m_nChannels, c.channels);
    // The length is the file size less where the tag ends, and the file is left at that point. The
    // 257-byte tag case has 277 bytes, so the length is 277 − 267 = 10. A tag claiming more than
    // the file gives 0 and leaves the file at its end.
    EXPECT_EQ(dlg.GetAudioDataLength(), c.length);
    EXPECT_EQ(dlg.m_file.GetPosition(), c.dataStart);
    dlg.m_file.Close();
  }
}

TEST_F(MpegFileTest, TheThreeTablesByIndex) {
  const int bitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
  const int rates[4] = {44100, 48000, 32000, 0};
  const int channels[4] = {2, 2, 2, 1};
  CAudioPlayerDlg dlg;
  for (DWORD i = 0; i < 16; ++i) {
    // The other fields' bits set, to show they do not leak into the index.
    dlg.DecodeFrameHeader(0xFFFF0FFF | i << 12);
    EXPECT_EQ(dlg.m_nBitrate, bitrates[i]) << i;
  }
  for (DWORD i = 0; i < 4; ++i) {
    // Bits 10–11 are the sample rate index, and bits 6–7 the channel mode. 0x9064 has 00 and 01
    // there, which give 44100 Hz and two channels.
    dlg.DecodeFrameHeader(0xFFFFF3FF | i << 10);
    EXPECT_EQ(dlg.m_nSampleRate, rates[i]) << i;
    dlg.DecodeFrameHeader(0xFFFFFF3F | i << 6);
    EXPECT_EQ(dlg.m_nChannels, channels[i]) << i;
  }
}

TEST_F(MpegFileTest, AFailingReadEndsTheScanCleanly) {
  WriteBoardFile("scan.mp3", Cat({Zeros(100), {0xFF, 0xFB, 0x90, 0x64}}));
  CAudioPlayerDlg dlg;
  ASSERT_TRUE(dlg.m_file.Open(u"\\scan.mp3", CFile::modeRead));
  // The failing read comes before the header at offset 100 is reached, so the scan returns 0
  // rather than reading on.
  AddFault("call ReadFile nth 20");
  EXPECT_EQ(dlg.FindFirstFrameHeader(), 0u);
  // With GetFileSize failing, the length is 0. The next call gives all 104 bytes, as the file has
  // no tag.
  AddFault("call GetFileSize");
  EXPECT_EQ(dlg.GetAudioDataLength(), 0u);
  EXPECT_EQ(dlg.GetAudioDataLength(), 104u);
}

}  // namespace
