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

struct Handlers {
  // A key to the active window, as WM_KEYDOWN/WM_KEYUP.
  std::function<void(uint32_t vk, KeyEdge edge)> key;
  // WM_CLOSE (posted) to the active top-level window. False when there is none.
  std::function<bool()> closeActive;
  // Answers the message box that is up with a button id. False when none is up.
  std::function<bool(int id)> answerBox;
  std::function<bool()> boxIsUp;
  // The program's quit request (WM_QUIT).
  std::function<void()> quit;
  // Prints the windows and controls on the screen.
  std::function<void(std::FILE* out)> show;
};

void SetHandlers(Handlers handlers);

void Key(uint32_t vk, KeyEdge edge);
bool CloseActive();
bool AnswerBox(int id);
bool BoxIsUp();
void Quit();
void Show(std::FILE* out);

}  // namespace board::input
