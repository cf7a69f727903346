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
};

void SetHandlers(Handlers handlers);

void Key(uint32_t vk, KeyEdge edge);
bool CloseActive();
bool AnswerPrompt(const Answer& answer);
bool PromptIsUp();
void Quit();
void Show(std::FILE* out);

}  // namespace board::input
