#include "board/script.h"

#include <fnmatch.h>
#include <unistd.h>
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <winuser.h>

#include "board/faults.h"
#include "board/input.h"
#include "board/screen.h"
#include "board/session.h"
#include "board/settings.h"
#include "board/trace.h"

namespace board {
namespace {

// A word of a line. A "quoted text" stays a text: `click "2000"` names a control by its
// text, `click 2000` by its id.
struct Word : std::string {
  bool quoted = false;
  Word() = default;
  Word(std::string text, bool isQuoted = false) : std::string(std::move(text)), quoted(isQuoted) {}
};
using Words = std::vector<Word>;

struct Line {
  std::string source;  // "script:12" or "console"
  Words words;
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
    Words command;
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
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 0);
  if (*end != '\0' || errno == ERANGE) return false;
  *out = v;
  return true;
}

// The longest `wait`, as long as a script's grace may be: a larger number is a mistake,
// not a wish to wait for years.
constexpr long kLongestWait = 3600000;

struct NamedCode {
  const char* name;
  long value;
};

// Names as the platform's headers spell them, with the headers' values.
#define BOARD_NAMED(name) {#name, name}

const NamedCode kKeys[] = {
    BOARD_NAMED(VK_BACK),   BOARD_NAMED(VK_TAB),    BOARD_NAMED(VK_RETURN), BOARD_NAMED(VK_SHIFT),
    BOARD_NAMED(VK_CONTROL), BOARD_NAMED(VK_MENU),  BOARD_NAMED(VK_ESCAPE), BOARD_NAMED(VK_SPACE),
    BOARD_NAMED(VK_PRIOR),  BOARD_NAMED(VK_NEXT),   BOARD_NAMED(VK_END),    BOARD_NAMED(VK_HOME),
    BOARD_NAMED(VK_LEFT),   BOARD_NAMED(VK_UP),     BOARD_NAMED(VK_RIGHT),  BOARD_NAMED(VK_DOWN),
    BOARD_NAMED(VK_SELECT), BOARD_NAMED(VK_EXECUTE), BOARD_NAMED(VK_INSERT), BOARD_NAMED(VK_DELETE),
    BOARD_NAMED(VK_F1),     BOARD_NAMED(VK_F2),     BOARD_NAMED(VK_F3),     BOARD_NAMED(VK_F4),
    BOARD_NAMED(VK_F5),     BOARD_NAMED(VK_F6),     BOARD_NAMED(VK_F7),     BOARD_NAMED(VK_F8),
    BOARD_NAMED(VK_F9),     BOARD_NAMED(VK_F10),
    BOARD_NAMED(VK_OEM_1),  BOARD_NAMED(VK_OEM_PLUS), BOARD_NAMED(VK_OEM_COMMA), BOARD_NAMED(VK_OEM_MINUS),
    BOARD_NAMED(VK_OEM_PERIOD), BOARD_NAMED(VK_OEM_2),
};

// Punctuation a key line may name by its character: the key that gives it unshifted.
const NamedCode kPunctuation[] = {
    {";", VK_OEM_1}, {"=", VK_OEM_PLUS}, {",", VK_OEM_COMMA}, {"-", VK_OEM_MINUS}, {".", VK_OEM_PERIOD}, {"/", VK_OEM_2},
};

const NamedCode kButtons[] = {
    BOARD_NAMED(IDOK),     BOARD_NAMED(IDCANCEL), BOARD_NAMED(IDABORT), BOARD_NAMED(IDRETRY),
    BOARD_NAMED(IDIGNORE), BOARD_NAMED(IDYES),    BOARD_NAMED(IDNO),
};

#undef BOARD_NAMED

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
  for (const auto& p : kPunctuation)
    if (word == p.name) {
      *vk = p.value;
      return true;
    }
  return Lookup(kKeys, word, vk) && *vk > 0 && *vk < 256;
}

// A key with the modifiers held around it: `alt+/`, `ctrl+shift+A`.
struct Chord {
  long vk = 0;
  std::vector<long> modifiers;  // in the order given: pressed in this order, released in reverse
};

bool ParseChord(const std::string& word, Chord* chord) {
  static const NamedCode kModifiers[] = {{"alt+", VK_MENU}, {"ctrl+", VK_CONTROL}, {"shift+", VK_SHIFT}};
  chord->modifiers.clear();
  std::string rest = word;
  for (bool more = true; more;) {
    more = false;
    for (const auto& m : kModifiers) {
      size_t n = std::char_traits<char>::length(m.name);
      if (rest.size() > n && rest.compare(0, n, m.name) == 0) {
        if (std::find(chord->modifiers.begin(), chord->modifiers.end(), m.value) != chord->modifiers.end()) return false;
        chord->modifiers.push_back(m.value);
        rest.erase(0, n);
        more = true;
      }
    }
  }
  return ParseKey(rest, &chord->vk);
}

// Control ids are 16-bit; a quoted word is a text, never an id.
bool ParseControlId(const Word& word, long* id) {
  long v = 0;
  if (word.quoted || !ParseNumber(word, &v) || v < 0 || v > 0xFFFF) return false;
  *id = v;
  return true;
}

// A point on the screen; the largest screen is 4096 pixels across.
constexpr long kLargestCoordinate = 4095;

bool ParseCoordinate(const Word& word, long* v) {
  return !word.quoted && ParseNumber(word, v) && *v >= 0 && *v <= kLargestCoordinate;
}

// click ID|"TEXT"|X Y: a control by its id (a number or IDOK, ...) or its text, or a point.
bool ParseClick(const Words& w, input::ControlRef* control, long* x, long* y, bool* atPoint) {
  *atPoint = w.size() == 3;
  if (*atPoint) return ParseCoordinate(w[1], x) && ParseCoordinate(w[2], y);
  if (w.size() != 2) return false;
  control->byText = false;
  long number = 0;
  if (!w[1].quoted && ParseNumber(w[1], &number)) return ParseControlId(w[1], &control->id);
  if (!w[1].quoted && Lookup(kButtons, w[1], &control->id)) return true;  // IDOK, IDCANCEL, ...
  control->byText = true;
  control->text = w[1];
  return !w[1].empty();
}

// menu ID|"Popup/Item": a command id, passed on in decimal, or the texts on the way to the item.
bool ParseMenu(const Word& word, std::string* spec) {
  long id = 0;
  if (!word.quoted && ParseNumber(word, &id)) {
    if (id < 1 || id > 0xFFFF) return false;
    *spec = std::to_string(id);
    return true;
  }
  if (word.empty() || word.front() == '/' || word.back() == '/' || word.find("//") != std::string::npos) return false;
  *spec = word;
  return true;
}

bool ParseItem(const Word& word, input::ItemRef* item) {
  long v = 0;
  if (!word.quoted && ParseNumber(word, &v)) {
    item->byText = false;
    item->index = v;
    return v >= 0 && v <= 0x7FFFFFFF;
  }
  item->byText = true;
  item->text = word;
  return true;
}

bool ParsePosition(const Word& word, long* pos) {
  return !word.quoted && ParseNumber(word, pos) && *pos >= INT32_MIN && *pos <= INT32_MAX;
}

std::string Join(const Words& w, size_t from) {
  std::string s;
  for (size_t i = from; i < w.size(); ++i) s += (i > from ? " " : "") + w[i];
  return s;
}

void Complain(const Line& line, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", line.source.c_str(), what.c_str());
}

void Arm(const Line& line);
void Execute(const Line& line);
bool SplitWords(const std::string& text, Words* words, std::string* error);

// One line of the language: its name, the check of its form (an empty text when it is
// good; `console` says where it was typed), and what it does when it runs.
struct Command {
  const char* name;
  std::string (*check)(const Words& w, bool console);
  void (*run)(const Line& line);
  bool triggered;  // may be the command of an `on` line: it only looks at or arms the board
};

std::string TakesNothing(const Words& w, bool) {
  return w.size() == 1 ? "" : "'" + w[0] + "' takes nothing";
}

void AnswerButton(const Line& line, int id) {
  if (!input::AnswerPrompt({input::Answer::Kind::Button, id, {}})) Complain(line, "no message box is up");
}

const Command* FindCommand(const std::string& name);

const Command kCommands[] = {
    {"set",
     [](const Words& w, bool console) -> std::string {
       if (w.size() < 3) return "'set' takes a key and a value";
       // Settings shape the board before the program starts; typed later they would change nothing.
       if (console) return "'set' configures the board before the program starts: put it in a script";
       return "";
     },
     [](const Line& line) {
       std::string why;
       if (!settings::Set(line.words[1], Join(line.words, 2), &why)) Complain(line, why);
     },
     false},
    {"wait",
     [](const Words& w, bool) -> std::string {
       long v = 0;
       if (w.size() != 2 || !ParseNumber(w[1], &v) || v < 0) return "'wait' takes a number of milliseconds";
       if (v > kLongestWait) return "'wait' takes at most " + std::to_string(kLongestWait) + " milliseconds";
       return "";
     },
     [](const Line& line) {
       long v = 0;
       ParseNumber(line.words[1], &v);
       State().dueAt = Now() + static_cast<Millis>(v);
     },
     false},
    {"key",
     [](const Words& w, bool) -> std::string {
       Chord chord;
       size_t n = w.size() - 1;
       if (n < 1 || n > 2 || !ParseChord(w[1], &chord))
         return "'key' takes a key (VK_RETURN, ... or a number) and down or up";
       if (n == 2 && w[2] != "down" && w[2] != "up") return "'key' edge must be down or up";
       return "";
     },
     [](const Line& line) {
       const auto& w = line.words;
       Chord chord;
       ParseChord(w[1], &chord);
       input::KeyEdge edge = input::KeyEdge::Press;
       if (w.size() == 3) edge = w[2] == "down" ? input::KeyEdge::Down : input::KeyEdge::Up;
       // The modifiers go down before the key and come up after it.
       if (edge != input::KeyEdge::Up)
         for (long m : chord.modifiers) input::Key(static_cast<uint32_t>(m), input::KeyEdge::Down);
       input::Key(static_cast<uint32_t>(chord.vk), edge);
       if (edge != input::KeyEdge::Down)
         for (auto m = chord.modifiers.rbegin(); m != chord.modifiers.rend(); ++m)
           input::Key(static_cast<uint32_t>(*m), input::KeyEdge::Up);
     },
     false},
    {"click",
     [](const Words& w, bool) -> std::string {
       input::ControlRef control;
       long x = 0, y = 0;
       bool atPoint = false;
       if (!ParseClick(w, &control, &x, &y, &atPoint))
         return "'click' takes a control id, its \"text\" or a point X Y (0 to 4095)";
       return "";
     },
     [](const Line& line) {
       input::ControlRef control;
       long x = 0, y = 0;
       bool atPoint = false;
       ParseClick(line.words, &control, &x, &y, &atPoint);
       std::string why = atPoint ? input::ClickAt(x, y) : input::Click(control);
       if (!why.empty()) Complain(line, why);
     },
     false},
    {"mouse",
     [](const Words& w, bool) -> std::string {
       long x = 0, y = 0;
       if (w.size() != 4 || (w[1] != "down" && w[1] != "up" && w[1] != "move") || !ParseCoordinate(w[2], &x) ||
           !ParseCoordinate(w[3], &y))
         return "'mouse' takes down, up or move and a point X Y (0 to 4095)";
       return "";
     },
     [](const Line& line) {
       const auto& w = line.words;
       long x = 0, y = 0;
       ParseCoordinate(w[2], &x);
       ParseCoordinate(w[3], &y);
       input::MouseEdge edge = w[1] == "down" ? input::MouseEdge::Down
                               : w[1] == "up" ? input::MouseEdge::Up
                                              : input::MouseEdge::Move;
       std::string why = input::Mouse(edge, x, y);
       if (!why.empty()) Complain(line, why);
     },
     false},
    {"menu",
     [](const Words& w, bool) -> std::string {
       std::string spec;
       if (w.size() != 2 || !ParseMenu(w[1], &spec)) return "'menu' takes a command id or \"Popup/Item\"";
       return "";
     },
     [](const Line& line) {
       std::string spec;
       ParseMenu(line.words[1], &spec);
       std::string why = input::Menu(spec);
       if (!why.empty()) Complain(line, why);
     },
     false},
    {"select",
     [](const Words& w, bool) -> std::string {
       long id = 0;
       input::ItemRef item;
       if (w.size() != 3 || !ParseControlId(w[1], &id) || !ParseItem(w[2], &item))
         return "'select' takes a control id and an entry's index or \"text\"";
       return "";
     },
     [](const Line& line) {
       long id = 0;
       input::ItemRef item;
       ParseControlId(line.words[1], &id);
       ParseItem(line.words[2], &item);
       std::string why = input::Select(id, item);
       if (!why.empty()) Complain(line, why);
     },
     false},
    {"slider",
     [](const Words& w, bool) -> std::string {
       long id = 0, pos = 0;
       if (w.size() != 3 || !ParseControlId(w[1], &id) || !ParsePosition(w[2], &pos))
         return "'slider' takes a control id and a position";
       return "";
     },
     [](const Line& line) {
       long id = 0, pos = 0;
       ParseControlId(line.words[1], &id);
       ParsePosition(line.words[2], &pos);
       std::string why = input::Slide(id, pos);
       if (!why.empty()) Complain(line, why);
     },
     false},
    {"type",
     [](const Words& w, bool) -> std::string {
       long id = 0;
       if (w.size() != 3 || !ParseControlId(w[1], &id)) return "'type' takes a control id and a \"text\"";
       return "";
     },
     [](const Line& line) {
       long id = 0;
       ParseControlId(line.words[1], &id);
       std::string why = input::Type(id, line.words[2]);
       if (!why.empty()) Complain(line, why);
     },
     false},
    {"close", TakesNothing,
     [](const Line& line) {
       if (!input::CloseActive()) Complain(line, "no window to close");
     },
     false},
    {"ok", TakesNothing, [](const Line& line) { AnswerButton(line, IDOK); }, false},
    {"cancel", TakesNothing, [](const Line& line) { AnswerButton(line, IDCANCEL); }, false},
    {"button",
     [](const Words& w, bool) -> std::string {
       long v = 0;
       if (w.size() != 2 || !Lookup(kButtons, w[1], &v)) return "'button' takes a button id (IDYES, ... or a number)";
       return "";
     },
     [](const Line& line) {
       long id = 0;
       Lookup(kButtons, line.words[1], &id);
       AnswerButton(line, static_cast<int>(id));
     },
     false},
    {"file",
     [](const Words& w, bool) -> std::string {
       return w.size() == 2 && !w[1].empty() ? "" : "'file' takes a path in quotes, or cancel";
     },
     [](const Line& line) {
       const std::string& arg = line.words[1];
       input::Answer a{arg == "cancel" ? input::Answer::Kind::FileCancel : input::Answer::Kind::File, 0, arg};
       if (!input::AnswerPrompt(a)) Complain(line, "no file dialog is up");
     },
     false},
    {"screenshot",
     [](const Words& w, bool) -> std::string {
       if (w.size() != 2) return "'screenshot' takes a file name";
       std::string why;
       return CheckBoardPath(w[1], &why) ? "" : "'screenshot': " + why;
     },
     [](const Line& line) {
       std::string why;
       auto write = [](const std::string& host, std::string* e) { return TheScreen().WritePng(host, e); };
       if (!WriteBoardFile(line.words[1], write, &why)) Complain(line, why);
     },
     true},
    {"fault",
     [](const Words& w, bool) -> std::string {
       if (w.size() < 2) return "'fault' takes a fault";
       std::string why;
       return faults::Validate(Join(w, 1), &why) ? "" : why;
     },
     [](const Line& line) {
       std::string why;
       if (!faults::Add(Join(line.words, 1), &why)) Complain(line, why);
     },
     true},
    {"on",
     [](const Words& w, bool console) -> std::string {
       // on CHANNEL PATTERN COMMAND...: COMMAND is one of the lines that only look at or arm the board.
       if (w.size() < 4) return "'on' takes a trace channel, a pattern and a command";
       bool known = false;
       for (const auto& channel : trace::Channels()) known = known || channel == w[1];
       if (!known) return "'on': unknown trace channel '" + w[1] + "'";
       if (w[2].empty()) return "'on': empty pattern";
       const Command* command = FindCommand(w[3]);
       if (!command || !command->triggered) return "'on' runs screenshot, show or fault";
       std::string bad = command->check(Words(w.begin() + 3, w.end()), console);
       return bad.empty() ? "" : "'on': " + bad;
     },
     Arm, false},
    {"show", TakesNothing, [](const Line&) { input::Show(stderr); }, true},
    {"quit", TakesNothing, [](const Line&) { input::Quit(); }, false},
};

const Command* FindCommand(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Checks a line's form. Returns an empty text when it is good.
std::string CheckLine(const Words& w, bool console) {
  const Command* c = FindCommand(w[0]);
  if (!c) return "unknown command '" + w[0] + "'";
  return c->check(w, console);
}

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
  s.triggers.push_back({line.source, w[1], w[2], Words(w.begin() + 3, w.end())});
  trace::SetWatcher(FireTriggers);
  trace::Watch(w[1]);
}

// Runs one line; a `wait` sets when the next one may run.
void Execute(const Line& line) {
  trace::Log("script", "%s: %s", line.source.c_str(), Join(line.words, 0).c_str());
  if (const Command* c = FindCommand(line.words[0])) c->run(line);
}

void StartGrace() {
  auto& s = State();
  s.ended = true;
  Millis grace = static_cast<Millis>(settings::GetInt("script.grace"));
  At(Now() + grace, [] {
    if (input::PromptIsUp()) {
      input::AnswerPrompt({input::Answer::Kind::Button, IDCANCEL, {}});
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
    if (!SplitWords(text, &line.words, &why)) {
      Complain(line, why);
      continue;
    }
    if (line.words.empty()) continue;
    if (std::string bad = CheckLine(line.words, true); !bad.empty()) {
      Complain(line, bad);
      continue;
    }
    s.lines.push_back(line);
  }
}


bool SplitWords(const std::string& text, Words* words, std::string* error) {
  words->clear();
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= text.size()) break;
    Word word;
    if (text[i] == '"') {
      word.quoted = true;
      size_t close = text.find('"', i + 1);
      if (close == std::string::npos) {
        *error = "unclosed quotation mark";
        return false;
      }
      word.assign(text, i + 1, close - i - 1);
      i = close + 1;
    } else {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) word += text[i++];
    }
    words->push_back(word);
  }
  return true;
}

}  // namespace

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
    if (!SplitWords(body, &line.words, &why)) {
      *error = where + ": " + why;
      return false;
    }
    if (line.words.empty()) continue;
    if (std::string bad = CheckLine(line.words, false); !bad.empty()) {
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
