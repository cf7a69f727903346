// SNV0:, the audio decoder: a device present from boot that takes the raw bytes of an
// MPEG audio stream from a program, decodes them and plays them on the board's speaker
// on the board clock. It asks for each further chunk by posting WM_USER+1000 to the
// program's window and announces that the data has been played out with WM_USER+1001.
//
// Its records hold addresses in the caller's memory. On this 64-bit host each address
// field is pointer-sized, in the device's field order; the in-buffer sizes are the host
// layout's (24, 16 and 24 bytes), and the driver refuses any other size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <windef.h>

#include "board/clock.h"

namespace devices::snv {

// Request codes.
enum : uint32_t {
  kInit = 0,     // InitRecord: the three driver words, the profile figures after the third
  kOpen = 1,     // OpenRecord: a new stream of the given data length
  kWrite = 3,    // WriteRecord: the next chunk of the stream
  kPlay = 4,
  kPause = 5,
  kStop = 6,
  kSetup = 8,
  kCommbox = 9,  // a check of the decoder's mailbox; no effect on the stream
};

// Messages posted to the program's window.
constexpr UINT kNeedData = 0x0400 + 1000;
constexpr UINT kEnd = 0x0400 + 1001;

constexpr uint32_t kMaxChunkWords = 4608;
constexpr uint32_t kFormatMpegAudio = 0;  // the one stream format the decoder takes

struct InitRecord {
  uint32_t* driverA;
  uint32_t* driverB;
  uint32_t* driverC;  // followed directly by the twelve profile figures
};
struct OpenRecord {
  const uint32_t* format;
  const uint32_t* dataLength;  // bytes of the stream
};
struct WriteRecord {
  const uint8_t* data;
  const uint32_t* wordCount;  // chunk length in 32-bit words, 0 to kMaxChunkWords
  uint32_t* scratch;
};

// The figures the driver keeps after the third init word, written back on every request
// the program makes once it has initialised the driver. Times are board milliseconds.
struct Profile {
  uint32_t intrTotal = 0;        // data requests posted since the stream opened
  uint32_t intrPeriod = 0;       // time between the last two data requests
  uint32_t intrPeriodAvg = 0;
  uint32_t intrPeriodMax = 0;
  uint32_t intrPeriodMin = 0;
  uint32_t normalTime = 0;       // audio the last chunk decoded into
  uint32_t normalTimeAvg = 0;
  uint32_t normalTimeMax = 0;
  uint32_t normalTimeMin = 0;
  uint32_t totalPlay = 0;        // audio played since the stream opened
  uint32_t totalNormal = 0;      // audio decoded since the stream opened
  float ratio = 0;               // played as a percentage of decoded
};
static_assert(sizeof(Profile) == 48);

// FNV-1a over bytes, continuing from `digest` (start with kDigestStart).
constexpr uint64_t kDigestStart = 0xcbf29ce484222325ull;
uint64_t Digest(uint64_t digest, const uint8_t* bytes, size_t size);

// One request as the driver saw it.
struct Request {
  uint32_t code;
  uint32_t inSize;
  uint32_t words;  // for a chunk: its length in words as given, else 0
  uint32_t error;  // 0 when accepted
};

// Fixed when the device comes up, from the board's settings.
struct Config {
  board::Millis ahead = 500;      // audio the decoder wants decoded ahead of what it plays
  board::Millis minPeriod = 10;   // the least time between two data requests
};

enum class Playback { Closed, Opened, Playing, Paused, Stopped };

// The stream as it runs.
struct State {
  bool initialised = false;
  HWND window = nullptr;       // where the messages go
  Playback playback = Playback::Closed;
  uint32_t dataLength = 0;     // of the open stream
  uint64_t bytesReceived = 0;  // since the stream opened
  uint64_t digest = kDigestStart;  // FNV-1a of those bytes, in order
  bool endOfData = false;      // the program has nothing more for this stream
  bool awaitingData = false;   // a data request is posted and not yet answered
  bool endPosted = false;
  uint64_t framesDecoded = 0;  // speaker frames decoded since the stream opened
  uint64_t framesPlayed = 0;   // speaker frames played (as of the last change)
  Profile profile;
};

// The test backend of the device of the current session. Null / no effect while there is
// none (the board configured without it).
Config* LoadedConfig();
const State* LoadedState();
// Every request of this session, in order (also those the device refused).
const std::vector<Request>& Requests();
void ClearRequests();
// Points the messages at a window.
void SetWindow(HWND window);
// The next `count` requests fail with `error` before the driver looks at them.
void FailRequests(uint32_t error, int count);

}  // namespace devices::snv
