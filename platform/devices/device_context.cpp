#include "devices/device_context.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "board/trace.h"
#include "user/api.h"

namespace devices {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on

DeviceContext::DeviceContext(board::trace::Channel channel) : channel_(channel) {}

DeviceContext::~DeviceContext() { CancelAll(); }

void DeviceContext::Trace(const char* format, ...) const {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  trace::Log(channel_, "%s", text);
}

bool DeviceContext::Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) const {
  if (!window || !user::Exists(window)) {
    Trace("post 0x%X to %p refused: no such window", message, static_cast<void*>(window));
    return false;
  }
  if (!user::Post(window, message, wParam, lParam)) {
    Trace("post 0x%X to %p refused: the queue is full", message, static_cast<void*>(window));
    return false;
  }
  return true;
}

EventId DeviceContext::At(Millis when, std::function<void()> fn) {
  // The event forgets itself before it runs; the context outlives every event it holds.
  auto id = std::make_shared<EventId>(0);
  *id = board::At(when, [this, id, fn = std::move(fn)] {
    scheduled_.erase(*id);
    fn();
  });
  scheduled_.insert(*id);
  return *id;
}

void DeviceContext::Cancel(EventId id) {
  if (scheduled_.erase(id)) board::Cancel(id);
}

void DeviceContext::CancelAll() {
  for (EventId id : scheduled_) board::Cancel(id);
  scheduled_.clear();
}

bool DeviceContext::Reachable(const void* buffer, size_t bufferSize, size_t offset, size_t size) {
  auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(buffer));
  if (address < kFirstMapped || address >= kAddressSpaceEnd) return false;
  if (bufferSize > kAddressSpaceEnd - address) return false;
  return offset <= bufferSize && size <= bufferSize - offset;
}

bool DeviceContext::Read(const void* buffer, size_t bufferSize, size_t offset, void* to, size_t size) const {
  if (!Reachable(buffer, bufferSize, offset, size)) return false;
  if (size) std::memcpy(to, static_cast<const uint8_t*>(buffer) + offset, size);
  return true;
}

bool DeviceContext::Write(void* buffer, size_t bufferSize, size_t offset, const void* from, size_t size) const {
  if (!Reachable(buffer, bufferSize, offset, size)) return false;
  if (size) std::memcpy(static_cast<uint8_t*>(buffer) + offset, from, size);
  return true;
}

}  // namespace devices
