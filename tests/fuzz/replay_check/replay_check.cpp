// A target that fails on the input "fail" and takes anything else: the replay's own test,
// that it runs every input it is given and that a failing one fails the run.
#include <cstring>

#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 4 && std::memcmp(data, "fail", 4) == 0) fuzz::Fail("the input says fail");
  return 0;
}
