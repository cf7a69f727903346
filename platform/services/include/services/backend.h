// What tests and benchmarks reach of the simulated core besides the services calls:
// its clock, the commands offered to the queue, and blocks of the kinds that only other
// programs create.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <vshcore.h>

namespace services::backend {

// ServicesClock returns what `source` returns while it is set (null: board time).
void SetClockSource(std::function<uint32_t()> source);

// Commands handed to HLXQueueTransfer in this session, accepted or refused: how many,
// and the last of them offered since KeepLastOffered() (all zeros before one is).
uint64_t OfferedCount();
void KeepLastOffered();
const HLX_TRANSFER_COMMAND& LastOffered();

// Objects the core still holds for programs: connections, events, displays, memory and
// transfer contexts, blocks. 0 once everything opened has been released.
size_t OpenObjects();

// Commands queued and not yet carried out.
size_t PendingTransfers();

// A block of `origin` (SVC_MEM_ORIGIN_WRAPPED or SVC_MEM_ORIGIN_DEVICE_MAP) in the general
// heap's range of a memory context, as wrapping or mapping by another program leaves it.
SVC_MEM_INFO* AddForeignBlock(HANDLE hMemContext, uint32_t size, uint32_t origin);

}  // namespace services::backend
