// Memory contexts with their heaps, device memory, and the process memory that callers
// keep their records in.
#include <vshcore.h>

#include <cstdlib>
#include <cstring>

#include "board/trace.h"
#include "services/core.h"
#include "calls.h"

using services::Enter;
using services::Leave;
using services::TheCore;

namespace {

// Heap i of every memory context covers [kHeapBase + i * kHeapSpan, + kHeapSpan).
constexpr uint32_t kHeapBase = 0x10000000;
// Heaps sit back to back in device address space, so heap i begins where heap i-1 ends: heap 3
// starts at 0x10000000 + 3 * 0x04000000 = 0x1C000000.
constexpr uint32_t kHeapSpan = 0x04000000;  // 64 MiB of device addresses per heap
// The largest alignment an allocation may ask for (1 MiB); a larger one is refused as invalid
// parameters, not as lack of memory.
constexpr uint32_t kMaxAlignment = 1u << 20;

// The memory context a heap handle belongs to, with the heap, when the caller may use it.
const services::Heap* FindHeap(uint32_t connection, DWORD hHeap, uint32_t* memContext) {
  // Only the caller's own contexts are searched, so a heap handle of another connection's context
  // is not found and the caller gets a bad handle.
  for (auto& [id, ctx] : TheCore().memContexts) {
    if (ctx.connection != connection) continue;
    for (const auto& heap : ctx.heaps)
      if (heap.handle == hHeap) {
        *memContext = id;
        // The pointer is into the context's heaps vector; it stays usable only while that context
        // is neither changed nor erased.
        return &heap;
      }
  }
  return nullptr;
}

// The block of a memory info that the caller's device data may release, or null.
services::Block* OwnedBlock(const SVC_DEVICE_DATA* devData, const SVC_MEM_INFO* info) {
  // Both the device data and the memory info must be live, and the block's memory context must
  // belong to the same connection; a destroyed context or another connection's gives null.
  uint32_t connection = services::DeviceConnection(devData);
  services::Block* block = services::FindBlock(info);
  if (!connection || !block) return nullptr;
  auto ctx = TheCore().memContexts.find(block->memContext);
  return ctx != TheCore().memContexts.end() && ctx->second.connection == connection ? block : nullptr;
}

// Shared by the three release calls, each passing the origin its blocks must have, so allocated
// memory cannot be let go through the unwrap or unmap calls, nor the reverse.
SVC_STATUS ReleaseBlock(services::Call call, const SVC_DEVICE_DATA* devData, SVC_MEM_INFO* info, DWORD origin) {
  SVC_STATUS s;
  // When Enter reports true, the call returns the status it put in s and checks nothing.
  if (Enter(call, &s)) return s;
  const char* name = call.Info().name;
  // Missing device data is reported as a bad handle before the memory info is looked at, so a call
  // with both wrong gets that status.
  if (!services::DeviceConnection(devData)) return Leave(name, SVC_ERROR_BAD_HANDLE, "no device");
  services::Block* block = OwnedBlock(devData, info);
  if (!block) return Leave(name, SVC_ERROR_INVALID_PARAMS, "unknown memory %p", static_cast<const void*>(info));
  // A block that exists and is owned but has another origin is refused and stays allocated.
  if (block->info->dwOrigin != origin)
    return Leave(name, SVC_ERROR_INVALID_PARAMS, "memory 0x%08x is of origin %u", block->devAddr, block->info->dwOrigin);
  // The address is copied out first: RemoveBlock erases the block, and the info it owns, from the
  // core.
  uint32_t addr = block->devAddr;
  services::RemoveBlock(addr);
  return Leave(name, SVC_OK, "memory 0x%08x", addr);
}

}  // namespace

// Heap handles pack the context id above the 1-based heap index: context 5's second heap gets (5
// << 8) | 2 = 0x502.
extern "C" SVC_STATUS ServicesCreateMemoryContext(const SVC_DEVICE_DATA* psDevData, HANDLE* phMemContext,
                                                  DWORD* pdwHeapCount, SVC_HEAP_RECORD* psHeaps) {
  SVC_STATUS s;
  if (Enter("ServicesCreateMemoryContext", &s)) return s;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection) return Leave("ServicesCreateMemoryContext", SVC_ERROR_BAD_HANDLE, "no device");
  if (!phMemContext || !pdwHeapCount || !psHeaps)
    return Leave("ServicesCreateMemoryContext", SVC_ERROR_INVALID_PARAMS, "null");
  auto& core = TheCore();
  // The id comes from the core counter that also numbers transfer contexts; it is taken only once
  // the arguments have passed.
  uint32_t id = core.nextId++;
  services::MemoryContext ctx;
  ctx.connection = connection;
  std::vector<uint32_t> ids = services::HeapIds();
  // psHeaps must have room for SVC_MAX_HEAPS records; extra ids from the setting are dropped, and
  // an empty setting makes a context with no heaps.
  if (ids.size() > SVC_MAX_HEAPS) ids.resize(SVC_MAX_HEAPS);
  for (size_t i = 0; i < ids.size(); ++i) {
    services::Heap heap;
    heap.id = ids[i];
    heap.handle = (id << 8) | static_cast<uint32_t>(i + 1);
    heap.base = kHeapBase + static_cast<uint32_t>(i) * kHeapSpan;
    heap.size = kHeapSpan;
    // Each record reports read and write access and the heap's full span, whatever is already
    // allocated in it.
    psHeaps[i] = {heap.id, heap.handle, SVC_MEM_READ | SVC_MEM_WRITE, heap.base, heap.size};
    ctx.heaps.push_back(heap);
  }
  core.memContexts[id] = ctx;
  *phMemContext = services::MakeHandle(services::HandleKind::MemContext, id);
  *pdwHeapCount = static_cast<DWORD>(ids.size());
  return Leave("ServicesCreateMemoryContext", SVC_OK, "context %u, %zu heaps", id, ids.size());
}

extern "C" SVC_STATUS ServicesDestroyMemoryContext(const SVC_DEVICE_DATA* psDevData, HANDLE hMemContext) {
  SVC_STATUS s;
  if (Enter("ServicesDestroyMemoryContext", &s)) return s;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection) return Leave("ServicesDestroyMemoryContext", SVC_ERROR_BAD_HANDLE, "no device");
  // HandleId gives 0 for a handle of another kind, and 0 is never a context id since the counter
  // starts at 1, so such a handle fails the lookup.
  uint32_t id = services::HandleId(services::HandleKind::MemContext, hMemContext);
  auto it = TheCore().memContexts.find(id);
  if (it == TheCore().memContexts.end() || it->second.connection != connection)
    return Leave("ServicesDestroyMemoryContext", SVC_ERROR_BAD_HANDLE, "context %p", hMemContext);
  // Blocks still allocated in the context are released with it.
  services::ReleaseMemoryContext(id);
  return Leave("ServicesDestroyMemoryContext", SVC_OK, "context %u", id);
}

extern "C" SVC_STATUS ServicesAllocDeviceMemory(const SVC_DEVICE_DATA* psDevData, DWORD hHeap, DWORD dwAttributes,
                                                DWORD dwSize, DWORD dwAlignment, SVC_MEM_INFO** ppsMemInfo) {
  SVC_STATUS s;
  if (Enter("ServicesAllocDeviceMemory", &s)) return s;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection) return Leave("ServicesAllocDeviceMemory", SVC_ERROR_BAD_HANDLE, "no device");
  uint32_t memContext = 0;
  const services::Heap* heap = FindHeap(connection, hHeap, &memContext);
  if (!heap) return Leave("ServicesAllocDeviceMemory", SVC_ERROR_BAD_HANDLE, "heap 0x%x", hHeap);
  // An alignment of 0 means 16; any other must be a power of two up to kMaxAlignment: 48 fails
  // because 48 & 47 = 32.
  if (dwAlignment == 0) dwAlignment = 16;
  if (!ppsMemInfo || dwSize == 0 || dwAttributes == 0 || (dwAttributes & ~(SVC_MEM_READ | SVC_MEM_WRITE)) ||
      dwAlignment > kMaxAlignment || (dwAlignment & (dwAlignment - 1)))
    return Leave("ServicesAllocDeviceMemory", SVC_ERROR_INVALID_PARAMS, "size %u, alignment %u, attributes 0x%x",
                 dwSize, dwAlignment, dwAttributes);
  // A size beyond one heap's span can never fit, so it fails before any host memory is taken.
  if (dwSize > heap->size) return Leave("ServicesAllocDeviceMemory", SVC_ERROR_OUT_OF_MEMORY, "size %u", dwSize);
  // Host bytes are aligned to at least 64 and the size rounded up to a multiple of that, as
  // aligned_alloc requires: 100 bytes at alignment 16 take 128.
  size_t hostAlign = dwAlignment < 64 ? 64 : dwAlignment;
  size_t hostSize = (static_cast<size_t>(dwSize) + hostAlign - 1) / hostAlign * hostAlign;
  auto* bytes = static_cast<uint8_t*>(std::aligned_alloc(hostAlign, hostSize));
  if (!bytes) return Leave("ServicesAllocDeviceMemory", SVC_ERROR_OUT_OF_MEMORY, "size %u", dwSize);
  // The whole host size is zeroed, padding past dwSize included, so a new block reads as zeros.
  std::memset(bytes, 0, hostSize);
  // The deleter frees with std::free to match aligned_alloc; as queued commands share the pointer,
  // the bytes last until their last holder lets go.
  services::Block* block = services::AddBlock(memContext, heap->base, heap->size, dwSize, dwAlignment,
                                              services::Bytes(bytes, [](uint8_t* p) { std::free(p); }),
                                              SVC_MEM_ORIGIN_ALLOCATED, heap->id);
  // Null means no free place in the heap's range fits the size and alignment.
  if (!block) return Leave("ServicesAllocDeviceMemory", SVC_ERROR_OUT_OF_MEMORY, "heap 0x%x is full", hHeap);
  *ppsMemInfo = block->info.get();
  return Leave("ServicesAllocDeviceMemory", SVC_OK, "heap 0x%x, %u bytes -> 0x%08x, sync %u", hHeap, dwSize,
               block->devAddr, block->info->dwSyncObject);
}

extern "C" SVC_STATUS ServicesFreeDeviceMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo) {
  // The three release calls differ only in the origin they accept.
  return ReleaseBlock("ServicesFreeDeviceMemory", psDevData, psMemInfo, SVC_MEM_ORIGIN_ALLOCATED);
}

extern "C" SVC_STATUS KZMSRVUnwrapExtMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo) {
  return ReleaseBlock("KZMSRVUnwrapExtMemory", psDevData, psMemInfo, SVC_MEM_ORIGIN_WRAPPED);
}

extern "C" SVC_STATUS KZMSRVUnmapDeviceMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo) {
  return ReleaseBlock("KZMSRVUnmapDeviceMemory", psDevData, psMemInfo, SVC_MEM_ORIGIN_DEVICE_MAP);
}

extern "C" PVOID ServicesAllocUserMemory(DWORD dwSize) {
  // An injected fault returns null with a trace line, just as a failed allocation would look to
  // the caller.
  if (Enter("ServicesAllocUserMemory")) {
    board::trace::Log("svc", "ServicesAllocUserMemory(%u): injected fault -> null", dwSize);
    return nullptr;
  }
  // Never null for a size of 0, so that an empty list is no failure.
  return std::malloc(dwSize ? dwSize : 1);
}

extern "C" PVOID ServicesAllocZeroedUserMemory(DWORD dwSize) {
  if (Enter("ServicesAllocZeroedUserMemory")) {
    board::trace::Log("svc", "ServicesAllocZeroedUserMemory(%u): injected fault -> null", dwSize);
    return nullptr;
  }
  // Zeroed memory of the size asked for, with 0 again taken as 1.
  return std::calloc(dwSize ? dwSize : 1, 1);
}

// Freeing null does nothing, so a failed allocation's result may be passed here.
extern "C" void ServicesFreeUserMemory(PVOID pvMem) { std::free(pvMem); }

extern "C" void ServicesCopyMemory(PVOID pvDst, const void* pvSrc, DWORD dwSize) {
  // memmove, so overlapping ranges copy as if through a buffer; a size of 0 touches neither
  // pointer.
  if (dwSize) std::memmove(pvDst, pvSrc, dwSize);
}

extern "C" void ServicesFillMemory(PVOID pvDst, BYTE byValue, DWORD dwSize) {
  // A size of 0 leaves pvDst untouched, null included.
  if (dwSize) std::memset(pvDst, byValue, dwSize);
}
