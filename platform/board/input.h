// What script and console lines do to the program's user interface. The window core
// implements these; the script only parses and schedules the lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace board::input {

enum class KeyEdge { Press, Down, Up };

// A key to the active window, as WM_KEYDOWN/WM_KEYUP.
void Key(uint32_t vk, KeyEdge edge);
// WM_CLOSE to the active top-level window. False when there is none.
bool CloseActive();
// Answers the message box that is up with a button id (IDOK, IDCANCEL, ...). False when none is up.
bool AnswerBox(int id);
bool BoxIsUp();
// The program's quit request (WM_QUIT).
void Quit();
// Prints the windows and controls on the screen.
void Show(std::FILE* out);

}  // namespace board::input
