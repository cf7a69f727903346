// Board settings: one `KEY VALUE` a line, as a script's `set` lines give them. A value the
// settings accept reads back as given, and the screen mode they accept is one the screen
// takes.
#include <sstream>

#include "board/screen.h"
#include "board/settings.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::settings::Reset();
  std::istringstream in(fuzz::Text(data, size));
  for (std::string line; std::getline(in, line);) {
    size_t blank = line.find(' ');
    std::string key = line.substr(0, blank);
    std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::string error;
    if (!board::settings::Set(key, value, &error)) {
      if (error.empty()) fuzz::Fail("a refused setting gives no reason: '" + line + "'");
      continue;
    }
    if (board::settings::Get(key) != value) fuzz::Fail("'" + key + "' does not read back as set");
    board::settings::GetInt(key);
  }
  board::ScreenConfig screen;
  std::string error;
  if (!board::ParseScreenConfig(board::settings::Get("screen"), &screen, &error))
    fuzz::Fail("the screen refuses the mode the settings took: " + error);
  board::settings::Reset();
  return 0;
}
