// waveIn* and waveOut*: formats, devices, headers, positions on the board clock, the
// microphone's samples, and every failure result.
#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <windows.h>

#include "board/clock.h"
#include "board/faults.h"
#include "board/trace.h"
#include "support/board_fixture.h"
#include "support/run_program.h"
#include "support/sound.h"

using testing_support::Pcm;
using testing_support::Peak;
using testing_support::PositionBytes;
using testing_support::Power;

namespace {

// The tests add nothing to the fixture. Where a test needs other devices or another microphone
// source, it calls OpenBoard with settings text, and the checks after that call see those
// settings.
class WaveTest : public testing_support::BoardTest {};

// Each case starts from mono 8-bit 11025 Hz and changes one thing, so any refusal comes from that
// one change. The same format must get the same answer from an output open, an input open and a
// mapper query.
TEST_F(WaveTest, FormatsTheDevicesTakeAndRefuse) {
  struct Case {
    const char* what;
    std::function<void(WAVEFORMATEX*)> change;
    MMRESULT expected;
  };
  // The rates refused bracket the ones accepted: 8000 Hz opens elsewhere in this file and 44100 Hz
  // here, while 4000 and 96000 are refused.
  const Case cases[] = {
      {"mono 8-bit 11025", [](WAVEFORMATEX*) {}, MMSYSERR_NOERROR},
      {"stereo 16-bit 44100", [](WAVEFORMATEX* f) { *f = Pcm(2, 44100, 16); }, MMSYSERR_NOERROR},
      {"not PCM", [](WAVEFORMATEX* f) { f->wFormatTag = 2; }, WAVERR_BADFORMAT},
      {"three channels", [](WAVEFORMATEX* f) { *f = Pcm(3, 8000, 8); }, WAVERR_BADFORMAT},
      {"12 bits", [](WAVEFORMATEX* f) { f->wBitsPerSample = 12; }, WAVERR_BADFORMAT},
      {"block align off", [](WAVEFORMATEX* f) { f->nBlockAlign = 2; }, WAVERR_BADFORMAT},
      {"byte rate off", [](WAVEFORMATEX* f) { f->nAvgBytesPerSec += 1; }, WAVERR_BADFORMAT},
      {"rate too low", [](WAVEFORMATEX* f) { *f = Pcm(1, 4000, 8); }, WAVERR_BADFORMAT},
      {"rate too high", [](WAVEFORMATEX* f) { *f = Pcm(1, 96000, 16); }, WAVERR_BADFORMAT},
  };
  for (const auto& c : cases) {
    // Rebuilt on each pass, because the case's change writes into it.
    WAVEFORMATEX f = Pcm(1, 11025, 8);
    c.change(&f);
    HWAVEOUT out = nullptr;
    HWAVEIN in = nullptr;
    // Handles start null so that only an open that wrote a handle is closed below. A stream left
    // open would hold the device for the next case.
    EXPECT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), c.expected) << c.what;
    EXPECT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), c.expected) << c.what;
    // WAVE_FORMAT_QUERY with a null handle pointer only checks the format through the mapper, so
    // nothing is opened for it and nothing needs closing.
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), c.expected) << c.what;
    if (out) { EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR); }
    if (in) { EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR); }
  }
  // A null format pointer is a parameter error, not a format error.
  EXPECT_EQ(waveOutOpen(nullptr, 0, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
}

// Three boards are checked in turn: the default one with one device each way, one with no devices,
// and one with two microphones.
TEST_F(WaveTest, DeviceCountsAndWhatOpensOnThem) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  WAVEOUTCAPS outCaps;
  WAVEINCAPS inCaps;
  HWAVEOUT out = nullptr, second = nullptr;
  HWAVEIN in = nullptr, in2 = nullptr;
  EXPECT_EQ(waveOutGetNumDevs(), 1u);
  EXPECT_EQ(waveInGetNumDevs(), 1u);
  EXPECT_EQ(waveOutGetDevCaps(0, &outCaps, sizeof outCaps), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInGetDevCaps(0, &inCaps, sizeof inCaps), MMSYSERR_NOERROR);
  // Device ids run from 0 to the count minus 1, so id 1 is out of range on a one-device board.
  EXPECT_EQ(waveOutGetDevCaps(1, &outCaps, sizeof outCaps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInGetDevCaps(1, &inCaps, sizeof inCaps), MMSYSERR_BADDEVICEID);
  // A null caps pointer is refused even with a valid id.
  EXPECT_EQ(waveOutGetDevCaps(0, nullptr, sizeof outCaps), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutOpen(&out, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  // Opened through WAVE_MAPPER, this stream still counts as one of device 0's six.
  ASSERT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The output mixes six streams; the seventh open finds the device taken.
  HWAVEOUT more[5];
  for (HWAVEOUT& h : more) ASSERT_EQ(waveOutOpen(&h, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // With six streams open, id 0 answers MMSYSERR_ALLOCATED. The format query that follows still
  // succeeds, because a query opens nothing.
  EXPECT_EQ(waveOutOpen(&second, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  EXPECT_EQ(waveOutOpen(&second, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  for (HWAVEOUT h : more) EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The input takes a single stream, so a second open, even through the mapper, finds it taken.
  EXPECT_EQ(waveInOpen(&in2, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  // A window callback is refused as unsupported and an unknown flag bit as invalid, both with a
  // format already shown to be good.
  EXPECT_EQ(waveOutOpen(&second, 0, &f, 0x1234, 0, CALLBACK_WINDOW), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveOutOpen(&second, 0, &f, 0, 0, 0x80000000), MMSYSERR_INVALFLAG);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(&second, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);  // free again
  EXPECT_EQ(waveOutClose(second), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);

  // With both counts set to 0, the mapper answers MMSYSERR_NODRIVER, while an explicit id 0 is out
  // of range and answers MMSYSERR_BADDEVICEID.
  OpenBoard("set audio.out 0\nset audio.in 0\n");
  EXPECT_EQ(waveOutGetNumDevs(), 0u);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  EXPECT_EQ(waveOutGetDevCaps(0, &outCaps, sizeof outCaps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInGetDevCaps(0, &inCaps, sizeof inCaps), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(&out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  EXPECT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveInOpen(&in, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NODRIVER);
  // A null handle is refused as an invalid handle even on a board with no devices.
  EXPECT_EQ(waveOutSetVolume(nullptr, 0xFFFF), MMSYSERR_INVALHANDLE);

  // Two microphones: each id answers and opens on its own device.
  OpenBoard("set audio.in 2\n");
  EXPECT_EQ(waveInGetNumDevs(), 2u);
  EXPECT_EQ(waveInGetDevCaps(0, &inCaps, sizeof inCaps), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInGetDevCaps(1, &inCaps, sizeof inCaps), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInGetDevCaps(2, &inCaps, sizeof inCaps), MMSYSERR_BADDEVICEID);
  // Opened in reverse id order, id 1 then id 0, and both succeed: the single-stream limit is per
  // device, not per board.
  ASSERT_EQ(waveInOpen(&in, 1, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInOpen(&in2, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in2), MMSYSERR_NOERROR);
}

// Every call is made on handles already closed. The array evaluates them all before any check, and
// the index in the message names the call in the order listed.
TEST_F(WaveTest, EveryCallOnAClosedHandleIsRefused) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEOUT out;
  HWAVEIN in;
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  char data[16];
  // An unprepared header with a real buffer: each call must still fail for the handle, not for the
  // header.
  WAVEHDR h{data, sizeof data, 0, 0, 0, 0, nullptr, 0};
  MMTIME t{TIME_BYTES, {}};
  DWORD v;
  const MMRESULT results[] = {
      waveOutClose(out), waveOutPrepareHeader(out, &h, sizeof h), waveOutUnprepareHeader(out, &h, sizeof h),
      waveOutWrite(out, &h, sizeof h), waveOutPause(out), waveOutRestart(out), waveOutReset(out),
      waveOutGetPosition(out, &t, sizeof t), waveOutSetVolume(out, 0), waveOutGetVolume(out, &v),
      waveInClose(in), waveInPrepareHeader(in, &h, sizeof h), waveInUnprepareHeader(in, &h, sizeof h),
      waveInAddBuffer(in, &h, sizeof h), waveInStart(in), waveInStop(in), waveInReset(in),
      waveInGetPosition(in, &t, sizeof t)};
  for (size_t i = 0; i < std::size(results); ++i) EXPECT_EQ(results[i], MMSYSERR_INVALHANDLE) << "call " << i;
}

// 8000 Hz mono 8-bit plays 8 bytes a millisecond, so the 800-byte header lasts exactly 100 ms of
// board clock.
TEST_F(WaveTest, HeadersAndTheirFlags) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEOUT out;
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // 0x80 is the 8-bit PCM midpoint, so the buffer plays silence.
  std::vector<char> data(800, char(0x80));
  WAVEHDR h{data.data(), 800, 0, 0, 0, 0, nullptr, 0};
  // Writing before preparing is the first refusal, WAVERR_UNPREPARED.
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_UNPREPARED);
  // A size one byte short of WAVEHDR and a header whose lpData is null are both parameter errors.
  // Neither prepares the header, as the flags after the real prepare show.
  EXPECT_EQ(waveOutPrepareHeader(out, &h, sizeof h - 1), MMSYSERR_INVALPARAM);
  WAVEHDR bad{nullptr, 800, 0, 0, 0, 0, nullptr, 0};
  EXPECT_EQ(waveOutPrepareHeader(out, &bad, sizeof bad), MMSYSERR_INVALPARAM);
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_PREPARED));
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_PREPARED | WHDR_INQUEUE));
  // While the header is queued, a second write, an unprepare and the close all answer
  // WAVERR_STILLPLAYING and leave it queued.
  EXPECT_EQ(waveOutWrite(out, &h, sizeof h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(out), WAVERR_STILLPLAYING);
  // After 99 ms the position is 99 × 8 = 792 bytes and the header is still queued; the 100th
  // millisecond finishes it.
  board::Pass(99);
  EXPECT_EQ(PositionBytes(out), 792u);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_PREPARED | WHDR_INQUEUE));
  board::Pass(1);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));  // done on the board clock, without a call
  // Unpreparing clears only WHDR_PREPARED and keeps WHDR_DONE.
  EXPECT_EQ(waveOutUnprepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_DONE));
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// Each case brings a fresh 800-byte header on a fresh handle to one state and then unprepares it.
// At 8000 Hz 8-bit the header holds 100 ms, so Pass(50) leaves it half full and 60 ms more fill
// it.
TEST_F(WaveTest, InputHeadersUnpreparedOnlyOutOfTheQueue) {
  OpenBoard("set audio.mic silence\n");
  struct Case {
    const char* what;
    std::function<void(HWAVEIN, WAVEHDR*)> bring;  // the header to its state
    MMRESULT expected;
    DWORD flags;  // after the call
  };
  // Prepared and queued but not started, so no samples are taken yet.
  auto queued = [](HWAVEIN in, WAVEHDR* h) {
    ASSERT_EQ(waveInPrepareHeader(in, h, sizeof *h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, h, sizeof *h), MMSYSERR_NOERROR);
  };
  auto recording = [&](HWAVEIN in, WAVEHDR* h) {
    queued(in, h);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    board::Pass(50);  // half of its 100 ms
  };
  // Unpreparing a header that was never prepared succeeds with flags 0. Any header still queued,
  // whether waiting, half full or stopped, is refused with its flags unchanged.
  const Case cases[] = {
      {"never prepared", [](HWAVEIN, WAVEHDR*) {}, MMSYSERR_NOERROR, 0},
      {"prepared", [](HWAVEIN in, WAVEHDR* h) { ASSERT_EQ(waveInPrepareHeader(in, h, sizeof *h), MMSYSERR_NOERROR); },
       MMSYSERR_NOERROR, 0},
      {"in the queue", queued, WAVERR_STILLPLAYING, WHDR_PREPARED | WHDR_INQUEUE},
      {"half recorded", recording, WAVERR_STILLPLAYING, WHDR_PREPARED | WHDR_INQUEUE},
      {"half recorded, stopped", [&](HWAVEIN in, WAVEHDR* h) { recording(in, h), waveInStop(in); },
       WAVERR_STILLPLAYING, WHDR_PREPARED | WHDR_INQUEUE},
      {"filled", [&](HWAVEIN in, WAVEHDR* h) { recording(in, h), board::Pass(60); }, MMSYSERR_NOERROR, WHDR_DONE},
      {"handed back by a reset", [&](HWAVEIN in, WAVEHDR* h) { recording(in, h), waveInReset(in); },
       MMSYSERR_NOERROR, WHDR_DONE},
  };
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWAVEIN in;
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    std::vector<char> data(800);
    WAVEHDR h{data.data(), DWORD(data.size()), 0, 0, 0, 0, nullptr, 0};
    c.bring(in, &h);
    EXPECT_EQ(waveInUnprepareHeader(in, &h, sizeof h), c.expected);
    EXPECT_EQ(h.dwFlags, c.flags);
    // The reset hands back any header still queued, so the close that follows is not refused with
    // WAVERR_STILLPLAYING.
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
  }
}

// 11025 Hz mono 16-bit is 22050 bytes a second, 22.05 bytes a millisecond.
TEST_F(WaveTest, OutputPositionRunsWithTheClockPausesAndResets) {
  WAVEFORMATEX f = Pcm(1, 11025, 16);
  HWAVEOUT out;
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::vector<char> data(22050);  // one second
  WAVEHDR h{data.data(), DWORD(data.size()), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveOutPrepareHeader(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(PositionBytes(out), 0u);
  ASSERT_EQ(waveOutWrite(out, &h, sizeof h), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);  // not paused: nothing changes
  board::Pass(200);
  // 200 ms × 22050 bytes a second = 4410 bytes.
  EXPECT_EQ(PositionBytes(out), 4410u);
  EXPECT_EQ(waveOutPause(out), MMSYSERR_NOERROR);
  // 500 ms while paused add nothing.
  board::Pass(500);
  EXPECT_EQ(PositionBytes(out), 4410u);
  EXPECT_EQ(waveOutRestart(out), MMSYSERR_NOERROR);
  // 200 ms before the pause plus 300 ms after make 11025 bytes, an odd count, so the trailing half
  // sample is not counted.
  board::Pass(300);
  EXPECT_EQ(PositionBytes(out), 11024u);  // 500 ms: whole samples only
  // The clock runs well past the end of the one-second buffer.
  board::Pass(5000);
  EXPECT_EQ(PositionBytes(out), 22050u);  // bounded by what was written
  MMTIME ms{TIME_MS, {}};
  EXPECT_EQ(waveOutGetPosition(out, &ms, sizeof ms), MMSYSERR_NOERROR);
  // 22050 bytes at 22050 bytes a second is 1000 ms.
  EXPECT_EQ(ms.u.ms, 1000u);
  // An MMTIME one byte short is refused.
  EXPECT_EQ(waveOutGetPosition(out, &ms, sizeof ms - 1), MMSYSERR_INVALPARAM);
  EXPECT_EQ(waveOutReset(out), MMSYSERR_NOERROR);
  // Reset both returns the buffer and sets the position back to 0.
  EXPECT_EQ(PositionBytes(out), 0u);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
}

// Capture at 8000 Hz 8-bit takes 8 bytes a millisecond into a 4000-byte, 500 ms buffer. The buffer
// is prefilled with 0x55 so that untouched bytes can be told from captured ones.
TEST_F(WaveTest, CaptureFillsTheBufferAsTheClockRunsAndStopsWhenFull) {
  OpenBoard("set audio.mic tone 1000\n");
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEIN in;
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::vector<char> data(4000, 0x55);  // half a second
  WAVEHDR h{data.data(), DWORD(data.size()), 0, 0, 0, 0, nullptr, 0};
  // Adding a buffer before preparing it is refused.
  EXPECT_EQ(waveInAddBuffer(in, &h, sizeof h), WAVERR_UNPREPARED);
  ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
  board::Pass(100);
  EXPECT_EQ(PositionBytes(in), 0u);  // not started
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  board::Pass(125);
  // 125 ms × 8 bytes = 1000 bytes, the last of them at index 999.
  EXPECT_EQ(PositionBytes(in), 1000u);
  EXPECT_NE(data[999], 0x55);
  EXPECT_EQ(data[1000], 0x55);  // nothing beyond the position yet
  // 1000 ms more would be 8000 bytes more, but capture stops at the 4000-byte end and marks the
  // header done.
  board::Pass(1000);
  EXPECT_EQ(PositionBytes(in), 4000u);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
  EXPECT_EQ(h.dwBytesRecorded, 4000u);
  // A 1 kHz tone at 8 kHz: eight samples a period.
  std::vector<float> x;
  // 8-bit samples are unsigned around 128; this maps them onto -1 to 1, so byte 0 gives -1.0 and
  // byte 255 about 0.992.
  for (char c : data) x.push_back((uint8_t(c) - 128) / 128.0f);
  // Power is asked at 1000 Hz, where the tone is, and at 1500 Hz, where it is not.
  EXPECT_GT(Power(x, 1000, 8000), 0.04);
  EXPECT_LT(Power(x, 1500, 8000), 0.001);
  // After the buffer is done, stop and reset still succeed, and reset sets the position back to 0.
  EXPECT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(PositionBytes(in), 0u);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

// 22050 Hz mono 16-bit is 44100 bytes a second, 44.1 bytes a millisecond, so the 44100-byte buffer
// would hold a full second.
TEST_F(WaveTest, ResetHandsBackWhatWasCapturedAndCloseWaitsForIt) {
  OpenBoard("set audio.mic silence\n");
  WAVEFORMATEX f = Pcm(1, 22050, 16);
  HWAVEIN in;
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::vector<char> data(44100, 0x55);
  WAVEHDR h{data.data(), DWORD(data.size()), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  // 10 ms in, the buffer is still queued, so the close is refused.
  board::Pass(10);
  EXPECT_EQ(waveInClose(in), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveInStop(in), MMSYSERR_NOERROR);
  // 10 ms while stopped add nothing. The 10 ms captured make 441 bytes, cut to whole 2-byte
  // samples, 440.
  board::Pass(10);
  EXPECT_EQ(PositionBytes(in), 440u);  // 10 ms, whole samples
  // Reset hands back the part-filled header as done and still prepared, with dwBytesRecorded set
  // to the 440 bytes captured.
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(h.dwBytesRecorded, 440u);
  EXPECT_EQ(h.dwFlags, DWORD(WHDR_PREPARED | WHDR_DONE));
  EXPECT_EQ(data[0], 0);  // silence, 16-bit
  // The byte after the captured part keeps its 0x55 fill.
  EXPECT_EQ(data[440], 0x55);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

// A 44100 Hz stereo WAV on the host serves as the microphone for an 11025 Hz mono 16-bit input, so
// both the rate and the channel count must be converted.
TEST_F(WaveTest, MicrophoneFromAHostFileConvertedToTheOpenedRate) {
  // 0.5 s of 300 Hz at 44100 Hz, stereo.
  auto path = dir_ / "voice.wav";
  // libsndfile needs the rate, channel count and format set before it opens a file for writing.
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_TRUE(file);
  // 44100 floats are 22050 stereo frames, with both channels the same sine at amplitude 0.5.
  std::vector<float> tone(44100);
  for (int i = 0; i < 22050; ++i) tone[2 * i] = tone[2 * i + 1] = 0.5f * std::sin(2 * M_PI * 300 * i / 44100);
  // sf_writef_float counts frames, not samples: 22050 frames are 0.5 s.
  sf_writef_float(file, tone.data(), 22050);
  sf_close(file);
  // The board takes the file as its microphone from the path given in the settings text.
  OpenBoard("set audio.mic file " + path.string() + "\n");
  WAVEFORMATEX f = Pcm(1, 11025, 16);
  HWAVEIN in;
  ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // At 11025 Hz the 0.5 s file gives about 5512 samples, and silence fills the rest.
  std::vector<int16_t> data(11025);  // one second: the file, then silence
  WAVEHDR h{reinterpret_cast<char*>(data.data()), DWORD(data.size() * 2), 0, 0, 0, 0, nullptr, 0};
  ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
  ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
  board::Pass(1000);
  std::vector<float> first, second;
  // Samples 0 to 4999 lie inside the file's span and the rest after it. Dropping the first 1000 of
  // the rest leaves samples from 6000 on, clear of the end near 5512.
  for (int i = 0; i < 11025; ++i) (i < 5000 ? first : second).push_back(data[i] / 32768.0f);
  second.erase(second.begin(), second.begin() + 1000);  // past the file's end
  EXPECT_GT(Power(first, 300, 11025), 0.04);
  EXPECT_LT(Peak(second), 0.01);
  EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
  EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
}

constexpr uint16_t kMicFloatTag = 3;  // a WAV file's tag for IEEE float samples

// A host file of `values` (full-scale 32-bit samples, interleaved) stored at the file's
// sample width: 8, 16 or 24-bit PCM, or 32-bit float holding 16-bit steps. Its data bytes
// follow the 44-byte header.
std::vector<uint8_t> MicWaveFile(const std::vector<int32_t>& values, uint16_t bits, uint16_t tag, uint16_t channels) {
  // The data size is the value count × bits / 8. For 2205 stereo 16-bit frames that is 4410 × 2 =
  // 8820 bytes.
  auto file = testing_support::WaveFile(11025, bits, uint32_t(values.size() * bits / 8), 0, channels, tag);
  uint8_t* at = file.data() + 44;
  for (int32_t v : values) {
    // 8-bit WAV samples are unsigned: the top byte plus 128, so INT32_MIN gives 0 and INT32_MAX
    // gives 255.
    if (tag == WAVE_FORMAT_PCM && bits == 8) {
      *at++ = uint8_t((v >> 24) + 128);
    } else if (tag == WAVE_FORMAT_PCM) {
      // Wider PCM keeps the top `bits` bits of v, lowest byte first. For 16 bits the bytes are v
      // >> 16 and v >> 24; for 24 bits they are v >> 8, v >> 16 and v >> 24.
      for (int byte = 0; byte < bits / 8; ++byte) *at++ = uint8_t(v >> (32 - bits + 8 * byte));
    } else {
      // Float samples carry only the top 16 bits: INT32_MAX >> 16 is 32767, written as 32767 /
      // 32768.
      float x = float(v >> 16) / 32768.0f;
      std::memcpy(at, &x, 4), at += 4;
    }
  }
  return file;
}

// For each case, a file is built from the same values and the board's microphone reads it. One
// buffer of 2205 frames, 0.2 s at 11025 Hz, is then compared sample by sample with the file's
// values after the expected conversion.
TEST_F(WaveTest, MicrophoneHearsAFileSampleForSample) {
  // Random samples after the extremes and the steps next to zero: 2205 frames (0.2 s).
  std::vector<int32_t> values = {INT32_MIN, INT32_MAX, 0, -1, 1 << 24, -(1 << 24), 1 << 16, -(1 << 16), 1 << 8};
  // A fixed seed gives the same samples on every run.
  std::mt19937 random(7);
  while (values.size() < 4 * 2205) values.push_back(int32_t(random()));
  struct Case {
    const char* what;
    uint16_t fileBits, fileTag, fileChannels;
    WORD bits, channels;
  };
  const Case cases[] = {
      {"8-bit mono as itself", 8, WAVE_FORMAT_PCM, 1, 8, 1},
      {"16-bit mono as itself", 16, WAVE_FORMAT_PCM, 1, 16, 1},
      {"8-bit stereo as itself", 8, WAVE_FORMAT_PCM, 2, 8, 2},
      {"16-bit stereo as itself", 16, WAVE_FORMAT_PCM, 2, 16, 2},
      {"16-bit as 8-bit", 16, WAVE_FORMAT_PCM, 2, 8, 2},
      {"8-bit as 16-bit", 8, WAVE_FORMAT_PCM, 1, 16, 1},
      {"24-bit as 16-bit", 24, WAVE_FORMAT_PCM, 2, 16, 2},
      {"float as 16-bit", 32, kMicFloatTag, 1, 16, 1},
      {"mono as stereo", 16, WAVE_FORMAT_PCM, 1, 8, 2},
      {"stereo as mono, the mean", 16, WAVE_FORMAT_PCM, 2, 16, 1},
      {"four channels as stereo, the first two", 16, WAVE_FORMAT_PCM, 4, 16, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file holds 2205 frames at its own channel count, so a stereo file takes 4410 values.
    std::vector<int32_t> heard(values.begin(), values.begin() + 2205 * c.fileChannels);
    auto file = MicWaveFile(heard, c.fileBits, c.fileTag, c.fileChannels);
    auto path = dir_ / "heard.wav";
    ASSERT_TRUE(testing_support::WriteFile(path.string(), std::string(file.begin(), file.end())));
    // Each case opens a new board so that its microphone reads the file just written.
    OpenBoard("set audio.mic file " + path.string() + "\n");
    WAVEFORMATEX f = Pcm(c.channels, 11025, c.bits);
    HWAVEIN in;
    ASSERT_EQ(waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    // The program's buffer with guard bytes on both sides.
    const size_t guard = 16, bytes = 2205 * f.nBlockAlign;
    // The guards are filled with 0xA5; any other byte there after capture is a write outside the
    // buffer.
    std::vector<uint8_t> memory(guard + bytes + guard, 0xA5);
    WAVEHDR h{reinterpret_cast<char*>(memory.data() + guard), DWORD(bytes), 0, 0, 0, 0, nullptr, 0};
    ASSERT_EQ(waveInPrepareHeader(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInAddBuffer(in, &h, sizeof h), MMSYSERR_NOERROR);
    ASSERT_EQ(waveInStart(in), MMSYSERR_NOERROR);
    // 300 ms outlast the 200 ms the buffer holds, so it is full by now.
    board::Pass(300);
    EXPECT_EQ(h.dwBytesRecorded, bytes);
    EXPECT_EQ(waveInReset(in), MMSYSERR_NOERROR);
    EXPECT_EQ(waveInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(std::count(memory.begin(), memory.begin() + guard, 0xA5), long(guard)) << "written before the buffer";
    EXPECT_EQ(std::count(memory.end() - guard, memory.end(), 0xA5), long(guard)) << "written after the buffer";
    const uint8_t* got = memory.data() + guard;
    // When width and channels match, no conversion happens, and the buffer must equal the file's
    // data bytes.
    if (c.fileBits == c.bits && c.fileChannels == c.channels) {
      EXPECT_TRUE(std::equal(got, got + bytes, file.begin() + 44, file.end())) << "the file's own bytes";
    }
    // Each sample as the file holds it, then 8 <-> 16 bits by a shift.
    const int kept = c.fileTag == WAVE_FORMAT_PCM ? c.fileBits : 16;
    auto fileValue = [&](size_t frame, int ch) {
      // Shifting right and then left clears the bits the file dropped: with kept 8, 0x12345678
      // becomes 0x12000000.
      return int64_t(heard[frame * c.fileChannels + ch] >> (32 - kept) << (32 - kept));
    };
    const bool mean = c.channels == 1 && c.fileChannels > 1;  // rounds either way
    int wrong = 0, first = -1;
    for (size_t i = 0; i < 2205 * c.channels; ++i) {
      size_t frame = i / c.channels;
      // A mono file gives its one channel to every output channel. Otherwise output channel i %
      // channels takes the file channel with the same index, so a four-channel file keeps channels
      // 0 and 1.
      int64_t value = fileValue(frame, c.fileChannels == 1 ? 0 : int(i % c.channels));
      if (mean) {
        // The sum of every file channel is divided by their count, and the integer division
        // truncates toward zero.
        for (int ch = 1; ch < c.fileChannels; ++ch) value += fileValue(frame, ch);
        value /= c.fileChannels;
      }
      // An 8-bit output is the top byte plus 128. A 16-bit output is the top 16 bits, so a 24-bit
      // sample drops its low byte and an 8-bit one moves to the high byte, 0x12 becoming 0x1200.
      int expected = c.bits == 8 ? int(value >> 24) + 128 : int(value >> 16);
      // 16-bit samples in the buffer are read little-endian, low byte first.
      int actual = c.bits == 8 ? got[i] : int16_t(got[2 * i] | got[2 * i + 1] << 8);
      // Every mismatch is counted, but only the index of the first is kept for the message.
      if (std::abs(actual - expected) > (mean ? 1 : 0) && wrong++ == 0) first = int(i);
    }
    EXPECT_EQ(wrong, 0) << "first at sample " << first;
  }
}

// Faults are injected by call name, and the wave trace records each call with its arguments, its
// handle or flags, and its result, in call order. Each fault here hits one call only, as the
// successful open right after the failed one shows.
TEST_F(WaveTest, FaultsAndTraces) {
  WAVEFORMATEX f = Pcm(1, 8000, 8);
  HWAVEOUT out;
  std::string error;
  // The error number in the spec comes back as the call's result: 4 is MMSYSERR_ALLOCATED.
  ASSERT_TRUE(board::faults::Add("call waveOutOpen error 4", &error)) << error;
  // Without an error number, the count call answers 0 and the volume call below answers
  // MMSYSERR_ERROR.
  ASSERT_TRUE(board::faults::Add("call waveInGetNumDevs", &error)) << error;
  EXPECT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
  EXPECT_EQ(waveInGetNumDevs(), 0u);
  ASSERT_EQ(waveOutOpen(&out, 0, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  ASSERT_TRUE(board::faults::Add("call waveOutSetVolume", &error)) << error;
  EXPECT_EQ(waveOutSetVolume(out, 0), MMSYSERR_ERROR);
  EXPECT_EQ(waveOutClose(out), MMSYSERR_NOERROR);
  // The failed open traces its flags, while the successful one traces the handle it made.
  const std::vector<std::string> expected = {
      "waveOutOpen 0 PCM 1ch 8000Hz 8bit flags 0 -> MMSYSERR_ALLOCATED",
      "waveInGetNumDevs -> 0",
      "waveOutOpen 0 PCM 1ch 8000Hz 8bit handle 0x5700 -> MMSYSERR_NOERROR",
      "waveOutSetVolume 0x5700 0x00000000 -> MMSYSERR_ERROR",
      "waveOutClose 0x5700 -> MMSYSERR_NOERROR",
  };
  EXPECT_EQ(board::trace::Lines("wave"), expected);
}

}  // namespace
