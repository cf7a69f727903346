#include "board/trace.h"

#include <bitset>
#include <cstdarg>
#include <cstdio>

namespace board::trace {
namespace {

using ChannelSet = std::bitset<std::size(kChannelNames)>;

struct TraceState {
  ChannelSet on;
  bool recording = false;
  std::vector<Record> records;
  ChannelSet watched;
  Watcher watcher = nullptr;
  // Whether any line goes anywhere: printed, recorded or watched. Most calls log on a
  // channel nobody reads, and this is all they check.
  bool active = false;
};

TraceState& State() {
  static TraceState& s = *new TraceState;
  return s;
}

void Update(TraceState& s) { s.active = s.on.any() || s.recording || (s.watcher && s.watched.any()); }

}  // namespace

const std::vector<std::string>& Channels() {
  static const std::vector<std::string> channels(std::begin(kChannelNames), std::end(kChannelNames));
  return channels;
}

bool Configure(const std::string& spec, std::string* error) {
  auto& s = State();
  size_t pos = 0;
  while (pos <= spec.size()) {
    size_t comma = spec.find(',', pos);
    std::string item = spec.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
    pos = comma == std::string::npos ? spec.size() + 1 : comma + 1;
    // Blanks around an item are the writer's layout ("win, reg"), not part of its name.
    auto trim = [](const std::string& t) {
      size_t first = t.find_first_not_of(" \t"), last = t.find_last_not_of(" \t");
      return first == std::string::npos ? std::string() : t.substr(first, last - first + 1);
    };
    item = trim(item);
    if (item.empty()) continue;
    bool add = true;
    if (item[0] == '+' || item[0] == '-') {
      add = item[0] == '+';
      item = trim(item.substr(1));
    }
    if (item == "all") {
      add ? s.on.set() : s.on.reset();
      Update(s);
      continue;
    }
    std::optional<Channel> channel = Channel::Named(item);
    if (!channel) {
      if (error) *error = "unknown trace channel '" + item + "'";
      return false;
    }
    s.on.set(channel->Index(), add);
    Update(s);
  }
  return true;
}

bool Enabled(Channel channel) {
  auto& s = State();
  if (!s.active) return false;
  return s.recording || s.on.test(channel.Index()) || (s.watcher && s.watched.test(channel.Index()));
}

void Log(Channel channel, const char* format, ...) {
  auto& s = State();
  if (!s.active) return;
  bool print = s.on.test(channel.Index());
  bool watched = s.watcher && s.watched.test(channel.Index());
  if (!print && !s.recording && !watched) return;
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (print) std::fprintf(stderr, "trace:%s: %s\n", channel.Name(), buf);
  if (s.recording) s.records.push_back({channel.Name(), buf});
  if (watched) s.watcher(channel.Name(), buf);
}

void SetWatcher(Watcher watcher) {
  State().watcher = watcher;
  Update(State());
}

void Watch(Channel channel) {
  State().watched.set(channel.Index());
  Update(State());
}

void StartRecording() {
  State().recording = true;
  State().records.clear();
  Update(State());
}

void StopRecording() {
  State().recording = false;
  Update(State());
}

const std::vector<Record>& Records() { return State().records; }

std::vector<std::string> Lines(Channel channel) {
  std::vector<std::string> out;
  for (const auto& r : State().records)
    if (r.channel == channel.Name()) out.push_back(r.text);
  return out;
}

void Reset() {
  auto& s = State();
  s.on.reset();
  s.records.clear();
  s.recording = false;
  s.watched.reset();
  Update(s);
}

}  // namespace board::trace
