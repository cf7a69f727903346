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
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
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

// A key with the modifiers held around it: `alt+/`, `ctrl+shift+A`.
struct Chord {
  long vk = 0;
  std::vector<long> modifiers;  // in the order given: pressed in this order, released in reverse
};

struct Command;
struct Line;

// What a line says, parsed once when it is read; each command uses the fields it needs.
struct Args {
  long number = 0;                       // wait: milliseconds; select, slider, type: the control id; button: its id
  long x = 0, y = 0;                     // click at a point, mouse; slider: the position in x
  bool atPoint = false;                  // click X Y
  Chord chord;                           // key
  input::KeyEdge keyEdge = input::KeyEdge::Press;
  input::MouseEdge mouseEdge = input::MouseEdge::Move;
  input::ControlRef control;             // click ID|"TEXT"
  input::ItemRef item;                   // select
  std::string key;                       // set: the setting
  std::string text;                      // set: its value; menu: the spec; type: the text; file: the path;
                                         // screenshot: the path; fault: the spec
  std::string channel, pattern;          // on
  std::shared_ptr<const Line> command;   // on: the line it runs
};

struct Line {
  std::string source;  // "script:12" or "console"
  std::string text;    // its words, for the trace
  const Command* command = nullptr;
  Args args;
};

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

// Input points a program may pass after a line acted on it, each time finding something to
// take (a window that posts itself a message for each it gets), before the next line runs
// all the same, so that every run still ends.
constexpr int kLongestSettling = 1000;

// The longest line a script or the console may hold: longer is no line of this language.
constexpr size_t kLongestLine = 65536;

struct ScriptState {
  std::vector<Line> lines;
  size_t next = 0;
  Millis dueAt = 0;       // the next line may run from this time on
  bool console = false;   // lines keep arriving on standard input
  bool consoleOpen = false;
  std::string consoleBuffer;
  bool consoleSkipping = false;  // dropping the rest of a console line that grew too long
  bool hasInput = false;  // a script or the console drives this run
  bool ended = false;     // the last line has run: the grace period is counting
  bool running = false;   // a line is running (a line can open a modal loop)
  bool awaiting = false;  // a line's input waits in the program's queue: the next line waits for it
  // A line acted on the program, which has not looked for input and found none since: what
  // that line made it open (a dialog, a message box) may not be up yet, so the next line
  // that acts waits.
  bool settling = false;
  int settlingPoints = 0;  // input points passed since, each one finding something to take
  // `on` lines that are armed: each runs its command whenever a matching trace line is logged.
  struct Trigger {
    std::string channel;
    std::string pattern;
    std::shared_ptr<const Line> command;
  };
  std::vector<Trigger> triggers;
  bool firing = false;    // a trigger's command is running; its own trace lines fire nothing
};

ScriptState& State() {
  static ScriptState& s = *new ScriptState;
  return s;
}

void Complain(const Line& line, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", line.source.c_str(), what.c_str());
}

void ComplainUnlessDone(const Line& line, const std::string& why) {
  if (!why.empty()) Complain(line, why);
}

void Arm(const Line& line);
void Execute(const Line& line);
bool ReadWords(std::string text, Words* words, std::string* error);

// How a line reaches the program. A line that acts on the program (Window, Queue) runs only
// once the program has settled after the last one that did: it has looked for input and
// found none, so a dialog or box the last line made it open is up, and this line answers it.
enum class Reach {
  Board,   // it acts on the board itself, at once
  Window,  // it acts on the program's windows at once: input into its queue, an answer, a close
  Queue,   // it acts as the user: through the program's input queue, and the next line waits until the
           // program has taken it, so that a box it opens can be answered by that line
};

// One line of the language: its name, its parse (an empty text when the form is good;
// `console` says where it was typed), and what it does when it runs.
struct Command {
  const char* name;
  std::string (*parse)(const Words& w, bool console, Args* a);
  void (*run)(const Line& line);
  bool triggered;  // may be the command of an `on` line: it only looks at or arms the board
  Reach reach = Reach::Board;
};

std::string TakesNothing(const Words& w, bool, Args*) {
  return w.size() == 1 ? "" : "'" + w[0] + "' takes nothing";
}

void AnswerButton(const Line& line, int id) {
  if (!input::AnswerPrompt({input::Answer::Kind::Button, id, {}})) Complain(line, "no message box is up");
}

const Command* FindCommand(const std::string& name);
std::string ParseLine(const Words& w, bool console, const std::string& source, Line* line);

const Command kCommands[] = {
    {"set",
     [](const Words& w, bool console, Args* a) -> std::string {
       if (w.size() < 3) return "'set' takes a key and a value";
       // Settings shape the board before the program starts; typed later they would change nothing.
       if (console) return "'set' configures the board before the program starts: put it in a script";
       a->key = w[1];
       a->text = Join(w, 2);
       return "";
     },
     [](const Line& line) {
       std::string why;
       if (!settings::Set(line.args.key, line.args.text, &why)) Complain(line, why);
     },
     false},
    {"wait",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 2 || !ParseNumber(w[1], &a->number) || a->number < 0)
         return "'wait' takes a number of milliseconds";
       if (a->number > kLongestWait) return "'wait' takes at most " + std::to_string(kLongestWait) + " milliseconds";
       return "";
     },
     [](const Line& line) { State().dueAt = Now() + static_cast<Millis>(line.args.number); },
     false},
    {"key",
     [](const Words& w, bool, Args* a) -> std::string {
       size_t n = w.size() - 1;
       if (n < 1 || n > 2 || !ParseChord(w[1], &a->chord))
         return "'key' takes a key (VK_RETURN, ... or a number) and down or up";
       if (n == 2 && w[2] != "down" && w[2] != "up") return "'key' edge must be down or up";
       if (n == 2) a->keyEdge = w[2] == "down" ? input::KeyEdge::Down : input::KeyEdge::Up;
       return "";
     },
     [](const Line& line) {
       const Chord& chord = line.args.chord;
       input::KeyEdge edge = line.args.keyEdge;
       // The modifiers go down before the key and come up after it.
       if (edge != input::KeyEdge::Up)
         for (long m : chord.modifiers) input::Key(static_cast<uint32_t>(m), input::KeyEdge::Down);
       input::Key(static_cast<uint32_t>(chord.vk), edge);
       if (edge != input::KeyEdge::Down)
         for (auto m = chord.modifiers.rbegin(); m != chord.modifiers.rend(); ++m)
           input::Key(static_cast<uint32_t>(*m), input::KeyEdge::Up);
     },
     false, Reach::Window},
    {"click",
     [](const Words& w, bool, Args* a) -> std::string {
       if (!ParseClick(w, &a->control, &a->x, &a->y, &a->atPoint))
         return "'click' takes a control id, its \"text\" or a point X Y (0 to 4095)";
       return "";
     },
     [](const Line& line) {
       const Args& a = line.args;
       ComplainUnlessDone(line, a.atPoint ? input::ClickAt(a.x, a.y) : input::Click(a.control));
     },
     false, Reach::Window},
    {"mouse",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 4 || (w[1] != "down" && w[1] != "up" && w[1] != "move") || !ParseCoordinate(w[2], &a->x) ||
           !ParseCoordinate(w[3], &a->y))
         return "'mouse' takes down, up or move and a point X Y (0 to 4095)";
       a->mouseEdge = w[1] == "down" ? input::MouseEdge::Down
                      : w[1] == "up" ? input::MouseEdge::Up
                                     : input::MouseEdge::Move;
       return "";
     },
     [](const Line& line) { ComplainUnlessDone(line, input::Mouse(line.args.mouseEdge, line.args.x, line.args.y)); },
     false, Reach::Window},
    {"menu",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 2 || !ParseMenu(w[1], &a->text)) return "'menu' takes a command id or \"Popup/Item\"";
       return "";
     },
     [](const Line& line) { ComplainUnlessDone(line, input::Menu(line.args.text)); },
     false, Reach::Queue},
    {"select",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 3 || !ParseControlId(w[1], &a->number) || !ParseItem(w[2], &a->item))
         return "'select' takes a control id and an entry's index or \"text\"";
       return "";
     },
     [](const Line& line) { ComplainUnlessDone(line, input::Select(line.args.number, line.args.item)); },
     false, Reach::Queue},
    {"slider",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 3 || !ParseControlId(w[1], &a->number) || !ParsePosition(w[2], &a->x))
         return "'slider' takes a control id and a position";
       return "";
     },
     [](const Line& line) { ComplainUnlessDone(line, input::Slide(line.args.number, line.args.x)); },
     false, Reach::Queue},
    {"type",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 3 || !ParseControlId(w[1], &a->number)) return "'type' takes a control id and a \"text\"";
       a->text = w[2];
       return "";
     },
     [](const Line& line) { ComplainUnlessDone(line, input::Type(line.args.number, line.args.text)); },
     false, Reach::Queue},
    {"close", TakesNothing,
     [](const Line& line) {
       if (!input::CloseActive()) Complain(line, "no window to close");
     },
     false, Reach::Window},
    {"ok", TakesNothing, [](const Line& line) { AnswerButton(line, IDOK); }, false, Reach::Window},
    {"cancel", TakesNothing, [](const Line& line) { AnswerButton(line, IDCANCEL); }, false, Reach::Window},
    {"button",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 2 || !Lookup(kButtons, w[1], &a->number))
         return "'button' takes a button id (IDYES, ... or a number)";
       return "";
     },
     [](const Line& line) { AnswerButton(line, static_cast<int>(line.args.number)); },
     false, Reach::Window},
    {"file",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 2 || w[1].empty()) return "'file' takes a path in quotes, or cancel";
       a->text = w[1];
       return "";
     },
     [](const Line& line) {
       const std::string& arg = line.args.text;
       input::Answer a{arg == "cancel" ? input::Answer::Kind::FileCancel : input::Answer::Kind::File, 0, arg};
       if (!input::AnswerPrompt(a)) Complain(line, "no file dialog is up");
     },
     false, Reach::Window},
    {"screenshot",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() != 2) return "'screenshot' takes a file name";
       std::string why;
       if (!CheckBoardPath(w[1], &why)) return "'screenshot': " + why;
       a->text = w[1];
       return "";
     },
     [](const Line& line) {
       std::string why;
       auto write = [](const std::string& host, std::string* e) { return TheScreen().WritePng(host, e); };
       if (!WriteBoardFile(line.args.text, write, &why)) Complain(line, why);
     },
     true},
    {"fault",
     [](const Words& w, bool, Args* a) -> std::string {
       if (w.size() < 2) return "'fault' takes a fault";
       std::string why;
       a->text = Join(w, 1);
       return faults::Validate(a->text, &why) ? "" : why;
     },
     [](const Line& line) {
       std::string why;
       if (!faults::Add(line.args.text, &why)) Complain(line, why);
     },
     true},
    {"on",
     [](const Words& w, bool console, Args* a) -> std::string {
       // on CHANNEL PATTERN COMMAND...: COMMAND is one of the lines that only look at or arm the board.
       if (w.size() < 4) return "'on' takes a trace channel, a pattern and a command";
       if (!trace::Channel::Named(w[1])) return "'on': unknown trace channel '" + w[1] + "'";
       if (w[2].empty()) return "'on': empty pattern";
       const Command* command = FindCommand(w[3]);
       if (!command || !command->triggered) return "'on' runs screenshot, show or fault";
       auto line = std::make_shared<Line>();
       std::string bad = ParseLine(Words(w.begin() + 3, w.end()), console, "", line.get());
       if (!bad.empty()) return "'on': " + bad;
       a->channel = w[1];
       a->pattern = w[2];
       a->command = std::move(line);
       return "";
     },
     Arm, false},
    {"show", TakesNothing, [](const Line&) { input::Show(stderr); }, true},
    {"quit", TakesNothing, [](const Line&) { input::Quit(); }, false, Reach::Window},
};

const Command* FindCommand(const std::string& name) {
  for (const auto& c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// Parses a line's words into *line. Returns an empty text when it is good, else what is wrong.
std::string ParseLine(const Words& w, bool console, const std::string& source, Line* line) {
  const Command* c = FindCommand(w[0]);
  if (!c) return "unknown command '" + w[0] + "'";
  line->source = source;
  line->text = Join(w, 0);
  line->command = c;
  line->args = Args{};
  return c->parse(w, console, &line->args);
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
    if (trigger.channel == channel && Matches(trigger.pattern, text)) Execute(*trigger.command);
  }
  s.firing = false;
}

void Arm(const Line& line) {
  auto& s = State();
  auto command = std::make_shared<Line>(*line.args.command);
  command->source = line.source;
  s.triggers.push_back({line.args.channel, line.args.pattern, std::move(command)});
  trace::SetWatcher(FireTriggers);
  trace::Watch(*trace::Channel::Named(line.args.channel));  // checked when the line was read
}

// A line acts on the program: the next line that acts waits until it has settled.
void Settle(ScriptState& s) {
  s.settling = true;
  s.settlingPoints = 0;
}

// Runs one line; a `wait` sets when the next one may run. A line that acts as the user
// goes into the program's queue; the program carries it out when it takes its input.
void Execute(const Line& line) {
  trace::Log("script", "%s: %s", line.source.c_str(), line.text.c_str());
  auto& s = State();
  if (line.command->reach != Reach::Queue) {
    if (line.command->reach == Reach::Window) Settle(s);
    line.command->run(line);
    return;
  }
  s.awaiting = true;
  bool queued = input::Queue([line] {
    auto& state = State();
    state.awaiting = false;
    Settle(state);  // before it runs: what it opens may look for input inside it
    line.command->run(line);
  });
  if (!queued) {
    s.awaiting = false;
    Complain(line, "the program's input queue is full");
  }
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

// What is wrong with a line's bytes before its words are read: a NUL (a text file's line
// has none, and everything after it would be lost) or a length no line of the language has.
std::string CheckBytes(const std::string& text) {
  if (text.find('\0') != std::string::npos) return "the line holds a NUL byte";
  if (text.size() > kLongestLine) return "the line is longer than " + std::to_string(kLongestLine) + " bytes";
  return "";
}

// A console line: checked and parsed, then queued to run in turn.
void TakeConsoleLine(std::string text) {
  auto& s = State();
  Line line;
  line.source = "console";
  if (std::string bad = CheckBytes(text); !bad.empty()) {
    Complain(line, bad);
    return;
  }
  Words words;
  std::string why;
  if (!ReadWords(std::move(text), &words, &why)) {
    Complain(line, why);
    return;
  }
  if (words.empty()) return;
  if (std::string bad = ParseLine(words, true, "console", &line); !bad.empty()) {
    Complain(line, bad);
    return;
  }
  s.lines.push_back(std::move(line));
}

// Takes what has arrived on the console, without blocking. A line that grows past the
// longest a line may be is refused as soon as it does, and the rest of it dropped as it
// comes, so a runaway line costs no more memory than a long one.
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
    std::string_view chunk(buf, static_cast<size_t>(got));
    while (!chunk.empty()) {
      size_t nl = chunk.find('\n');
      std::string_view piece = chunk.substr(0, nl);
      if (!s.consoleSkipping) s.consoleBuffer.append(piece);
      if (nl == std::string_view::npos) {
        chunk = {};
      } else {
        chunk.remove_prefix(nl + 1);
        if (!s.consoleSkipping) TakeConsoleLine(std::move(s.consoleBuffer));
        s.consoleBuffer.clear();
        s.consoleSkipping = false;
      }
      if (s.consoleBuffer.size() > kLongestLine) {
        Complain(Line{"console", {}, nullptr, {}}, CheckBytes(s.consoleBuffer));
        s.consoleBuffer.clear();
        s.consoleSkipping = true;
      }
    }
  }
  if (!s.consoleOpen && !s.consoleBuffer.empty() && !s.consoleSkipping) TakeConsoleLine(std::move(s.consoleBuffer));
  if (!s.consoleOpen) s.consoleBuffer.clear();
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

// A line's words, as a script and the console read them alike: `#` starts a comment,
// unless it is inside a quoted text.
bool ReadWords(std::string text, Words* words, std::string* error) {
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '#' && !quoted) {
      text.erase(i);
      break;
    }
  }
  return SplitWords(text, words, error);
}

}  // namespace

bool LoadScript(const std::string& text, std::string* error) {
  auto& s = State();
  s.hasInput = true;
  int number = 0;
  bool leading = true;
  for (size_t pos = 0; pos < text.size();) {
    size_t nl = text.find('\n', pos);
    std::string body = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    ++number;
    std::string where = "script:" + std::to_string(number);
    if (!body.empty() && body.back() == '\r') body.pop_back();
    if (std::string bad = CheckBytes(body); !bad.empty()) {
      *error = where + ": " + bad;
      return false;
    }
    Words words;
    std::string why;
    if (!ReadWords(std::move(body), &words, &why)) {
      *error = where + ": " + why;
      return false;
    }
    if (words.empty()) continue;
    Line line;
    if (std::string bad = ParseLine(words, false, where, &line); !bad.empty()) {
      *error = where + ": " + bad;
      return false;
    }
    const std::string name = line.command->name;
    if (name == "set") {
      // Board configuration takes effect before the program starts, wherever it stands.
      if (!settings::Set(line.args.key, line.args.text, &why)) {
        *error = where + ": " + why;
        return false;
      }
      continue;
    }
    if (name == "fault" && leading) {
      if (!faults::Add(line.args.text, &why)) {
        *error = where + ": " + why;
        return false;
      }
      continue;
    }
    if (name == "on" && leading) {
      // Armed before the program starts, so that it sees the program's first calls.
      Arm(line);
      continue;
    }
    leading = false;
    s.lines.push_back(std::move(line));
  }
  return true;
}

bool ReadScriptFile(const std::string& path, std::string* text, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "script: cannot read " + path;
    return false;
  }
  // Read in pieces, so that a runaway line is refused before it is all in memory.
  text->clear();
  size_t lineStart = 0;
  int number = 1;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    size_t from = text->size();
    text->append(buf, static_cast<size_t>(in.gcount()));
    for (size_t nl = text->find('\n', from); nl != std::string::npos; nl = text->find('\n', nl + 1)) {
      lineStart = nl + 1;
      ++number;
    }
    if (text->size() - lineStart > kLongestLine + 1) {  // + 1: a line may end in "\r"
      *error = "script:" + std::to_string(number) + ": the line is longer than " + std::to_string(kLongestLine) +
               " bytes";
      return false;
    }
  }
  if (in.bad()) {
    *error = "script: cannot read " + path;
    return false;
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
  if (SessionPhase() != Phase::Open) return;
  s.running = true;
  ReadConsole();
  if (s.settling && ++s.settlingPoints > kLongestSettling) {
    s.settling = false;
    trace::Log("script", "the program never found its queue empty since the last line: the next one runs");
  }
  while (!s.awaiting && s.next < s.lines.size() && Now() >= s.dueAt) {
    if (s.settling && s.lines[s.next].command->reach != Reach::Board) break;
    Line line = s.lines[s.next++];
    Execute(line);
  }
  if (s.hasInput && !s.ended && s.next >= s.lines.size() && Now() >= s.dueAt && !s.consoleOpen) StartGrace();
  s.running = false;
}

void InputIdle() { State().settling = false; }

std::optional<Millis> NextInputTime() {
  auto& s = State();
  // A line whose input waits in the program's queue holds the script until the program takes it.
  if (s.awaiting && s.next < s.lines.size()) return std::nullopt;
  if (s.next < s.lines.size() || (s.hasInput && !s.ended && !s.consoleOpen)) return std::max(s.dueAt, Now());
  return std::nullopt;
}

}  // namespace board
