#include "board/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "board/peers.h"
#include "board/script.h"
#include "board/session.h"

namespace board {
namespace {

// A scheduled event. The queue keeps them in the order they run: by time, then by
// scheduling order (the id).
struct Event {
  Millis when;
  EventId id;
  std::function<void()> fn;
};

constexpr Millis kNever = ~Millis{0};

// The events to come, in order from `head`; the ones before it have run. Most events are
// due after all the others (a completion per request, a timer's next tick), so they are
// appended, and the next to run is taken from the front without moving the rest: a steady
// stream of events allocates nothing and rebalances no tree. Few events wait at a time, so
// an insertion in the middle or a cancellation moves a few entries at most.
class EventQueue {
 public:
  bool Empty() const { return head_ == events_.size(); }
  const Event& Front() const { return events_[head_]; }
  // `id` is larger than every id in the queue: the event runs after those at its time.
  void Add(Millis when, EventId id, std::function<void()> fn) {
    Compact();
    if (Empty() || when >= events_.back().when) {
      events_.push_back({when, id, std::move(fn)});
      return;
    }
    auto at = std::upper_bound(events_.begin() + static_cast<std::ptrdiff_t>(head_), events_.end(), when,
                               [](Millis w, const Event& e) { return w < e.when; });
    events_.insert(at, {when, id, std::move(fn)});
  }
  // The front event's function, taken out of the queue.
  std::function<void()> TakeFront() {
    std::function<void()> fn = std::move(events_[head_].fn);
    if (++head_ == events_.size()) Clear();
    return fn;
  }
  // Drops the event (and what its function holds) if it is still to come.
  bool Remove(EventId id) {
    for (size_t i = head_; i < events_.size(); ++i)
      if (events_[i].id == id) {
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
        if (head_ == events_.size()) Clear();
        return true;
      }
    return false;
  }
  void Clear() {
    events_.clear();
    head_ = 0;
  }

 private:
  // Gives back the room of events that ran, once they are the larger part.
  void Compact() {
    if (head_ >= 16 && head_ * 2 >= events_.size()) {
      events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
  }
  std::vector<Event> events_;
  size_t head_ = 0;
};

struct ClockState {
  bool isVirtual = true;
  Millis virtualNow = 0;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  EventId nextId = 1;
  EventQueue events;
  Millis firstDue = kNever;  // when the first event is due: every platform call compares with it
  StallHandler stall;
  int running = 0;  // nesting of RunDue, so an event that waits does not recurse forever
  // A program that takes input in a loop without ever waiting: how many input points it
  // passed at one instant of the virtual clock (spinAt).
  Millis spinAt = 0;
  uint64_t spins = 0;
};

// Input points a program may pass at one instant before board time moves on without it:
// each one after these lets a millisecond pass, so a program that retrieves input and
// never waits (a faulted dispatch, a busy loop) still sees its timers, the script's grace
// and the exit guard.
constexpr uint64_t kInputPointsPerInstant = 1000;

ClockState& State() {
  static ClockState& s = *new ClockState;
  return s;
}

void UpdateFirstDue(ClockState& s) { s.firstDue = s.events.Empty() ? kNever : s.events.Front().when; }

void DefaultStall() {
  std::fprintf(stderr, "board: the program waits for something that can never happen; ending the run\n");
  std::fflush(stderr);
  std::exit(3);
}

// Sleeps on the real clock until `until` (or forever). At input points it returns
// early when console input or a request from another program arrives; elsewhere both
// are left for later.
void RealSleep(std::optional<Millis> until, WaitKind kind) {
  int timeout = -1;
  if (until) {
    Millis now = Now();
    timeout = *until > now ? static_cast<int>(std::min<Millis>(*until - now, 60000)) : 0;
  }
  int fd = kind == WaitKind::Input ? ConsoleFd() : -1;
  int peer = kind == WaitKind::Input ? peers::Fd() : -1;
  if (fd >= 0 || (peer >= 0 && timeout >= 0)) {
    pollfd p[2] = {{fd, POLLIN, 0}, {peer, POLLIN, 0}};
    int ready = poll(p, 2, timeout);
    if (peer >= 0) peers::Polled(ready > 0 && (p[1].revents & POLLIN));
    return;
  }
  if (timeout < 0) {
    // Nothing can wake us: treat it as a stall.
    auto& s = State();
    if (s.stall) s.stall(); else DefaultStall();
    return;
  }
  timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

}  // namespace

Millis Now() {
  auto& s = State();
  if (s.isVirtual) return s.virtualNow;
  return static_cast<Millis>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - s.realStart)
                                 .count());
}

bool IsVirtualClock() { return State().isVirtual; }

void UseVirtualClock(bool on) { State().isVirtual = on; }

void ResetClock() {
  auto& s = State();
  s.virtualNow = 0;
  s.realStart = std::chrono::steady_clock::now();
  s.events.Clear();
  s.firstDue = kNever;
  s.stall = nullptr;
  s.spinAt = 0;
  s.spins = 0;
}

EventId At(Millis when, std::function<void()> fn) {
  auto& s = State();
  EventId id = s.nextId++;
  s.events.Add(when, id, std::move(fn));
  if (when < s.firstDue) s.firstDue = when;
  return id;
}

void Cancel(EventId id) {
  auto& s = State();
  if (s.events.Remove(id)) UpdateFirstDue(s);
}

std::optional<Millis> NextEventTime() {
  auto& s = State();
  if (s.events.Empty()) return std::nullopt;
  return s.events.Front().when;
}

void RunDue() {
  auto& s = State();
  Millis now = s.isVirtual ? s.virtualNow : Now();
  if (s.firstDue > now) return;  // the usual case: nothing is due
  if (SessionPhase() != Phase::Open) return;  // no board time passes outside a session
  while (!s.events.Empty() && s.events.Front().when <= now) {
    std::function<void()> fn = s.events.TakeFront();
    UpdateFirstDue(s);
    ++s.running;
    fn();
    --s.running;
    now = Now();
  }
}

namespace {

// Counts an input point on the virtual clock; past the limit, a millisecond passes.
void CountInputPoint(ClockState& s) {
  if (s.virtualNow != s.spinAt) {
    s.spinAt = s.virtualNow;
    s.spins = 0;
  }
  if (++s.spins <= kInputPointsPerInstant) return;
  s.spinAt = ++s.virtualNow;
  s.spins = kInputPointsPerInstant;
}

// After the session closed nothing runs: no event, no script line, no peer. A wait only
// lets time pass to its deadline (program globals that sleep while they are destroyed).
bool WaitAfterSession(ClockState& s, const std::function<bool()>& ready, std::optional<Millis> deadline) {
  for (;;) {
    if (ready && ready()) return true;
    Millis now = Now();
    if (deadline && now >= *deadline) return ready ? ready() : false;
    if (!deadline) {
      if (s.stall) s.stall(); else DefaultStall();
      return ready ? ready() : false;
    }
    if (s.isVirtual) s.virtualNow = *deadline;
    else RealSleep(deadline, WaitKind::Plain);
  }
}

}  // namespace

bool WaitUntil(const std::function<bool()>& ready, std::optional<Millis> deadline, WaitKind kind) {
  auto& s = State();
  if (SessionPhase() != Phase::Open) return WaitAfterSession(s, ready, deadline);
  if (kind == WaitKind::Input && s.isVirtual) CountInputPoint(s);
  for (;;) {
    RunDue();
    if (kind == WaitKind::Input) {
      RunInput();
      peers::Serve();  // requests from other programs on the board
    }
    if (ready && ready()) return true;
    if (kind == WaitKind::Input) InputIdle();  // before the next line's time is asked: it may be now
    Millis now = Now();
    if (deadline && now >= *deadline) return ready ? ready() : false;

    std::optional<Millis> next = NextEventTime();
    if (kind == WaitKind::Input) {
      if (auto line = NextInputTime(); line && (!next || *line < *next)) next = line;
    }
    if (deadline && (!next || *deadline < *next)) next = deadline;

    if (s.isVirtual) {
      if (!next) {
        if (s.stall) s.stall(); else DefaultStall();
        return ready ? ready() : false;
      }
      if (*next > s.virtualNow) s.virtualNow = *next;
    } else {
      RealSleep(next, kind);
    }
  }
}

void Pass(Millis ms) { WaitUntil(nullptr, Now() + ms, WaitKind::Input); }

void SetStallHandler(StallHandler handler) { State().stall = std::move(handler); }

}  // namespace board
