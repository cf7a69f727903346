// What wave input and wave output have in common: an open stream on a device, with a
// queue of the program's buffers and a position that runs with board time.
//
// While a stream runs, its position is the elapsed board time times the format's byte
// rate, bounded by the bytes queued; a buffer is done once the position has passed its
// end. Nothing runs in the background: the position is worked out when asked, and one
// event on the board clock marks the next buffer done when its time comes.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "devices/device_context.h"

namespace audio {

class WaveStream {
 public:
  WaveStream(UINT device, const WAVEFORMATEX& format, bool running);
  virtual ~WaveStream() = default;

  UINT Device() const { return device_; }
  const WAVEFORMATEX& Format() const { return format_; }
  bool Running() const { return running_; }

  // Bytes passed since the stream was opened or last reset.
  uint64_t Position() const;
  // Brings the buffers up to the present: the bytes passed since the last look are
  // handed to Passed(), and buffers the position has passed are marked done.
  void Sync();

  void Queue(WAVEHDR* header);
  bool Queued(const WAVEHDR* header) const;
  bool Empty() const { return queue_.empty(); }
  void SetRunning(bool running);
  // Every queued buffer is marked done (as far as it got) and the position starts at 0.
  void Reset();
  // Test backend: the position reports `bytes` whatever the clock says, even past the
  // buffers queued (a device that miscounts), until unpinned; a reset unpins it.
  void Pin(std::optional<uint64_t> bytes);

 protected:
  struct Entry {
    WAVEHDR* header;
    uint64_t start, end;  // its bytes in the stream's position
  };
  // The stream bytes [from, to) have passed.
  virtual void Passed(uint64_t from, uint64_t to) = 0;
  // A buffer leaves the queue, having passed `bytes` of its length.
  virtual void Finished(const Entry& entry, uint64_t bytes) = 0;
  const std::deque<Entry>& Entries() const { return queue_; }
  uint64_t Total() const { return total_; }
  uint64_t Base() const { return base_; }
  board::Millis Since() const { return since_; }
  devices::DeviceContext& Context() { return context_; }

 private:
  void Rebase();
  void ScheduleNext();

  UINT device_;
  WAVEFORMATEX format_;
  bool running_;
  uint64_t base_ = 0;        // the position when the current run began
  board::Millis since_ = 0;  // when the current run began
  uint64_t seen_ = 0;        // bytes already handed to Passed()
  uint64_t total_ = 0;
  std::deque<Entry> queue_;
  devices::DeviceContext context_{"wave"};
  board::EventId next_ = 0;
  std::optional<uint64_t> pinned_;
};

// Checks a PCM format the devices can take: WAVERR_BADFORMAT otherwise.
MMRESULT CheckFormat(const WAVEFORMATEX* format);
// "PCM 1ch 11025Hz 8bit", for traces.
std::string FormatText(const WAVEFORMATEX* format);
const char* ResultName(MMRESULT result);
// Checks a header the program hands over and the buffer it describes.
MMRESULT CheckHeader(const WAVEHDR* header, UINT size);
// Fills an MMTIME from a byte position, in the type asked for when it is one the device
// keeps (bytes, samples, milliseconds), in bytes otherwise.
MMRESULT FillTime(const WAVEFORMATEX& format, uint64_t bytes, MMTIME* time, UINT size);
// Picks the device for an open: WAVE_MAPPER takes device 0.
MMRESULT PickDevice(UINT id, UINT count, UINT* device);

}  // namespace audio
