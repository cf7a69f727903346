// BOARD_TRACE: a list of channels to turn on or off. A refused list names what is wrong.
#include "board/trace.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::trace::Reset();
  std::string error;
  if (!board::trace::Configure(fuzz::Text(data, size), &error) && error.empty())
    fuzz::Fail("a refused trace list gives no reason");
  for (const auto& channel : board::trace::Channels()) board::trace::Enabled(*board::trace::Channel::Named(channel));
  board::trace::Reset();
  return 0;
}
