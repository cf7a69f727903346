// Event objects, on which callers wait for transfer completion, and the core's clock.
#include <vshcore.h>

#include <cstring>

#include "board/clock.h"
#include "services/core.h"
#include "calls.h"

using services::Enter;
using services::Leave;
using services::TheCore;

namespace {

// A waiter wakes at least this often (board milliseconds) and asks again, as the
// device's own timed waits do; so a wait for something that never comes still ends.
constexpr board::Millis kWaitPeriod = 100;

}  // namespace

// Opens a transfer event on the caller's struct: it must be of transfer kind and not already open;
// the new entry starts unsignalled and is owned by the connection.
extern "C" SVC_STATUS ServicesOpenEventObject(const SVC_CONNECTION* psConnection, SVC_EVENT_OBJECT* psEvent) {
  SVC_STATUS s;
  if (Enter("ServicesOpenEventObject", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("ServicesOpenEventObject", SVC_ERROR_BAD_HANDLE, "not connected");
  if (!psEvent) return Leave("ServicesOpenEventObject", SVC_ERROR_INVALID_PARAMS, "null");
  if (psEvent->dwKind != SVC_EVENT_KIND_TRANSFER)
    return Leave("ServicesOpenEventObject", SVC_ERROR_INVALID_PARAMS, "kind %u", psEvent->dwKind);
  // Without this, reopening a struct would overwrite hOSEvent and leave the earlier entry with no
  // handle held for it.
  if (psEvent->dwOpen) return Leave("ServicesOpenEventObject", SVC_ERROR_INVALID_PARAMS, "already open");
  auto& core = TheCore();
  uint32_t handle = core.nextId++;
  core.events[handle] = {psConnection->dwConnection, false};
  psEvent->dwOpen = 1;
  psEvent->hOSEvent = handle;
  std::strncpy(psEvent->szName, "transfer", sizeof psEvent->szName);
  return Leave("ServicesOpenEventObject", SVC_OK, "event %u", handle);
}

extern "C" SVC_STATUS ServicesCloseEventObject(const SVC_CONNECTION* psConnection, SVC_EVENT_OBJECT* psEvent) {
  SVC_STATUS s;
  if (Enter("ServicesCloseEventObject", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("ServicesCloseEventObject", SVC_ERROR_BAD_HANDLE, "not connected");
  if (!psEvent) return Leave("ServicesCloseEventObject", SVC_ERROR_INVALID_PARAMS, "null");
  auto& events = TheCore().events;
  auto it = events.find(psEvent->hOSEvent);
  // The struct must say open and its handle must name an entry of this connection; otherwise
  // nothing changes.
  if (!psEvent->dwOpen || it == events.end() || it->second.connection != psConnection->dwConnection)
    return Leave("ServicesCloseEventObject", SVC_ERROR_BAD_HANDLE, "event %u not open", psEvent->hOSEvent);
  events.erase(it);
  // Kept before the struct is cleared, for the log.
  uint32_t handle = psEvent->hOSEvent;
  psEvent->dwOpen = 0;
  psEvent->hOSEvent = 0;
  return Leave("ServicesCloseEventObject", SVC_OK, "event %u", handle);
}

extern "C" SVC_STATUS KZMSRVEventObjectWait(const SVC_CONNECTION* psConnection, DWORD hOSEvent) {
  SVC_STATUS s;
  if (Enter("KZMSRVEventObjectWait", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("KZMSRVEventObjectWait", SVC_ERROR_BAD_HANDLE, "not connected");
  auto& events = TheCore().events;
  if (!events.count(hOSEvent)) return Leave("KZMSRVEventObjectWait", SVC_ERROR_BAD_HANDLE, "event %u", hOSEvent);
  // With start at 1000 ms the wait gives up at 1100 ms; signalled or timed out, it returns SVC_OK
  // and only the log tells them apart.
  board::Millis start = board::Now();
  // The event table may change while the board runs events: look the event up each time.
  auto signalled = [hOSEvent] {
    auto& table = TheCore().events;
    auto it = table.find(hOSEvent);
    // A closed event counts as signalled, so closing it during the wait ends the wait at once.
    return it == table.end() || it->second.signalled;
  };
  bool woke = board::WaitUntil(signalled, start + kWaitPeriod, board::WaitKind::Plain);
  auto it = events.find(hOSEvent);
  // Looked up again because the event may have been closed while the board ran.
  if (it == events.end()) return Leave("KZMSRVEventObjectWait", SVC_ERROR_BAD_HANDLE, "event %u closed", hOSEvent);
  // Clearing the flag makes each signal release one wait; a later wait blocks until the next
  // signal or the period ends.
  it->second.signalled = false;
  return Leave("KZMSRVEventObjectWait", SVC_OK, "event %u, %s after %llu ms", hOSEvent, woke ? "signalled" : "timed out",
               static_cast<unsigned long long>(board::Now() - start));
}

extern "C" DWORD ServicesClock(void) {
  Enter("ServicesClock");
  auto& core = TheCore();
  // A set clock source replaces board time entirely.
  if (core.clockSource) return core.clockSource();
  // 1000 units per board millisecond from ClockStart(): with Now() at 3 ms this gives ClockStart()
  // + 3000.
  return services::ClockStart() + static_cast<uint32_t>(board::Now() * 1000);
}
