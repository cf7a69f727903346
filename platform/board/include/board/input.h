// What script and console lines do to the program's user interface. The script only
// parses and schedules the lines and hands them to the sink below, so the board does not
// depend on the window core.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace board::input {

enum class KeyEdge { Press, Down, Up };

// A user's answer to whatever modal prompt is up: a button of a message box or dialog,
// or (for a file dialog) a path or its cancel.
struct Answer {
  enum class Kind { Button, File, FileCancel };
  Kind kind = Kind::Button;
  int button = 0;    // IDOK, IDCANCEL, ... for Kind::Button
  std::string path;  // for Kind::File
};

enum class MouseEdge { Down, Up, Move };

// A control of the active window (or the dialog that is up), as a script line names it.
struct ControlRef {
  bool byText = false;
  long id = 0;       // its control id
  std::string text;  // its window text, compared without `&` and case
};

// An entry of a list or combo box: by index or by its text.
struct ItemRef {
  bool byText = false;
  long index = 0;
  std::string text;
};

// The program's side of the user's input: what script and console lines do to its user
// interface. The window core implements it; start-up registers it. The actions answer an
// empty text when they were done, else what stood in the way ("no control 1002",
// "control 1002 is disabled").
class Sink {
 public:
  // A key to the active window, as WM_KEYDOWN/WM_KEYUP.
  virtual void Key(uint32_t vk, KeyEdge edge) = 0;
  // WM_CLOSE (posted) to the active top-level window. False when there is none.
  virtual bool CloseActive() = 0;
  // Answers the prompt that is up. False when none is up, or the one that is up does
  // not take this kind of answer.
  virtual bool AnswerPrompt(const Answer& answer) = 0;
  virtual bool PromptIsUp() = 0;
  // The program's quit request (WM_QUIT).
  virtual void Quit() = 0;
  // Prints the windows and controls on the screen.
  virtual void Show(std::FILE* out) = 0;
  // One mouse event at a screen point.
  virtual std::string Mouse(MouseEdge edge, long x, long y) = 0;
  // Presses and releases the left button at a screen point, or on a control's centre.
  virtual std::string ClickAt(long x, long y) = 0;
  virtual std::string Click(const ControlRef& control) = 0;
  // Chooses a command from the active window's menu: a command id in decimal or "Popup/Item".
  virtual std::string Menu(const std::string& spec) = 0;
  // Chooses an entry of a list or combo box, moves a trackbar, replaces an edit's text.
  virtual std::string Select(long id, const ItemRef& item) = 0;
  virtual std::string Slide(long id, long pos) = 0;
  virtual std::string Type(long id, const std::string& text) = 0;
  // Puts a user's action in the program's input queue, behind the input already there; it
  // is carried out when the program takes it. False when the queue is full.
  virtual bool Queue(std::function<void()> action) = 0;

 protected:
  ~Sink() = default;
};

// Where the lines below go from now on; the sink outlives every session. Null (as before
// any is set): keys and quits go nowhere, the screen shows "(no windows)", every action
// on a window answers "no window takes input" and a queued action is carried out at once.
void SetSink(Sink* sink);

// The board's entry points for the lines: each passes to the sink.
void Key(uint32_t vk, KeyEdge edge);
bool CloseActive();
bool AnswerPrompt(const Answer& answer);
bool PromptIsUp();
void Quit();
void Show(std::FILE* out);
std::string Mouse(MouseEdge edge, long x, long y);
std::string ClickAt(long x, long y);
std::string Click(const ControlRef& control);
std::string Menu(const std::string& spec);
std::string Select(long id, const ItemRef& item);
std::string Slide(long id, long pos);
std::string Type(long id, const std::string& text);
bool Queue(std::function<void()> action);

}  // namespace board::input
