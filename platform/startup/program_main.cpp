// The process entry of every program: opens the board session from the environment,
// turns argv into the wide command line the device would pass, and calls WinMain.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>

#include "board/session.h"
#include "kernel/strings.h"
#include "startup/parts.h"

namespace {

// The device hands a program the text after its name. Arguments are joined with one
// blank; an empty one, or one with white space and no quotation mark, is put in marks
// so that it stays one argument.
std::u16string CommandLineFrom(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    bool blank = a.empty() || a.find_first_of(" \t\r\n\v\f") != std::string::npos;
    if (i > 1) text += ' ';
    text += (blank && a.find('"') == std::string::npos) ? "\"" + a + "\"" : a;
  }
  return kernel::Utf8ToUtf16(text);
}

void CloseAtExit() { board::CloseSession(); }

}  // namespace

int main(int argc, char** argv) {
  board::SessionOptions options;
  std::string error;
  if (!startup::RegisterCalls(&error)) {
    std::fprintf(stderr, "board: %s\n", error.c_str());
    return 2;
  }
  if (!board::SessionOptionsFromEnvironment(&options, &error)) {
    std::fprintf(stderr, "board: %s\n", error.c_str());
    return 2;
  }
  if (!startup::OpenBoard(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  std::atexit(CloseAtExit);
  std::u16string commandLine = CommandLineFrom(argc, argv);
  return WinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWNORMAL);
}
