// The registry file: read from memory as a session reads registry.txt. What the board
// read, it writes back in a form that reads back the same.
#include "fuzz_target.h"
#include "kernel/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kernel::registry::LoadText(fuzz::Text(data, size));
  std::string written = kernel::registry::Text();
  kernel::registry::LoadText(written);
  if (kernel::registry::Text() != written) fuzz::Fail("the registry does not read back what it wrote");
  kernel::registry::LoadText("");
  return 0;
}
