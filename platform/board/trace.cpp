#include "board/trace.h"

#include <cstdarg>
#include <cstdio>
#include <set>

namespace board::trace {
namespace {

struct TraceState {
  // Looked up by the caller's text, without making a string of it.
  std::set<std::string, std::less<>> on;
  bool recording = false;
  std::vector<Record> records;
  std::set<std::string, std::less<>> watched;
  Watcher watcher = nullptr;
  // Whether any line goes anywhere: printed, recorded or watched. Most calls log on a
  // channel nobody reads, and this is all they check.
  bool active = false;
};

TraceState& State() {
  static TraceState& s = *new TraceState;
  return s;
}

void Update(TraceState& s) { s.active = !s.on.empty() || s.recording || (s.watcher && !s.watched.empty()); }

}  // namespace

const std::vector<std::string>& Channels() {
  static const std::vector<std::string> channels = {
      "file", "reg", "dev", "tvd", "snv", "bce", "pm",  "win", "msg",
      "timer", "gdi", "wave", "egl", "gl",  "svc", "script", "call"};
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
      for (const auto& c : Channels()) add ? (void)s.on.insert(c) : (void)s.on.erase(c);
      Update(s);
      continue;
    }
    bool known = false;
    for (const auto& c : Channels()) known = known || c == item;
    if (!known) {
      if (error) *error = "unknown trace channel '" + item + "'";
      return false;
    }
    add ? (void)s.on.insert(item) : (void)s.on.erase(item);
    Update(s);
  }
  return true;
}

bool Enabled(const char* channel) {
  auto& s = State();
  if (!s.active) return false;
  return s.recording || s.on.count(channel) != 0 || (s.watcher && s.watched.count(channel) != 0);
}

void Log(const char* channel, const char* format, ...) {
  auto& s = State();
  if (!s.active) return;
  bool print = s.on.count(channel) != 0;
  bool watched = s.watcher && !s.watched.empty() && s.watched.count(channel) != 0;
  if (!print && !s.recording && !watched) return;
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  if (print) std::fprintf(stderr, "trace:%s: %s\n", channel, buf);
  if (s.recording) s.records.push_back({channel, buf});
  if (watched) s.watcher(channel, buf);
}

void SetWatcher(Watcher watcher) {
  State().watcher = watcher;
  Update(State());
}

void Watch(const std::string& channel) {
  State().watched.insert(channel);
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

std::vector<std::string> Lines(const char* channel) {
  std::vector<std::string> out;
  for (const auto& r : State().records)
    if (r.channel == channel) out.push_back(r.text);
  return out;
}

void Reset() {
  auto& s = State();
  s.on.clear();
  s.records.clear();
  s.recording = false;
  s.watched.clear();
  Update(s);
}

}  // namespace board::trace
