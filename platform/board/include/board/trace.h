// Trace channels: one line per platform call or device request, on its channel.
// Lines go to standard error for the channels that BOARD_TRACE turns on; tests read
// the same records in-process.
#pragma once

#include <string>
#include <vector>

namespace board::trace {

// Every channel the board knows, for BOARD_TRACE=help.
const std::vector<std::string>& Channels();

// Applies a BOARD_TRACE text ("+tvd,+dev,-gl", "all"). Returns false and sets *error
// for an unknown channel.
bool Configure(const std::string& spec, std::string* error);

bool Enabled(const char* channel);

// Writes a line on a channel when it is enabled or being recorded.
void Log(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// A watcher sees every line of the channels it watches, whether or not they are printed
// or recorded: a script's `on` lines run from here.
using Watcher = void (*)(const char* channel, const char* text);
void SetWatcher(Watcher watcher);
void Watch(const std::string& channel);

struct Record {
  std::string channel;
  std::string text;
};

// In-process capture of every line of every channel, for tests.
void StartRecording();
void StopRecording();
const std::vector<Record>& Records();
std::vector<std::string> Lines(const char* channel);
void Reset();

}  // namespace board::trace
