// Transfer contexts, the 2D queue and blit completion. A queued command stays pending
// for `set svc.blit.time` board milliseconds after the one before it finishes; the
// engine carries it out when that time comes, then the core's events wake waiters.
#include <vshcore.h>

#include <algorithm>

#include "board/clock.h"
#include "board/trace.h"
#include "services/core.h"
#include "calls.h"

using services::Enter;
using services::HandleKind;
using services::Leave;
using services::Core;
using services::TheCore;

namespace {

// For trace lines only; an unknown type shows as "?".
const char* TypeName(DWORD type) {
  switch (type) {
    case HLX_CMD_BLIT: return "blit";
    case HLX_CMD_FILL: return "fill";
    case HLX_CMD_PALETTE_BLIT: return "palette blit";
    default: return "?";
  }
}

// Runs when the board clock reaches a command's finish time; it looks for that sequence number
// from pendingHead, does nothing and signals nothing if it is gone, else carries the command out
// and frees its slot.
void Complete(uint64_t seq) {
  auto& core = TheCore();
  size_t i = core.pendingHead;
  while (i < core.pending.size() && core.pending[i].seq != seq) ++i;
  if (i == core.pending.size()) return;
  {
    const services::Job& job = core.pending[i].job;
    services::Execute(job);
    const HLX_RECT& r = job.cmd.sDstRect;
    if (board::trace::Enabled("svc"))
      board::trace::Log("svc", "transfer %llu done: %s to 0x%08x (%d,%d,%d,%d)", static_cast<unsigned long long>(seq),
                        TypeName(job.cmd.dwType), job.cmd.dwDstDevVAddr, r.lLeft, r.lTop, r.lRight, r.lBottom);
  }
  if (i == core.pendingHead) {
    // The usual case: the oldest finished. Its slot lets go of the memory it held and
    // keeps its room for the next command.
    services::Job& done = core.pending[i].job;
    done.src.keep.reset();
    done.dst.keep.reset();
    done.keepPalette.reset();
    // Once every slot is done the vector is emptied and the head reset; clear keeps the capacity,
    // which is how slots are reused instead of the queue growing.
    if (++core.pendingHead == core.pending.size()) {
      core.pending.clear();
      core.pendingHead = 0;
    }
  } else {
    // A command finishing other than first is erased outright, shifting the later slots down and
    // dropping the memory it held.
    core.pending.erase(core.pending.begin() + static_cast<std::ptrdiff_t>(i));
  }
  // Waiters wake only after the slot is updated, so a query they make no longer finds this command
  // pending.
  services::SignalEvents();
}

}  // namespace

extern "C" SVC_STATUS HLXCreateTransferContext(const SVC_DEVICE_DATA* psDevData, DWORD dwFlags,
                                               const HANDLE* phMemContext, HANDLE* phTransferContext) {
  SVC_STATUS s;
  if (Enter("HLXCreateTransferContext", &s)) return s;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection) return Leave("HLXCreateTransferContext", SVC_ERROR_BAD_HANDLE, "no device");
  // Only a 2D transfer context can be made.
  if (dwFlags != HLX_TRANSFER_CONTEXT_2D || !phMemContext || !phTransferContext)
    return Leave("HLXCreateTransferContext", SVC_ERROR_INVALID_PARAMS, "flags 0x%x", dwFlags);
  // The memory context must belong to the same connection; the transfer context records it, and
  // every command queued on it reaches only that context's blocks.
  uint32_t ctx = services::HandleId(HandleKind::MemContext, *phMemContext);
  auto it = TheCore().memContexts.find(ctx);
  if (it == TheCore().memContexts.end() || it->second.connection != connection)
    return Leave("HLXCreateTransferContext", SVC_ERROR_BAD_HANDLE, "context %p", *phMemContext);
  auto& core = TheCore();
  uint32_t id = core.nextId++;
  core.transferContexts[id] = {connection, ctx};
  *phTransferContext = services::MakeHandle(HandleKind::Transfer, id);
  return Leave("HLXCreateTransferContext", SVC_OK, "memory context %u -> %u", ctx, id);
}

extern "C" SVC_STATUS HLXDestroyTransferContext(HANDLE hTransferContext) {
  SVC_STATUS s;
  if (Enter("HLXDestroyTransferContext", &s)) return s;
  uint32_t id = services::HandleId(HandleKind::Transfer, hTransferContext);
  // Commands already queued run to the end: they hold the bytes they touch.
  if (!TheCore().transferContexts.erase(id))
    return Leave("HLXDestroyTransferContext", SVC_ERROR_BAD_HANDLE, "context %p", hTransferContext);
  return Leave("HLXDestroyTransferContext", SVC_OK, "context %u", id);
}

extern "C" SVC_STATUS HLXQueueTransfer(HANDLE hTransferContext, const HLX_TRANSFER_COMMAND* psCommand) {
  SVC_STATUS s;
  if (Enter("HLXQueueTransfer", &s)) return s;
  auto& core = TheCore();
  uint32_t id = services::HandleId(HandleKind::Transfer, hTransferContext);
  auto tc = core.transferContexts.find(id);
  if (tc == core.transferContexts.end())
    return Leave("HLXQueueTransfer", SVC_ERROR_BAD_HANDLE, "context %p", hTransferContext);
  if (!psCommand) return Leave("HLXQueueTransfer", SVC_ERROR_INVALID_PARAMS, "null command");
  // Counted before the checks, so refused commands count too.
  ++core.offeredCount;
  if (core.keepOffered) services::CopyCommand(&core.lastOffered, *psCommand);

  // Checked straight into its queue slot, which a refusal gives back.
  auto& slot = core.pending.emplace_back();
  std::string why;
  if (!services::CheckCommand(*psCommand, tc->second.memContext, &slot.job, &why)) {
    // A refused command takes no sequence number, so queued commands are numbered without gaps.
    core.pending.pop_back();
    return Leave("HLXQueueTransfer", SVC_ERROR_BAD_COMMAND, "%s refused: %s", TypeName(psCommand->dwType), why.c_str());
  }

  uint64_t seq = core.nextJob++;
  slot.seq = seq;
  // Each command finishes BlitTime after the later of now and the previous finish, so finishes
  // follow queue order: with 5 ms, one queued at 100 into an empty queue finishes at 105, the next
  // queued at 101 at 110.
  core.lastDone = std::max<uint64_t>(core.lastDone, board::Now()) + services::BlitTime();
  // The callback keeps only the sequence number, because the slot may move when earlier slots are
  // erased or the vector grows.
  board::At(core.lastDone, [seq] { Complete(seq); });
  const HLX_RECT& r = psCommand->sDstRect;
  return Leave("HLXQueueTransfer", SVC_OK, "transfer %llu: %s to 0x%08x (%d,%d,%d,%d), done at %llu ms",
               static_cast<unsigned long long>(seq), TypeName(psCommand->dwType), psCommand->dwDstDevVAddr, r.lLeft,
               r.lTop, r.lRight, r.lBottom, static_cast<unsigned long long>(core.lastDone));
}

// A sync object is pending while any queued command still uses it as source, palette or
// destination; this check comes first, so a block freed while still queued reports pending.
extern "C" SVC_STATUS HLX2DQueryBlitsComplete(const SVC_DEVICE_DATA* psDevData, DWORD dwSyncObject, DWORD dwFlags) {
  SVC_STATUS s;
  if (Enter("HLX2DQueryBlitsComplete", &s)) return s;
  if (!services::DeviceConnection(psDevData)) return Leave("HLX2DQueryBlitsComplete", SVC_ERROR_BAD_HANDLE, "no device");
  auto& core = TheCore();
  for (size_t i = core.pendingHead; i < core.pending.size(); ++i) {
    const services::Job& job = core.pending[i].job;
    // A source or palette sync only counts when the command has a source or a palette.
    bool src = job.cmd.dwSrcValid && job.cmd.dwSrcSyncObject == dwSyncObject;
    bool palette = job.palette && job.paletteSync == dwSyncObject;
    if (src || palette || job.cmd.dwDstSyncObject == dwSyncObject)
      return Leave("HLX2DQueryBlitsComplete", SVC_ERROR_PENDING, "sync %u", dwSyncObject);
  }
  // A sync object found on a block stays known while no block is added or removed.
  bool known = dwSyncObject == core.knownSync && core.knownSyncAt == core.blocksChanged;
  // The scan is skipped when the cached sync object still holds.
  for (auto it = core.blocks.begin(); !known && it != core.blocks.end(); ++it)
    known = it->second.info->dwSyncObject == dwSyncObject;
  if (known) {
    core.knownSync = dwSyncObject;
    core.knownSyncAt = core.blocksChanged;
  }
  // Sync 0 is refused even when a block carries it; a sync object on no block is invalid
  // parameters, not complete.
  if (!known || dwSyncObject == 0)
    return Leave("HLX2DQueryBlitsComplete", SVC_ERROR_INVALID_PARAMS, "sync %u is no block's", dwSyncObject);
  // dwFlags is only logged.
  return Leave("HLX2DQueryBlitsComplete", SVC_OK, "sync %u, flags %u", dwSyncObject, dwFlags);
}
