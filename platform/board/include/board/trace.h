// Trace channels: one line per platform call or device request, on its channel.
// Lines go to standard error for the channels that BOARD_TRACE turns on; tests read
// the same records in-process.
//
// Every channel is declared once, in kChannelNames; a call site names its channel with a
// literal that is checked against that list when it compiles, so a misspelt channel does
// not compile.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace board::trace {

inline constexpr const char* kChannelNames[] = {
    "file", "reg", "dev", "tvd", "snv", "bce", "pm",  "win", "msg",
    "timer", "gdi", "wave", "egl", "gl",  "svc", "script", "call"};

// A channel of kChannelNames: `trace::Log("win", ...)` names one, and an unknown name
// does not compile.
class Channel {
 public:
  consteval Channel(const char* name) : index_(Checked(IndexOf(name))) {}
  // A name known only when the program runs (BOARD_TRACE, a script's `on`), if it is one.
  static std::optional<Channel> Named(std::string_view name) {
    size_t i = IndexOf(name);
    if (i == std::size(kChannelNames)) return std::nullopt;
    return Channel(i);
  }
  const char* Name() const { return kChannelNames[index_]; }
  size_t Index() const { return index_; }
  friend constexpr bool operator==(Channel, Channel) = default;

 private:
  constexpr explicit Channel(size_t index) : index_(index) {}
  static constexpr size_t IndexOf(std::string_view name) {
    for (size_t i = 0; i < std::size(kChannelNames); ++i)
      if (name == kChannelNames[i]) return i;
    return std::size(kChannelNames);
  }
  static consteval size_t Checked(size_t index) {
    if (index == std::size(kChannelNames)) throw "not a trace channel: add it to kChannelNames in board/trace.h";
    return index;
  }
  size_t index_;
};

// Every channel the board knows, for BOARD_TRACE=help.
const std::vector<std::string>& Channels();

// Applies a BOARD_TRACE text ("+tvd,+dev,-gl", "all"). Returns false and sets *error
// for an unknown channel.
bool Configure(const std::string& spec, std::string* error);

bool Enabled(Channel channel);

// Writes a line on a channel when it is enabled or being recorded.
void Log(Channel channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A watcher sees every line of the channels it watches, whether or not they are printed
// or recorded: a script's `on` lines run from here.
using Watcher = void (*)(const char* channel, const char* text);
void SetWatcher(Watcher watcher);
void Watch(Channel channel);

struct Record {
  std::string channel;
  std::string text;
};

// In-process capture of every line of every channel, for tests.
void StartRecording();
void StopRecording();
const std::vector<Record>& Records();
std::vector<std::string> Lines(Channel channel);
void Reset();

}  // namespace board::trace
