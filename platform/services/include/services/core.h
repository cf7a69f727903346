// The simulated graphics core behind VSHCORE: its connections, device memory, display,
// event objects, transfer contexts and queue. One core per board session.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <vshcore.h>

#include "board/calls.h"
#include "board/trace.h"
#include "services/engine.h"

namespace services {

// Where a block's bytes live. Queued commands hold it too, so bytes a command still
// writes outlive a block freed under it.
using Bytes = std::shared_ptr<uint8_t>;

struct Block {
  std::unique_ptr<SVC_MEM_INFO> info;
  Bytes bytes;
  uint32_t memContext = 0;
  uint32_t devAddr = 0;
  uint32_t size = 0;
};

struct Heap {
  uint32_t id = 0;
  uint32_t handle = 0;
  uint32_t base = 0;
  uint32_t size = 0;
};

struct MemoryContext {
  uint32_t connection = 0;
  std::vector<Heap> heaps;
};

struct Display {
  uint32_t connection = 0;
  uint32_t id = 0;
};

struct TransferContext {
  uint32_t connection = 0;
  uint32_t memContext = 0;
};

struct EventObject {
  uint32_t connection = 0;
  bool signalled = false;
};

struct Core {
  uint32_t nextId = 1;
  std::map<uint32_t, bool> connections;          // live connection ids
  std::map<uint32_t, EventObject> events;        // by wait handle
  std::map<uint32_t, MemoryContext> memContexts;
  std::map<uint32_t, Display> displays;
  std::map<uint32_t, TransferContext> transferContexts;
  std::map<uint32_t, Block> blocks;              // by first device address
  std::map<const SVC_MEM_INFO*, uint32_t> infos; // live memory infos -> device address
  uint32_t screenSync = 0;                       // the system buffer's sync object
  // Queued commands in the order of their sequence numbers, which is the order they finish
  // in: those before `pendingHead` are done. The slots are reused, so that a queue that
  // keeps running allocates nothing per command.
  struct Pending {
    Pending() {}  // no clearing of the job's command: the checks copy one in
    uint64_t seq = 0;
    Job job;
  };
  std::vector<Pending> pending;
  size_t pendingHead = 0;
  uint64_t nextJob = 1;
  uint64_t lastDone = 0;                         // when the last queued command finishes
  std::function<uint32_t()> clockSource;
  // Counts additions and removals of blocks: a block found before is still there, at the
  // same place, while it stays the same.
  uint64_t blocksChanged = 0;
  // The sync object that the completion query last found on a block, and when.
  uint32_t knownSync = 0;
  uint64_t knownSyncAt = 0;
  // The last command that passed the checks, with the blocks it resolved to.
  struct Checked {
    bool valid = false;
    uint32_t memContext = 0;
    uint64_t blocksChanged = 0;
  // The sync object that the completion query last found on a block, and when.
  uint32_t knownSync = 0;
  uint64_t knownSyncAt = 0;
    const Block* dst = nullptr;
    const Block* src = nullptr;
    const Block* palette = nullptr;
    HLX_TRANSFER_COMMAND cmd{};
  };
  Checked lastChecked;
  // Commands offered to the queue: how many, and the last one while a test keeps it (a
  // copy per request that only tests read). Nothing more is kept, so that a long run's
  // memory stays flat.
  uint64_t offeredCount = 0;
  bool keepOffered = false;
  HLX_TRANSFER_COMMAND lastOffered{};
};

Core& TheCore();
// Starts the core over for a new board session.
void StartSession();

// Handle values: one range per kind, so that a handle of one kind never passes for another.
enum class HandleKind : uint32_t { Display = 0x1, Buffer = 0x2, MemContext = 0x3, Transfer = 0x4 };
HANDLE MakeHandle(HandleKind kind, uint32_t id);
// The id inside a handle of that kind, or 0.
uint32_t HandleId(HandleKind kind, HANDLE handle);

// The services library's faultable calls, as startup registers them.
board::CallList& Calls();
// Logs the call on the "svc" channel with its result, and returns the result.
SVC_STATUS LeaveTraced(const char* call, SVC_STATUS status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// The same, made inline at every call: with nobody reading the channel, a call pays the
// check alone, not the passing of an argument list.
[[gnu::always_inline]] inline SVC_STATUS Leave(const char* call, SVC_STATUS status, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
inline SVC_STATUS Leave(const char* call, SVC_STATUS status, const char* format, ...) {
  if (!board::trace::Enabled("svc")) return status;
  return LeaveTraced(call, status, format, __builtin_va_arg_pack());
}
const char* StatusName(SVC_STATUS status);

bool LiveConnection(const SVC_CONNECTION* connection);
// The connection id of acquired device data, or 0 when it is not valid.
uint32_t DeviceConnection(const SVC_DEVICE_DATA* devData);

// The block of a live memory info, or null.
Block* FindBlock(const SVC_MEM_INFO* info);
// The block that holds the device address, or null.
Block* BlockAt(uint32_t devAddr);
// Adds a block of `size` bytes at a free device address in [base, base + span).
Block* AddBlock(uint32_t memContext, uint32_t base, uint32_t span, uint32_t size, uint32_t alignment,
                Bytes bytes, uint32_t origin, uint32_t heapId);
void RemoveBlock(uint32_t devAddr);
// Releases everything a connection holds (on disconnect).
void ReleaseConnection(uint32_t connection);
void ReleaseMemoryContext(uint32_t id);

// The display the board shows, as the display class reports it.
bool DisplayPresent();
uint32_t DisplayId();
uint32_t DisplayFormat();  // services pixel format
std::string DisplayName();
Bytes ScreenBytes();
uint32_t ScreenSize();

// Heap ids for a new memory context (set svc.heaps).
std::vector<uint32_t> HeapIds();
// How long a queued command stays pending, in board milliseconds (set svc.blit.time).
uint64_t BlitTime();
// The services clock's first value (set svc.clock.start).
uint32_t ClockStart();

// Wakes every waiter on the core's events (a command finished).
void SignalEvents();

}  // namespace services
