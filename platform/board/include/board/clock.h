// The board's clock and its one event scheduler.
//
// Everything that happens on the board in time is an event keyed on this clock.
// The clock is virtual (it jumps to the next event whenever the program waits) or
// real (the program sleeps until the next event, or until console input arrives).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace board {

using Millis = uint64_t;
using EventId = uint64_t;

// Board time in milliseconds since the session opened.
Millis Now();
bool IsVirtualClock();
void UseVirtualClock(bool on);

// Schedules fn to run once the clock reaches `when`. Events with the same time run in
// the order they were scheduled.
EventId At(Millis when, std::function<void()> fn);
inline EventId After(Millis delay, std::function<void()> fn) { return At(Now() + delay, std::move(fn)); }
void Cancel(EventId id);
std::optional<Millis> NextEventTime();

// Runs the events that are due. Platform calls run this on entry.
void RunDue();

// Where a wait happens: input points (message retrieval, modal loops, Sleep) also run
// the script or console lines that are due.
enum class WaitKind { Plain, Input };

// Waits until ready() holds or the deadline passes, running events (and, at input
// points, script lines) meanwhile. Returns ready(). With nothing left that could ever
// happen, the board's stall handler runs (by default it ends the run with exit code 3).
bool WaitUntil(const std::function<bool()>& ready, std::optional<Millis> deadline, WaitKind kind);

// Lets `ms` of board time pass (an input point).
void Pass(Millis ms);

// Called when a wait can never end. Tests replace it to fail fast.
using StallHandler = std::function<void()>;
void SetStallHandler(StallHandler handler);

// Starts the clock again at 0 with no events: a new session.
void ResetClock();

}  // namespace board
