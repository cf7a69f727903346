// The platform's faultable calls: how each part lists its calls, the registry of those
// lists, and the one check every call makes on entry.
//
// Each part keeps its own list (platform/PART/calls.h) and enters with its own `Enter`,
// whose name is checked against that list when the call site compiles: a call cannot
// enter under a name that a fault line could not name. Startup registers every part's
// list before anything runs; a script's `fault call` line is checked against them all.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/trace.h"

namespace board {

// How a call reports failure, which decides the codes a fault may give it.
enum class Failure : uint8_t {
  LastError,  // its failure result, and the code as the last error: 1 to 0xFFFFFFFF
  Status,     // the code is the status it returns: 1 to 0x7FFFFFFF
  MmResult,   // the code is the MMRESULT it returns: MMSYSERR_ERROR to MMSYSERR_INVALPARAM (1 to 11)
              // or WAVERR_BADFORMAT to WAVERR_SYNC (32 to 35)
  EglError,   // its failure result, and the code as eglGetError's: EGL_NOT_INITIALIZED to EGL_CONTEXT_LOST
  GlError,    // the call does nothing, and the code is glGetError's: GL_INVALID_ENUM to GL_OUT_OF_MEMORY
  NoCode,     // its failure result alone: a fault names no code
  Never,      // the call cannot fail (void, or a pure query): due events only, no fault
};

struct CallInfo {
  const char* name;
  Failure failure;
  uint32_t defaultCode;  // the code of a fault that names none
};

constexpr CallInfo NoCodeCall(const char* name) { return {name, Failure::NoCode, 0}; }
constexpr CallInfo NeverFails(const char* name) { return {name, Failure::Never, 0}; }

// The row of `name` in `rows`, or N.
template <size_t N>
constexpr size_t IndexIn(const CallInfo (&rows)[N], std::string_view name) {
  for (size_t i = 0; i < N; ++i)
    if (name == rows[i].name) return i;
  return N;
}

// Sorted first, so that the check stays within a compiler's constant-evaluation budget as
// a list grows.
template <size_t N>
constexpr bool NoNameTwice(const CallInfo (&rows)[N]) {
  std::array<std::string_view, N> names{};
  for (size_t i = 0; i < N; ++i) names[i] = rows[i].name;
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// One part's calls, and where the registry placed them among every part's: a call's
// counters are those of row base + index.
class CallList {
 public:
  static constexpr size_t kUnregistered = static_cast<size_t>(-1);

  template <size_t N>
  constexpr CallList(const char* part, const CallInfo (&rows)[N]) : part_(part), rows_(rows), size_(N) {}
  CallList(const CallList&) = delete;
  CallList& operator=(const CallList&) = delete;

  const char* Part() const { return part_; }
  size_t Size() const { return size_; }
  const CallInfo& operator[](size_t i) const { return rows_[i]; }
  const CallInfo* begin() const { return rows_; }
  const CallInfo* end() const { return rows_ + size_; }
  size_t Base() const { return base_; }

 private:
  friend bool RegisterCalls(CallList& list, std::string* error);
  const char* part_;
  const CallInfo* rows_;
  size_t size_;
  size_t base_ = kUnregistered;
};

// A call of the part whose list is `Rows`, found when the call site compiles: a name not
// in that list does not compile.
template <const auto& Rows>
class ListedCall {
 public:
  consteval ListedCall(const char* name) : index_(Checked(IndexIn(Rows, name))) {}
  const CallInfo& Info() const { return Rows[index_]; }
  size_t Index() const { return index_; }
  friend constexpr bool operator==(ListedCall, ListedCall) = default;

 private:
  static consteval size_t Checked(size_t index) {
    if (index == std::size(Rows)) throw "not a faultable call of this part: add it to the part's calls.h";
    return index;
  }
  size_t index_;
};

// Adds a part's list to the registry; registering the same list again changes nothing.
// Refused, with the reason in *error, when one of its names is already another part's.
bool RegisterCalls(CallList& list, std::string* error);
// Every registered list, in the order they were registered.
const std::vector<const CallList*>& RegisteredCalls();
// How many calls the registered lists hold together.
size_t CallCount();

// The check at the top of every platform call: runs the board's due events, then counts
// row `index` of `list` against the faults. True when a fault makes this call fail; *code
// is then the fault's code, or the call's own default.
bool Enter(const CallList& list, size_t index, uint32_t* code = nullptr);
// The same for a call that traces itself on entry: after the due events and before the
// fault, "name(args)" on `channel`.
bool Enter(const CallList& list, size_t index, uint32_t* code, trace::Channel channel, const std::string& args);

// The row of a name known only when the program runs (a fault line), or null; *id then
// receives the call's place among every registered call.
const CallInfo* FindCall(std::string_view name, size_t* id = nullptr);

// The names a fault can fail, one a line with how each reports failure (BOARD_FAULTS=help).
std::string FaultableCalls();

}  // namespace board
