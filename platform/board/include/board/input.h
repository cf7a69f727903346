// What script and console lines do to the program's user interface. The window core
// installs the handlers when a session opens; the script only parses and schedules
// the lines, so the board does not depend on the window core.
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

// The actions below answer an empty text when they were done, else what stood in the
// way ("no control 1002", "control 1002 is disabled").
struct Handlers {
  // A key to the active window, as WM_KEYDOWN/WM_KEYUP.
  std::function<void(uint32_t vk, KeyEdge edge)> key;
  // WM_CLOSE (posted) to the active top-level window. False when there is none.
  std::function<bool()> closeActive;
  // Answers the prompt that is up. False when none is up, or the one that is up does
  // not take this kind of answer.
  std::function<bool(const Answer& answer)> answer;
  std::function<bool()> promptIsUp;
  // The program's quit request (WM_QUIT).
  std::function<void()> quit;
  // Prints the windows and controls on the screen.
  std::function<void(std::FILE* out)> show;
  // One mouse event at a screen point.
  std::function<std::string(MouseEdge edge, long x, long y)> mouse;
  // Presses and releases the left button at a screen point, or on a control's centre.
  std::function<std::string(long x, long y)> clickAt;
  std::function<std::string(const ControlRef& control)> click;
  // Chooses a command from the active window's menu: a command id in decimal or "Popup/Item".
  std::function<std::string(const std::string& spec)> menu;
  // Chooses an entry of a list or combo box, moves a trackbar, replaces an edit's text.
  std::function<std::string(long id, const ItemRef& item)> select;
  std::function<std::string(long id, long pos)> slide;
  std::function<std::string(long id, const std::string& text)> type;
  // Puts a user's action in the program's input queue, behind the input already there; it
  // is carried out when the program takes it. False when the queue is full.
  std::function<bool(std::function<void()> action)> queue;
};

void SetHandlers(Handlers handlers);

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
// Without a window core to queue it, the action is carried out at once.
bool Queue(std::function<void()> action);

}  // namespace board::input
