// The script and console language: a whole script as one input, loaded into a fresh
// session (its `set` lines, leading `fault` lines and `on` triggers take effect). The
// lines are not run: running them sends input to no program, writes screenshots and
// ends the run from the board, none of which belong in a fuzzing process.
#include "board/script.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string script = fuzz::Text(data, size);
  std::string error;
  if (!fuzz::OpenBoard(&script, &error) && error.empty()) fuzz::Fail("a refused script gives no reason");
  board::NextInputTime();
  return 0;
}
