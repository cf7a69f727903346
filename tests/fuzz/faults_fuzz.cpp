// BOARD_FAULTS: a ';'-separated list of faults. Each item is checked on its own as well,
// and checking must agree with adding. A few attempts then walk the faults in place.
#include <sstream>

#include "board/calls.h"
#include "board/faults.h"
#include "fuzz_target.h"
#include "startup/parts.h"

namespace {

constexpr board::CallInfo kFuzzCalls[] = {{"FuzzCall", board::Failure::LastError, 31}};
constinit board::CallList fuzzCalls("fuzz", kFuzzCalls);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The platform's calls, which fault lines name, and one of the fuzz's own to walk.
  static const bool registered = [] {
    std::string error;
    return startup::RegisterCalls(&error) && board::RegisterCalls(fuzzCalls, &error);
  }();
  if (!registered) fuzz::Fail("the calls do not register");
  std::string list = fuzz::Text(data, size);
  board::faults::Clear();
  std::string error;
  board::faults::AddList(list, &error);

  std::istringstream in(list);
  for (std::string item; std::getline(in, item, ';');) {
    if (item.find_first_not_of(" \t") == std::string::npos) continue;
    std::string checkError, addError;
    bool valid = board::faults::Validate(item, &checkError);
    bool added = board::faults::Add(item, &addError);
    if (valid != added) fuzz::Fail("checking and adding disagree on '" + item + "'");
    if (!valid && checkError.empty()) fuzz::Fail("a refused fault gives no reason: '" + item + "'");
  }

  uint32_t code = 0;
  board::faults::CallFails(fuzzCalls, 0, &code);
  board::faults::Open("BCE1:");
  board::faults::Ioctl("BCE1:", 0x801, &code);
  board::faults::Clear();
  return 0;
}
