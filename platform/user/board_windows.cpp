// Top-level windows of the other programs on the board.
//
// This program's top-level windows are published in the board's window list whenever
// they come, go or are renamed, so that FindWindowW in another program finds them. A
// window found in another program gets a handle of its own here, tagged by its high bit
// and an index into the table of the (process, handle) pairs handed out: such a handle
// serves FindWindowW, IsWindow and SetForegroundWindow, and every other call fails on it
// as on any handle that is no window of this program.
#include <utility>
#include <vector>

#include "board/peers.h"
#include "board/session.h"
#include "board/trace.h"
#include "kernel/strings.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr uintptr_t kForeignTag = 0x80000000u;
constexpr uintptr_t kForeignLast = 0xFFFFFFFCu;

struct ForeignState {
  std::vector<std::pair<int, uint32_t>> handed;  // index -> (process, its handle)
  std::vector<board::peers::WindowEntry> published;
};

ForeignState& State() {
  static ForeignState& s = *new ForeignState;
  return s;
}

bool SameEntries(const std::vector<board::peers::WindowEntry>& a, const std::vector<board::peers::WindowEntry>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].handle != b[i].handle || a[i].className != b[i].className || a[i].title != b[i].title) return false;
  return true;
}

const std::pair<int, uint32_t>* Handed(HWND hwnd) {
  auto v = reinterpret_cast<uintptr_t>(hwnd);
  if (!IsForeignHandle(hwnd)) return nullptr;
  size_t index = ((v - kForeignTag) >> 2) - 1;
  auto& handed = State().handed;
  return index < handed.size() ? &handed[index] : nullptr;
}

HWND HandOut(int pid, uint32_t handle) {
  auto& handed = State().handed;
  size_t i = 0;
  while (i < handed.size() && handed[i] != std::make_pair(pid, handle)) ++i;
  if (i == handed.size()) {
    if (kForeignTag + ((i + 1) << 2) > kForeignLast) return nullptr;
    handed.emplace_back(pid, handle);
  }
  return reinterpret_cast<HWND>(kForeignTag + ((i + 1) << 2));
}

// A request from another program: bring one of our top-level windows to the front.
class PeerRequests final : public board::peers::Receiver {
 public:
  board::peers::Status Receive(int fromPid, const board::peers::Request& r) override {
    HWND hwnd = reinterpret_cast<HWND>(uintptr_t{r.handle});
    Window* w = Find(hwnd);
    if (!w || w->parent || w->destroying) {
      board::trace::Log("win", "SetForegroundWindow(%p) from process %d: no window", static_cast<void*>(hwnd), fromPid);
      return board::peers::Status::NoWindow;
    }
    bool withOwned = (r.flags & board::peers::kWithOwned) != 0;
    board::trace::Log("win", "SetForegroundWindow(%p%s) from process %d", static_cast<void*>(hwnd),
                      withOwned ? " | owned" : "", fromPid);
    BringForward(hwnd, withOwned);
    return board::peers::Status::Done;
  }
};

}  // namespace

board::peers::Receiver& PeerReceiver() {
  static PeerRequests& receiver = *new PeerRequests;
  return receiver;
}

void StartForeignWindows() { State() = ForeignState{}; }

void PublishWindows() {
  std::vector<board::peers::WindowEntry> mine;
  for (HWND h : Windows().topLevel) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    mine.push_back({0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)), kernel::Utf16ToUtf8(w->cls->name),
                    kernel::Utf16ToUtf8(w->text)});
  }
  auto& s = State();
  if (SameEntries(mine, s.published)) return;
  if (board::peers::Publish(mine)) s.published = std::move(mine);
}

bool IsForeignHandle(HWND hwnd) {
  auto v = reinterpret_cast<uintptr_t>(hwnd);
  return v > kForeignTag && v <= kForeignLast && (v & 3) == 0;
}

HWND FindForeignWindow(LPCWSTR className, LPCWSTR windowName) {
  if (className && IS_INTRESOURCE(className)) return nullptr;  // another program's atoms mean nothing here
  for (const auto& e : board::peers::OtherWindows()) {
    if (className && !kernel::EqualsNoCase(kernel::Utf8ToUtf16(e.className), kernel::Wide(className))) continue;
    if (windowName && !kernel::EqualsNoCase(kernel::Utf8ToUtf16(e.title), kernel::Wide(windowName))) continue;
    return HandOut(e.pid, e.handle);
  }
  return nullptr;
}

bool IsForeignWindow(HWND hwnd) {
  const auto* owner = Handed(hwnd);
  if (!owner) return false;
  for (const auto& e : board::peers::OtherWindows())
    if (e.pid == owner->first && e.handle == owner->second) return true;
  return false;
}

BOOL ForegroundForeign(HWND hwnd, bool withOwned) {
  const auto* owner = Handed(hwnd);
  if (!owner) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  board::peers::Request r{board::peers::kActivate, owner->second, withOwned ? board::peers::kWithOwned : 0u};
  auto status = board::peers::Send(owner->first, r);
  board::trace::Log("win", "SetForegroundWindow(%p%s) in process %d: %s", static_cast<void*>(hwnd),
                    withOwned ? " | owned" : "", owner->first,
                    status == board::peers::Status::Done ? "done" : "failed");
  switch (status) {
    case board::peers::Status::Done:
      return TRUE;
    case board::peers::Status::NoAnswer:
      SetLastError(ERROR_TIMEOUT);
      return FALSE;
    default:
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
  }
}

}  // namespace user
