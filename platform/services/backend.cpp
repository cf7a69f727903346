/*
 * Reads and adjusts the shared core record from outside the service calls. It can replace the
 * clock source, report how many transfer commands were offered and keep a copy of the last one,
 * count open objects and queued transfers, and place a block directly in a memory context's first
 * heap.
 */
#include "services/backend.h"

#include <cstdlib>
#include <cstring>

#include "services/core.h"

namespace services::backend {

void SetClockSource(std::function<uint32_t()> source) { TheCore().clockSource = std::move(source); }

uint64_t OfferedCount() { return TheCore().offeredCount; }

void KeepLastOffered() { TheCore().keepOffered = true; }

const HLX_TRANSFER_COMMAND& LastOffered() { return TheCore().lastOffered; }

size_t OpenObjects() {
  const Core& c = TheCore();
  return c.connections.size() + c.events.size() + c.displays.size() + c.memContexts.size() +
         c.transferContexts.size() + c.blocks.size();
}

// Queued transfers before pendingHead are already taken, so only the entries from the head onward
// count.
size_t PendingTransfers() { return TheCore().pending.size() - TheCore().pendingHead; }

SVC_MEM_INFO* AddForeignBlock(HANDLE hMemContext, uint32_t size, uint32_t origin) {
  uint32_t ctx = HandleId(HandleKind::MemContext, hMemContext);
  auto it = TheCore().memContexts.find(ctx);
  // A handle of another kind gives id 0 from HandleId; that id, or a context with no heaps, gives
  // null.
  if (it == TheCore().memContexts.end() || it->second.heaps.empty()) return nullptr;
  const Heap& heap = it->second.heaps.front();
  auto* bytes = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
  // AddBlock places the block first fit in the heap's range at 16-byte alignment. If it refuses
  // (size 0, or no room), the calloc'd buffer is dropped and freed.
  Block* block = AddBlock(ctx, heap.base, heap.size, size, 16, Bytes(bytes, [](uint8_t* p) { std::free(p); }), origin,
                          heap.id);
  return block ? block->info.get() : nullptr;
}

}  // namespace services::backend
