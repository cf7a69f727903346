#include "board/clock.h"

#include <poll.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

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

struct ClockState {
  bool isVirtual = true;
  Millis virtualNow = 0;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  EventId nextId = 1;
  std::map<Key, std::function<void()>> events;
  std::map<EventId, Millis> whenById;
  StallHandler stall;
  int running = 0;  // nesting of RunDue, so an event that waits does not recurse forever
};

ClockState& State() {
  static ClockState& s = *new ClockState;
  return s;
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
    poll(p, 2, timeout);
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
  s.stall = nullptr;
}

EventId At(Millis when, std::function<void()> fn) {
  auto& s = State();
  EventId id = s.nextId++;
  s.events.emplace(Key{when, id}, std::move(fn));
  s.whenById[id] = when;
  return id;
}

void Cancel(EventId id) {
  auto& s = State();
  auto it = s.whenById.find(id);
  if (it == s.whenById.end()) return;
  s.events.erase(Key{it->second, id});
  s.whenById.erase(it);
}

std::optional<Millis> NextEventTime() {
  auto& s = State();
  if (s.events.empty()) return std::nullopt;
  return s.events.begin()->first.when;
}

void RunDue() {
  if (SessionPhase() != Phase::Open) return;  // no board time passes outside a session
  auto& s = State();
  Millis now = Now();
  while (!s.events.empty() && s.events.begin()->first.when <= now) {
    auto it = s.events.begin();
    EventId id = it->first.id;
    auto fn = std::move(it->second);
    s.events.erase(it);
    s.whenById.erase(id);
    ++s.running;
    fn();
    --s.running;
    now = Now();
  }
}

bool WaitUntil(const std::function<bool()>& ready, std::optional<Millis> deadline, WaitKind kind) {
  auto& s = State();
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
