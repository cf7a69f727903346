// Window timers as events on the board clock.
//
// A timer that comes due marks itself pending; the queue turns a pending timer into one
// WM_TIMER when nothing else is waiting, so a program that is slow to look gets one
// WM_TIMER for several periods, as on Win32. The next period is counted from when the
// last one was due, so timers keep their rate on the virtual clock.
#include <map>

#include "board/clock.h"
#include "board/trace.h"
#include "calls.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr UINT kMaximum = 0x7FFFFFFF;

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  TIMERPROC proc = nullptr;
  board::Millis due = 0;
  board::EventId event = 0;
  bool pending = false;
  uint64_t pendingOrder = 0;
};

struct TimerState {
  std::map<uint64_t, Timer> timers;  // by serial number, which the clock events carry
  uint64_t nextSerial = 1;
  uint64_t nextOrder = 1;
  UINT_PTR nextThreadId = 1;
};

TimerState& State() {
  static TimerState& s = *new TimerState;
  return s;
}

void Schedule(uint64_t serial);

void Fire(uint64_t serial) {
  auto& s = State();
  auto it = s.timers.find(serial);
  if (it == s.timers.end()) return;
  Timer& t = it->second;
  if (!t.pending) {
    t.pending = true;
    t.pendingOrder = s.nextOrder++;
  }
  board::trace::Log("timer", "timer %lu of %p due at %llu", static_cast<unsigned long>(t.id),
                    static_cast<void*>(t.hwnd), static_cast<unsigned long long>(t.due));
  t.due += t.elapse;
  // Periods missed while the board was busy are dropped rather than queued.
  if (t.due <= board::Now()) t.due = board::Now() + t.elapse;
  Schedule(serial);
}

void Schedule(uint64_t serial) {
  Timer& t = State().timers[serial];
  t.event = board::At(t.due, [serial] { Fire(serial); });
}

std::map<uint64_t, Timer>::iterator FindTimer(HWND hwnd, UINT_PTR id) {
  auto& timers = State().timers;
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->second.hwnd == hwnd && it->second.id == id) return it;
  return timers.end();
}

void Kill(std::map<uint64_t, Timer>::iterator it) {
  board::Cancel(it->second.event);
  State().timers.erase(it);
}

}  // namespace

void ResetTimers() { State() = TimerState{}; }

bool TakeTimer(const MessageFilter& f, bool remove, MSG* msg) {
  Timer* first = nullptr;
  for (auto& [serial, t] : State().timers)
    if (t.pending && Matches(f, t.hwnd, WM_TIMER) && (!first || t.pendingOrder < first->pendingOrder)) first = &t;
  if (!first) return false;
  *msg = MSG{};
  msg->hwnd = first->hwnd;
  msg->message = WM_TIMER;
  msg->wParam = first->id;
  msg->lParam = reinterpret_cast<LPARAM>(first->proc);
  if (remove) first->pending = false;
  return true;
}

bool IsTimerProc(HWND hwnd, UINT_PTR id, LPARAM proc) {
  auto it = FindTimer(hwnd, id);
  return it != State().timers.end() && it->second.proc && reinterpret_cast<LPARAM>(it->second.proc) == proc;
}

void KillWindowTimers(HWND hwnd) {
  auto& timers = State().timers;
  for (auto it = timers.begin(); it != timers.end();) {
    auto next = std::next(it);
    if (it->second.hwnd == hwnd) Kill(it);
    it = next;
  }
}

}  // namespace user

using namespace user;

UINT_PTR WINAPI SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc) {
  if (user::Enter("SetTimer")) return 0;
  if (hWnd && !FindOrFail(hWnd)) return 0;
  auto& s = State();
  UINT elapse = uElapse < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : uElapse > kMaximum ? kMaximum : uElapse;
  auto existing = FindTimer(hWnd, nIDEvent);
  UINT_PTR id = nIDEvent;
  if (existing != s.timers.end()) {
    Kill(existing);  // setting a timer again starts it over
  } else if (!hWnd) {
    // A timer without a window gets an id of its own.
    while (FindTimer(nullptr, s.nextThreadId) != s.timers.end() || s.nextThreadId == 0) ++s.nextThreadId;
    id = s.nextThreadId++;
  }
  uint64_t serial = s.nextSerial++;
  Timer& t = s.timers[serial];
  t.hwnd = hWnd;
  t.id = id;
  t.elapse = elapse;
  t.proc = lpTimerFunc;
  t.due = board::Now() + elapse;
  Schedule(serial);
  board::trace::Log("timer", "SetTimer(%p, %lu, %u ms) at %llu", static_cast<void*>(hWnd),
                    static_cast<unsigned long>(id), elapse, static_cast<unsigned long long>(board::Now()));
  return hWnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hWnd, UINT_PTR uIDEvent) {
  if (user::Enter("KillTimer")) return FALSE;
  if (hWnd && !FindOrFail(hWnd)) return FALSE;
  auto it = FindTimer(hWnd, uIDEvent);
  if (it == State().timers.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Kill(it);
  board::trace::Log("timer", "KillTimer(%p, %lu)", static_cast<void*>(hWnd), static_cast<unsigned long>(uIDEvent));
  return TRUE;
}
