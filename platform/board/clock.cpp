#include "board/clock.h"

#include <poll.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "board/peers.h"
#include "board/script.h"
#include "board/session.h"

namespace board {
namespace {

struct Key {
  Millis when;
  EventId id;
  bool operator<(const Key& o) const { return when != o.when ? when < o.when : id < o.id; }
};

using Events = std::map<Key, std::function<void()>>;
using Whens = std::map<EventId, Millis>;

constexpr Millis kNever = ~Millis{0};
// Nodes of finished events kept for the next ones, so that a steady stream of events
// (a completion per request) allocates nothing.
constexpr size_t kSpareNodes = 16;

struct ClockState {
  ClockState() {
    spareEvents.reserve(kSpareNodes);
    spareWhens.reserve(kSpareNodes);
  }
  bool isVirtual = true;
  Millis virtualNow = 0;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  EventId nextId = 1;
  Events events;
  Whens whenById;
  Millis firstDue = kNever;  // when the first event is due: every platform call compares with it
  std::vector<Events::node_type> spareEvents;
  std::vector<Whens::node_type> spareWhens;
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

void UpdateFirstDue(ClockState& s) { s.firstDue = s.events.empty() ? kNever : s.events.begin()->first.when; }

// Keeps an emptied node for reuse; what an event's function held is let go of now.
template <class Node>
void Recycle(std::vector<Node>& spare, Node node) {
  if (node.empty()) return;
  node.mapped() = {};
  if (spare.size() < kSpareNodes) spare.push_back(std::move(node));
}

template <class Map, class K, class V>
void Put(Map& map, std::vector<typename Map::node_type>& spare, K key, V value) {
  if (spare.empty()) {
    map.emplace(std::move(key), std::move(value));
    return;
  }
  auto node = std::move(spare.back());
  spare.pop_back();
  node.key() = std::move(key);
  node.mapped() = std::move(value);
  map.insert(std::move(node));
}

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
  s.events.clear();
  s.whenById.clear();
  s.firstDue = kNever;
  s.stall = nullptr;
  s.spinAt = 0;
  s.spins = 0;
}

EventId At(Millis when, std::function<void()> fn) {
  auto& s = State();
  EventId id = s.nextId++;
  Put(s.events, s.spareEvents, Key{when, id}, std::move(fn));
  Put(s.whenById, s.spareWhens, id, when);
  if (when < s.firstDue) s.firstDue = when;
  return id;
}

void Cancel(EventId id) {
  auto& s = State();
  auto it = s.whenById.find(id);
  if (it == s.whenById.end()) return;
  auto event = s.events.extract(Key{it->second, id});
  Recycle(s.spareWhens, s.whenById.extract(it));
  UpdateFirstDue(s);
  Recycle(s.spareEvents, std::move(event));
}

std::optional<Millis> NextEventTime() {
  auto& s = State();
  if (s.events.empty()) return std::nullopt;
  return s.events.begin()->first.when;
}

void RunDue() {
  auto& s = State();
  Millis now = Now();
  if (s.firstDue > now) return;  // the usual case: nothing is due
  if (SessionPhase() != Phase::Open) return;  // no board time passes outside a session
  while (!s.events.empty() && s.events.begin()->first.when <= now) {
    auto event = s.events.extract(s.events.begin());
    auto fn = std::move(event.mapped());
    Recycle(s.spareWhens, s.whenById.extract(event.key().id));
    Recycle(s.spareEvents, std::move(event));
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
