// Names checked when the code compiles: refused_names.cmake builds this once per case and
// expects the first to compile and every other to be refused, for its reason.
#include "board/calls.h"
#include "board/trace.h"

namespace {

constexpr board::CallInfo kRows[] = {{"KnownCall", board::Failure::LastError, 31}};
[[maybe_unused]] constexpr board::CallInfo kTwice[] = {{"Twice", board::Failure::NoCode, 0},
                                                       {"Twice", board::Failure::NoCode, 0}};

}  // namespace

void Use() {
#if CASE == 0  // a listed channel and a listed call
  board::trace::Log("win", "%d", 1);
  [[maybe_unused]] board::ListedCall<kRows> call("KnownCall");
  static_assert(board::NoNameTwice(kRows));
#elif CASE == 1  // a misspelt channel
  board::trace::Log("wni", "%d", 1);
#elif CASE == 2  // a call its part does not list
  [[maybe_unused]] board::ListedCall<kRows> call("KnownCal");
#elif CASE == 3  // a part that lists a call twice
  static_assert(board::NoNameTwice(kTwice), "a call is listed twice");
#endif
}
