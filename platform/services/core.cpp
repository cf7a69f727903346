/*
 * Keeps the one Core record and the helpers every service call shares. These cover handle
 * encoding, fault entry and traced exit, connection checks, a device-address map of memory blocks
 * with first-fit placement, release of a connection's objects, and display, heap and timing
 * settings read from the board. Blocks sit in an ordered map keyed by device address, with a
 * second map from each block's SVC_MEM_INFO back to that address. Every add or remove bumps
 * blocksChanged, so the transfer checks reuse their last result only while the block set is
 * unchanged.
 */
#include "services/core.h"
#include "calls.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "board/clock.h"
#include "board/screen.h"
#include "board/settings.h"
#include "board/trace.h"

namespace services {

// Allocated once and never deleted, so the record stays usable during static destruction;
// StartSession resets its contents instead.
Core& TheCore() {
  static Core& core = *new Core;
  return core;
}

// A fresh core for every session: nothing survives from a previous program run.
void StartSession() { TheCore() = Core{}; }

// The kind goes in the top 4 bits and the id in the low 28. For example, kind 2 with id 5 gives
// 0x20000005; id bits above 28 are dropped.
HANDLE MakeHandle(HandleKind kind, uint32_t id) {
  return reinterpret_cast<HANDLE>(static_cast<uintptr_t>((static_cast<uint32_t>(kind) << 28) | (id & 0x0FFFFFFF)));
}

// A handle of another kind, or one over 32 bits, gives 0; callers then find no object under that
// id.
uint32_t HandleId(HandleKind kind, HANDLE handle) {
  auto value = reinterpret_cast<uintptr_t>(handle);
  if (value > 0xFFFFFFFFu || (value >> 28) != static_cast<uint32_t>(kind)) return 0;
  return static_cast<uint32_t>(value & 0x0FFFFFFF);
}

const char* StatusName(SVC_STATUS status) {
  switch (status) {
    case SVC_OK: return "SVC_OK";
    case SVC_ERROR_GENERIC: return "SVC_ERROR_GENERIC";
    case SVC_ERROR_INVALID_PARAMS: return "SVC_ERROR_INVALID_PARAMS";
    case SVC_ERROR_OUT_OF_MEMORY: return "SVC_ERROR_OUT_OF_MEMORY";
    case SVC_ERROR_BAD_HANDLE: return "SVC_ERROR_BAD_HANDLE";
    case SVC_ERROR_NOT_SUPPORTED: return "SVC_ERROR_NOT_SUPPORTED";
    case SVC_ERROR_BAD_COMMAND: return "SVC_ERROR_BAD_COMMAND";
    case SVC_ERROR_NOT_COMPLETE: return "SVC_ERROR_NOT_COMPLETE";
    case SVC_ERROR_PENDING: return "SVC_ERROR_PENDING";
    default: return "SVC_ERROR";
  }
}

// board::Enter reports whether a fault is injected for this call. Only then is a status written
// and traced.
bool Enter(Call call, SVC_STATUS* status) {
  uint32_t code;
  if (!board::Enter(Calls(), call.Index(), &code)) return false;
  *status = static_cast<SVC_STATUS>(code);  // never SVC_OK: the fault's code was checked when it was added
  board::trace::Log("svc", "%s: injected fault -> %d %s", call.Info().name, *status, StatusName(*status));
  return true;
}

// Arguments longer than the 512-byte buffer are cut off in the trace. The status is returned
// unchanged so a call can return through this.
SVC_STATUS LeaveTraced(const char* call, SVC_STATUS status, const char* format, ...) {
  char args[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(args, sizeof args, format, ap);
  va_end(ap);
  board::trace::Log("svc", "%s(%s) -> %d %s", call, args, status, StatusName(status));
  return status;
}

bool LiveConnection(const SVC_CONNECTION* connection) {
  return connection && TheCore().connections.count(connection->dwConnection) != 0;
}

// Returns the device's connection id, or 0 when the record is missing, has a nonzero index or no
// device, or its connection is closed.
uint32_t DeviceConnection(const SVC_DEVICE_DATA* devData) {
  if (!devData || devData->dwIndex != 0 || devData->dwDevice == 0) return 0;
  return TheCore().connections.count(devData->dwConnection) ? devData->dwConnection : 0;
}

// Relies on infos and blocks staying in step; AddBlock, RemoveBlock and ReleaseMemoryContext each
// update both.
Block* FindBlock(const SVC_MEM_INFO* info) {
  auto& core = TheCore();
  auto it = core.infos.find(info);
  if (it == core.infos.end()) return nullptr;
  return &core.blocks.at(it->second);
}

// Uses upper_bound, so the only candidate is the block just before the first one starting above
// the address. The 64-bit end avoids a wrap near the top of the space. For example, a block at
// 0x1000 of 0x100 bytes holds 0x10FF but not 0x1100.
Block* BlockAt(uint32_t devAddr) {
  auto& blocks = TheCore().blocks;
  auto it = blocks.upper_bound(devAddr);
  if (it == blocks.begin()) return nullptr;
  --it;
  Block& b = it->second;
  return static_cast<uint64_t>(devAddr) < static_cast<uint64_t>(b.devAddr) + b.size ? &b : nullptr;
}

Block* AddBlock(uint32_t memContext, uint32_t base, uint32_t span, uint32_t size, uint32_t alignment, Bytes bytes,
                uint32_t origin, uint32_t heapId) {
  auto& core = TheCore();
  // Size must be nonzero and alignment a power of two, or nothing is placed.
  if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return nullptr;
  // First fit among the blocks already in the range.
  uint64_t end = static_cast<uint64_t>(base) + span;
  uint64_t at = (static_cast<uint64_t>(base) + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
  // Walks blocks in address order, moving the candidate past each one it overlaps. For example,
  // base 0x1000, alignment 16 and a block 0x1000+0x28 give at = 0x1030.
  for (auto it = core.blocks.lower_bound(base); it != core.blocks.end() && it->first < end; ++it) {
    // The gap before this block is large enough, so later blocks cannot matter.
    if (at + size <= it->first) break;
    uint64_t after = static_cast<uint64_t>(it->first) + it->second.size;
    if (after > at) at = (after + alignment - 1) & ~static_cast<uint64_t>(alignment - 1);
  }
  if (at + size > end) return nullptr;

  Block block;
  block.info = std::make_unique<SVC_MEM_INFO>();
  block.bytes = std::move(bytes);
  block.memContext = memContext;
  block.devAddr = static_cast<uint32_t>(at);
  block.size = size;
  SVC_MEM_INFO* info = block.info.get();
  info->pvCpuVAddr = block.bytes.get();
  info->dwDevVAddr = block.devAddr;
  info->dwHeapId = heapId;
  info->dwAttributes = SVC_MEM_READ | SVC_MEM_WRITE;
  info->dwAlignment = alignment;
  info->dwSize = size;
  // Every mapping of the system buffer shares one sync object: a blit through any of
  // them is awaited through all.
  if (origin == SVC_MEM_ORIGIN_CLASS_MAP && core.screenSync == 0) core.screenSync = core.nextId++;
  // Every other block gets its own id from the counter shared with connections.
  info->dwSyncObject = origin == SVC_MEM_ORIGIN_CLASS_MAP ? core.screenSync : core.nextId++;
  info->dwOrigin = origin;
  info->dwFlags = 0;
  // The key stays valid after the Block moves into the map, because the SVC_MEM_INFO lives in its
  // own allocation.
  core.infos[info] = block.devAddr;
  ++core.blocksChanged;
  auto [it, inserted] = core.blocks.emplace(block.devAddr, std::move(block));
  return &it->second;
}

// An unknown address is ignored. The info key is erased before the block, while its pointer is
// still live.
void RemoveBlock(uint32_t devAddr) {
  auto& core = TheCore();
  auto it = core.blocks.find(devAddr);
  if (it == core.blocks.end()) return;
  ++core.blocksChanged;
  core.infos.erase(it->second.info.get());
  core.blocks.erase(it);
}

void ReleaseMemoryContext(uint32_t id) {
  auto& core = TheCore();
  for (auto it = core.blocks.begin(); it != core.blocks.end();) {
    if (it->second.memContext == id) {
      ++core.blocksChanged;
      core.infos.erase(it->second.info.get());
      it = core.blocks.erase(it);
    } else {
      ++it;
    }
  }
  core.memContexts.erase(id);
}

void ReleaseConnection(uint32_t connection) {
  auto& core = TheCore();
  auto drop = [connection](auto& table) {
    for (auto it = table.begin(); it != table.end();)
      it = it->second.connection == connection ? table.erase(it) : std::next(it);
  };
  drop(core.events);
  drop(core.displays);
  drop(core.transferContexts);
  // Ids are gathered first because ReleaseMemoryContext erases from memContexts, which would break
  // a loop over it.
  std::vector<uint32_t> contexts;
  for (auto& [id, ctx] : core.memContexts)
    if (ctx.connection == connection) contexts.push_back(id);
  for (uint32_t id : contexts) ReleaseMemoryContext(id);
  core.connections.erase(connection);
}

bool DisplayPresent() { return board::settings::GetInt("svc.displays") > 0; }

uint32_t DisplayId() { return 1; }

// The value "screen" follows the board's screen: RGB565 there, ARGB8888 otherwise. Any other value
// is read by strtoul base 0, so hex works and text that does not parse gives 0.
uint32_t DisplayFormat() {
  std::string set = board::settings::Get("svc.display.format");
  if (set != "screen") return static_cast<uint32_t>(std::strtoul(set.c_str(), nullptr, 0));
  return board::TheScreen().Format() == board::PixelFormat::RGB565 ? SVC_PIXEL_FORMAT_RGB565
                                                                    : SVC_PIXEL_FORMAT_ARGB8888;
}

std::string DisplayName() { return board::settings::Get("svc.display.name"); }

Bytes ScreenBytes() {
  // The board owns the frame buffer for the whole session.
  return Bytes(board::TheScreen().Bits(), [](uint8_t*) {});
}

uint32_t ScreenSize() { return static_cast<uint32_t>(board::TheScreen().SizeBytes()); }

// Parses a comma-separated list read in base 0, skipping empty items; "none" gives no heaps. For
// example, "1,,0x10" gives 1 and 16.
std::vector<uint32_t> HeapIds() {
  std::vector<uint32_t> ids;
  std::string list = board::settings::Get("svc.heaps");
  if (list == "none") return ids;
  std::stringstream in(list);
  for (std::string item; std::getline(in, item, ',');)
    if (!item.empty()) ids.push_back(static_cast<uint32_t>(std::strtoul(item.c_str(), nullptr, 0)));
  return ids;
}

namespace {

// The settings that every request reads, read again only once the settings changed.
struct RequestSettings {
  // Starts at ~0 so the first call always reads the settings.
  uint64_t generation = ~uint64_t{0};
  uint64_t blitTime = 0;
  uint32_t clockStart = 0;
};

const RequestSettings& Current() {
  static RequestSettings current;
  const uint64_t generation = board::settings::Generation();
  if (current.generation != generation) {
    current.blitTime = static_cast<uint64_t>(board::settings::GetInt("svc.blit.time"));
    current.clockStart =
        static_cast<uint32_t>(std::strtoul(board::settings::Get("svc.clock.start").c_str(), nullptr, 0));
    current.generation = generation;
  }
  return current;
}

}  // namespace

uint64_t BlitTime() { return Current().blitTime; }

uint32_t ClockStart() { return Current().clockStart; }

// Marks every open event signalled at once.
void SignalEvents() {
  for (auto& [handle, event] : TheCore().events) event.signalled = true;
}

}  // namespace services
