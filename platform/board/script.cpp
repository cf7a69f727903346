#include "board/script.h"

#include <fnmatch.h>
#include <unistd.h>
#include <poll.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/faults.h"
#include "board/input.h"
#include "board/screen.h"
#include "board/session.h"
#include "board/settings.h"
#include "board/trace.h"

namespace board {
namespace {

struct Line {
  std::string source;  // "script:12" or "console"
  std::vector<std::string> words;
};

struct ScriptState {
  std::vector<Line> lines;
  size_t next = 0;
  Millis dueAt = 0;       // the next line may run from this time on
  bool console = false;   // lines keep arriving on standard input
  bool consoleOpen = false;
  std::string consoleBuffer;
  bool hasInput = false;  // a script or the console drives this run
  bool ended = false;     // the last line has run: the grace period is counting
  bool running = false;   // a line is running (a line can open a modal loop)
  // `on` lines that are armed: each runs its command whenever a matching trace line is logged.
  struct Trigger {
    std::string source;
    std::string channel;
    std::string pattern;
    std::vector<std::string> command;
  };
  std::vector<Trigger> triggers;
  bool firing = false;    // a trigger's command is running; its own trace lines fire nothing
};

ScriptState& State() {
  static ScriptState& s = *new ScriptState;
  return s;
}

bool ParseNumber(const std::string& text, long* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0') return false;
  *out = v;
  return true;
}

struct NamedCode {
  const char* name;
  long value;
};

const NamedCode kKeys[] = {
    {"VK_BACK", 0x08},   {"VK_TAB", 0x09},    {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10},  {"VK_CONTROL", 0x11},
    {"VK_MENU", 0x12},   {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},  {"VK_PRIOR", 0x21},  {"VK_NEXT", 0x22},
    {"VK_END", 0x23},    {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},   {"VK_UP", 0x26},     {"VK_RIGHT", 0x27},
    {"VK_DOWN", 0x28},   {"VK_SELECT", 0x29}, {"VK_EXECUTE", 0x2B}, {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_F1", 0x70},     {"VK_F2", 0x71},     {"VK_F3", 0x72},     {"VK_F4", 0x73},     {"VK_F5", 0x74},
    {"VK_F6", 0x75},     {"VK_F7", 0x76},     {"VK_F8", 0x77},     {"VK_F9", 0x78},     {"VK_F10", 0x79},
};

const NamedCode kButtons[] = {
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6}, {"IDNO", 7},
};

template <size_t N>
bool Lookup(const NamedCode (&table)[N], const std::string& word, long* out) {
  for (const auto& k : table)
    if (word == k.name) {
      *out = k.value;
      return true;
    }
  return ParseNumber(word, out);
}

bool ParseKey(const std::string& word, long* vk) {
  if (word.size() == 1 && std::isalnum(static_cast<unsigned char>(word[0]))) {
    *vk = std::toupper(static_cast<unsigned char>(word[0]));
    return true;
  }
  return Lookup(kKeys, word, vk) && *vk > 0 && *vk < 256;
}

// Checks a line's form. Returns an empty text when it is good.
std::string Check(const std::vector<std::string>& w) {
  const std::string& c = w[0];
  size_t n = w.size() - 1;
  long v = 0;
  if (c == "set") {
    if (n < 2) return "'set' takes a key and a value";
    return "";
  }
  if (c == "wait") {
    if (n != 1 || !ParseNumber(w[1], &v) || v < 0) return "'wait' takes a number of milliseconds";
    return "";
  }
  if (c == "key") {
    if (n < 1 || n > 2 || !ParseKey(w[1], &v)) return "'key' takes a key (VK_RETURN, ... or a number) and down or up";
    if (n == 2 && w[2] != "down" && w[2] != "up") return "'key' edge must be down or up";
    return "";
  }
  if (c == "close" || c == "show" || c == "quit" || c == "ok" || c == "cancel") {
    if (n != 0) return "'" + c + "' takes nothing";
    return "";
  }
  if (c == "button") {
    if (n != 1 || !Lookup(kButtons, w[1], &v)) return "'button' takes a button id (IDYES, ... or a number)";
    return "";
  }
  if (c == "screenshot") {
    if (n != 1) return "'screenshot' takes a file name";
    return "";
  }
  if (c == "fault") {
    std::string why;
    if (n < 1) return "'fault' takes a fault";
    std::string spec;
    for (size_t i = 1; i < w.size(); ++i) spec += (i > 1 ? " " : "") + w[i];
    if (!faults::Validate(spec, &why)) return why;
    return "";
  }
  if (c == "on") {
    // on CHANNEL PATTERN COMMAND...: COMMAND is one of the lines that only look at or arm the board.
    if (n < 3) return "'on' takes a trace channel, a pattern and a command";
    bool known = false;
    for (const auto& channel : trace::Channels()) known = known || channel == w[1];
    if (!known) return "'on': unknown trace channel '" + w[1] + "'";
    if (w[2].empty()) return "'on': empty pattern";
    const std::string& what = w[3];
    if (what != "screenshot" && what != "show" && what != "fault") return "'on' runs screenshot, show or fault";
    std::string bad = Check(std::vector<std::string>(w.begin() + 3, w.end()));
    return bad.empty() ? "" : "'on': " + bad;
  }
  return "unknown command '" + c + "'";
}

std::string Join(const std::vector<std::string>& w, size_t from) {
  std::string s;
  for (size_t i = from; i < w.size(); ++i) s += (i > from ? " " : "") + w[i];
  return s;
}

void Complain(const Line& line, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", line.source.c_str(), what.c_str());
}

void Execute(const Line& line);

// A pattern matches a whole trace line, or its beginning up to the end of a word:
// `HLX2DQueryBlitsComplete` matches every line of that call. `*` and `?` are wildcards.
bool Matches(const std::string& pattern, const char* text) {
  if (fnmatch(pattern.c_str(), text, 0) == 0) return true;
  return fnmatch((pattern + "[^A-Za-z0-9_]*").c_str(), text, 0) == 0;
}

void FireTriggers(const char* channel, const char* text) {
  auto& s = State();
  if (s.firing) return;
  s.firing = true;
  // A command may arm more triggers: walk by index over the ones armed now.
  size_t armed = s.triggers.size();
  for (size_t i = 0; i < armed; ++i) {
    auto trigger = s.triggers[i];
    if (trigger.channel == channel && Matches(trigger.pattern, text)) Execute(Line{trigger.source, trigger.command});
  }
  s.firing = false;
}

void Arm(const Line& line) {
  auto& s = State();
  const auto& w = line.words;
  s.triggers.push_back({line.source, w[1], w[2], std::vector<std::string>(w.begin() + 3, w.end())});
  trace::SetWatcher(FireTriggers);
  trace::Watch(w[1]);
}

// Runs one line; a `wait` sets when the next one may run.
void Execute(const Line& line) {
  auto& s = State();
  const auto& w = line.words;
  const std::string& c = w[0];
  trace::Log("script", "%s: %s", line.source.c_str(), Join(w, 0).c_str());
  long v = 0;
  if (c == "wait") {
    ParseNumber(w[1], &v);
    s.dueAt = Now() + static_cast<Millis>(v);
  } else if (c == "set") {
    std::string why;
    if (!settings::Set(w[1], Join(w, 2), &why)) Complain(line, why);
  } else if (c == "key") {
    ParseKey(w[1], &v);
    input::KeyEdge edge = input::KeyEdge::Press;
    if (w.size() == 3) edge = w[2] == "down" ? input::KeyEdge::Down : input::KeyEdge::Up;
    input::Key(static_cast<uint32_t>(v), edge);
  } else if (c == "close") {
    if (!input::CloseActive()) Complain(line, "no window to close");
  } else if (c == "ok" || c == "cancel" || c == "button") {
    long id = c == "ok" ? 1 : 2;
    if (c == "button") Lookup(kButtons, w[1], &id);
    if (!input::AnswerBox(static_cast<int>(id))) Complain(line, "no message box is up");
  } else if (c == "screenshot") {
    std::string why;
    if (!TheScreen().WritePng(DumpPath(w[1]).string(), &why)) Complain(line, why);
  } else if (c == "fault") {
    std::string why;
    if (!faults::Add(Join(w, 1), &why)) Complain(line, why);
  } else if (c == "on") {
    Arm(line);
  } else if (c == "show") {
    input::Show(stderr);
  } else if (c == "quit") {
    input::Quit();
  }
}

void StartGrace() {
  auto& s = State();
  s.ended = true;
  Millis grace = static_cast<Millis>(settings::GetInt("script.grace"));
  At(Now() + grace, [] {
    if (input::BoxIsUp()) {
      input::AnswerBox(2);
    } else {
      input::CloseActive();
    }
    After(5000, [] { EndRun(3, "the program still runs 5 s after the board closed it"); });
  });
}

// Takes what has arrived on the console, without blocking.
void ReadConsole() {
  auto& s = State();
  if (!s.consoleOpen) return;
  for (;;) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    char buf[4096];
    ssize_t got = read(0, buf, sizeof buf);
    if (got <= 0) {
      s.consoleOpen = false;
      break;
    }
    s.consoleBuffer.append(buf, static_cast<size_t>(got));
  }
  size_t nl;
  while ((nl = s.consoleBuffer.find('\n')) != std::string::npos || (!s.consoleOpen && !s.consoleBuffer.empty())) {
    std::string text = nl == std::string::npos ? s.consoleBuffer : s.consoleBuffer.substr(0, nl);
    s.consoleBuffer.erase(0, nl == std::string::npos ? std::string::npos : nl + 1);
    Line line{"console", {}};
    std::string why;
    if (auto hash = text.find('#'); hash != std::string::npos) text.erase(hash);
    if (!SplitLine(text, &line.words, &why)) {
      Complain(line, why);
      continue;
    }
    if (line.words.empty()) continue;
    if (std::string bad = Check(line.words); !bad.empty()) {
      Complain(line, bad);
      continue;
    }
    s.lines.push_back(line);
  }
}

}  // namespace

bool SplitLine(const std::string& text, std::vector<std::string>* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    std::string word;
    if (text[i] == '"') {
      size_t close = text.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "unclosed quotation mark";
        return false;
      }
      word = text.substr(i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) word += text[i++];
    }
    words->push_back(word);
  }
  return true;
}

bool LoadScript(const std::string& text, std::string* error) {
  auto& s = State();
  s.hasInput = true;
  std::istringstream in(text);
  int number = 0;
  bool leading = true;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    std::string where = "script:" + std::to_string(number);
    std::string body = raw;
    if (!body.empty() && body.back() == '\r') body.pop_back();
    // '#' starts a comment, unless it is inside a quoted text.
    bool quoted = false;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '"') quoted = !quoted;
      if (body[i] == '#' && !quoted) {
        body.erase(i);
        break;
      }
    }
    Line line{where, {}};
    std::string why;
    if (!SplitLine(body, &line.words, &why)) {
      *error = where + ": " + why;
      return false;
    }
    if (line.words.empty()) continue;
    if (std::string bad = Check(line.words); !bad.empty()) {
      *error = where + ": " + bad;
      return false;
    }
    const std::string& c = line.words[0];
    if (c == "set") {
      // Board configuration takes effect before the program starts, wherever it stands.
      if (!settings::Set(line.words[1], Join(line.words, 2), &why)) {
        *error = where + ": " + why;
        return false;
      }
      continue;
    }
    if (c == "fault") {
      std::string spec = Join(line.words, 1);
      if (leading) {
        if (!faults::Add(spec, &why)) {
          *error = where + ": " + why;
          return false;
        }
        continue;
      }
      // Checked above; added when the line runs.
    }
    if (c == "on" && leading) {
      // Armed before the program starts, so that it sees the program's first calls.
      Arm(line);
      continue;
    }
    leading = false;
    s.lines.push_back(line);
  }
  return true;
}

void StartConsole() {
  auto& s = State();
  s.hasInput = true;
  s.console = true;
  s.consoleOpen = true;
}

void ResetScript() { State() = ScriptState{}; }

int ConsoleFd() { return State().consoleOpen ? 0 : -1; }

void RunInput() {
  auto& s = State();
  if (s.running) return;  // a line opened a modal loop: the lines after it wait for it
  s.running = true;
  ReadConsole();
  while (s.next < s.lines.size() && Now() >= s.dueAt) {
    Line line = s.lines[s.next++];
    Execute(line);
  }
  if (s.hasInput && !s.ended && s.next >= s.lines.size() && Now() >= s.dueAt && !s.consoleOpen) StartGrace();
  s.running = false;
}

std::optional<Millis> NextInputTime() {
  auto& s = State();
  if (s.next < s.lines.size() || (s.hasInput && !s.ended && !s.consoleOpen)) return std::max(s.dueAt, Now());
  return std::nullopt;
}

}  // namespace board
