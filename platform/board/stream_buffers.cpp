#include "board/stream_buffers.h"

#include <cstdio>

#include "board/settings.h"

namespace board::stream {
namespace {

struct Store {
  bool configured = false;
  StreamDevice device;
};

Store& TheStore() {
  static Store& store = *new Store;
  return store;
}

}  // namespace

// A new session sizes the buffers anew on first use, from its settings.
void ResetStreamBuffers() { TheStore() = Store{}; }

bool ParseSize(const std::string& text, int* width, int* height) {
  int w = 0, h = 0, used = 0;
  if (std::sscanf(text.c_str(), "%dx%d%n", &w, &h, &used) != 2 || used != static_cast<int>(text.size())) return false;
  if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
  *width = w;
  *height = h;
  return true;
}

StreamDevice& Device0() {
  Store& s = TheStore();
  if (!s.configured) {
    s.configured = true;
    StreamDevice& d = s.device;
    d.name = "bc_example";
    d.width = 320;
    d.height = 240;
    ParseSize(settings::Get("bce.size"), &d.width, &d.height);
    long n = settings::GetInt("bce.buffers");
    if (n < 0 || n > kMaxBuffers) n = 4;
    d.buffers.assign(static_cast<size_t>(n), CaptureBuffer{});
    for (auto& b : d.buffers) b.pixels.assign(static_cast<size_t>(d.width) * d.height, 0);
  }
  return s.device;
}

}  // namespace board::stream
