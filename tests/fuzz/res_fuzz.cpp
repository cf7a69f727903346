// A program's compiled resources: the directory and every resource of a known type (strings,
// menus, accelerators, dialog templates, bitmaps, icons). Nothing outside the image is read.
#include "fuzz_target.h"
#include "user/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  user::res::ValidateImage(user::res::Bytes(data, size));
  return 0;
}
