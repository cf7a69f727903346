// Scenario scripts and the console: one line-based language.
//
// Lines run in order at the points where the program looks for input (message
// retrieval, modal loops, Sleep), each once the time of the `wait` before it has come.
#pragma once

#include <optional>
#include <string>

#include "board/clock.h"

namespace board {

// Parses a whole script, each line once into what it says. Applies its `set` lines and the
// `fault` lines before its first other line. On error returns false with "script:LINE:
// what is wrong"; a line holding a NUL byte or longer than 64 KiB is one.
bool LoadScript(const std::string& text, std::string* error);
// Reads a script file for LoadScript, refusing a runaway line before it is all in memory.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* error);
// Reads commands from standard input instead, as they come.
void StartConsole();
// With neither a script nor the console (in-process tests), nothing drives the run:
// there is no grace period, and a wait that can never end goes to the stall handler.
void ResetScript();

// Runs the lines that are due. Called at input points.
void RunInput();
// The program looked for input and found none, or sleeps: it has settled after the last
// line that acted on it (a dialog that line made it open is up by now), and the next line
// that acts may run.
void InputIdle();
// When the next line becomes due, if any is waiting.
std::optional<Millis> NextInputTime();
// The console's descriptor while it is open, else -1: a real-clock wait also wakes on it.
int ConsoleFd();

}  // namespace board
