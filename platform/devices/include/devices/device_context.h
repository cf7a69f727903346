// What a simulated device may do besides answering its requests, and the base of the
// board's drivers.
//
// A device reaches the rest of the board only through its context: it posts to a
// program's window through the window manager, acts on the board clock, and touches the
// caller's memory only through accessors that check the address and the size first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include <windef.h>

#include "board/clock.h"
#include "board/trace.h"
#include "kernel/driver.h"

namespace devices {

class DeviceContext {
 public:
  explicit DeviceContext(board::trace::Channel channel);
  // Cancels what the device still has scheduled: nothing of it runs once it is gone.
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // The device's trace channel ("bce", "snv", ...).
  board::trace::Channel Channel() const { return channel_; }
  void Trace(const char* format, ...) const __attribute__((format(printf, 2, 3)));

  // Posts a message to a window's queue, as the device's interrupt thread would: no
  // program fault applies and the program's last error stays as it was. False, traced,
  // when there is no such window or its queue is full.
  bool Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const;

  // The board clock. Events run on the board's one thread whenever the program calls
  // into the platform or waits.
  board::Millis Now() const { return board::Now(); }
  board::EventId At(board::Millis when, std::function<void()> fn);
  board::EventId After(board::Millis delay, std::function<void()> fn) { return At(Now() + delay, std::move(fn)); }
  void Cancel(board::EventId id);
  void CancelAll();

  // The caller's memory. A request names a buffer by its address and the size the caller
  // gave; `size` bytes at `offset` into it are reachable when the address is not null,
  // not in the first 64 KB (never mapped), the span fits in the given size, and the
  // buffer lies inside the caller's address space without wrapping.
  static constexpr uintptr_t kFirstMapped = 0x10000;
  static constexpr uint64_t kAddressSpaceEnd = uint64_t{1} << 47;
  static bool Reachable(const void* buffer, size_t bufferSize, size_t offset, size_t size);
  // Copy from or to the caller's buffer; false, with nothing copied, when not reachable.
  bool Read(const void* buffer, size_t bufferSize, size_t offset, void* to, size_t size) const;
  bool Write(void* buffer, size_t bufferSize, size_t offset, const void* from, size_t size) const;
  template <class Record>
  bool ReadRecord(const void* buffer, size_t bufferSize, Record* record) const {
    return Read(buffer, bufferSize, 0, record, sizeof *record);
  }
  template <class Record>
  bool WriteRecord(void* buffer, size_t bufferSize, const Record& record) const {
    return Write(buffer, bufferSize, 0, &record, sizeof record);
  }

 private:
  board::trace::Channel channel_;
  std::set<board::EventId> scheduled_;
};

// The base of the board's drivers: each gets its own context, and whatever it scheduled
// is cancelled when the device manager unloads it.
class Device : public kernel::StreamDriver {
 public:
  explicit Device(board::trace::Channel channel) : context_(channel) {}
  void Deinit() final {
    Unload();
    context_.CancelAll();
  }
  board::trace::Channel Channel() const override { return context_.Channel(); }

 protected:
  // The driver's own part of Deinit.
  virtual void Unload() {}
  DeviceContext& context() { return context_; }
  const DeviceContext& context() const { return context_; }

 private:
  DeviceContext context_;
};

}  // namespace devices
