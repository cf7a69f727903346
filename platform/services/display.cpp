// The display class: the one display the board shows, its format and dimensions, and
// its system buffer (the board's frame buffer) mapped for the core.
#include <vshcore.h>

#include <cstring>

#include "board/screen.h"
#include "services/core.h"
#include "calls.h"

using services::Enter;
using services::HandleKind;
using services::Leave;
using services::TheCore;

namespace {

// Mappings of display memory take device addresses from this range.
constexpr uint32_t kClassMapBase = 0xC0000000;
// Base plus span, 0xF0000000, bounds the device addresses a class mapping may take.
constexpr uint32_t kClassMapSpan = 0x30000000;

// Finds a display record by the id carried in the handle, or null; no connection is checked, and
// the pointer holds only until that entry is erased.
const services::Display* OpenDisplay(HANDLE hDisplay) {
  auto& displays = TheCore().displays;
  auto it = displays.find(services::HandleId(HandleKind::Display, hDisplay));
  return it == displays.end() ? nullptr : &it->second;
}

}  // namespace

// A display must be present and dwDisplayId must equal DisplayId(); each open makes a new record,
// so two opens give two handles to be closed separately.
extern "C" HANDLE KZMSRVOpenDCDevice(const SVC_DEVICE_DATA* psDevData, DWORD dwDisplayId) {
  SVC_STATUS s;
  if (Enter("KZMSRVOpenDCDevice", &s)) return nullptr;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection || !services::DisplayPresent() || dwDisplayId != services::DisplayId()) {
    Leave("KZMSRVOpenDCDevice", SVC_ERROR_INVALID_PARAMS, "display %u", dwDisplayId);
    return nullptr;
  }
  auto& core = TheCore();
  // nextId also numbers event objects: with it at 7 this handle gets 7 and the next display or
  // event gets 8.
  uint32_t id = core.nextId++;
  // The connection is kept for Close's ownership check, and the display id for GetDCSystemBuffer.
  core.displays[id] = {connection, dwDisplayId};
  Leave("KZMSRVOpenDCDevice", SVC_OK, "display %u -> handle %u", dwDisplayId, id);
  return services::MakeHandle(HandleKind::Display, id);
}

extern "C" SVC_STATUS KZMSRVCloseDCDevice(const SVC_CONNECTION* psConnection, HANDLE hDisplay) {
  SVC_STATUS s;
  if (Enter("KZMSRVCloseDCDevice", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("KZMSRVCloseDCDevice", SVC_ERROR_BAD_HANDLE, "not connected");
  uint32_t id = services::HandleId(HandleKind::Display, hDisplay);
  auto& displays = TheCore().displays;
  auto it = displays.find(id);
  // A handle opened by another connection is refused just like an unknown one.
  if (it == displays.end() || it->second.connection != psConnection->dwConnection)
    return Leave("KZMSRVCloseDCDevice", SVC_ERROR_BAD_HANDLE, "handle %p", hDisplay);
  displays.erase(it);
  return Leave("KZMSRVCloseDCDevice", SVC_OK, "handle %u", id);
}

extern "C" SVC_STATUS KZMSRVGetDCInfo(HANDLE hDisplay, SVC_DISPLAY_INFO* psInfo) {
  SVC_STATUS s;
  if (Enter("KZMSRVGetDCInfo", &s)) return s;
  if (!OpenDisplay(hDisplay)) return Leave("KZMSRVGetDCInfo", SVC_ERROR_BAD_HANDLE, "handle %p", hDisplay);
  if (!psInfo) return Leave("KZMSRVGetDCInfo", SVC_ERROR_INVALID_PARAMS, "null");
  // Zeroing first leaves unset fields at 0 and the name's unused bytes at 0, so a shorter name
  // ends in a terminator.
  std::memset(psInfo, 0, sizeof *psInfo);
  psInfo->dwMaxSwapChains = 1;
  psInfo->dwMaxSwapChainBuffers = 1;
  psInfo->dwMinSwapInterval = 0;
  psInfo->dwMaxSwapInterval = 1;
  // The name fills the field; a name of 20 characters or more has no terminator here.
  std::string name = services::DisplayName();
  // A 25-character name copies only its first 20 bytes; an 8-character one fills bytes 0 to 7.
  std::memcpy(psInfo->szDisplayName, name.data(), name.size() < 20 ? name.size() : 20);
  return Leave("KZMSRVGetDCInfo", SVC_OK, "\"%s\"", name.c_str());
}

extern "C" SVC_STATUS KZMSRVEnumDCFormats(HANDLE hDisplay, DWORD* pdwCount, DWORD* pdwFormats) {
  SVC_STATUS s;
  if (Enter("KZMSRVEnumDCFormats", &s)) return s;
  if (!OpenDisplay(hDisplay)) return Leave("KZMSRVEnumDCFormats", SVC_ERROR_BAD_HANDLE, "handle %p", hDisplay);
  // The count works both ways: with null formats it is only an answer; otherwise it gives the
  // array's room and returns the number written.
  if (!pdwCount) return Leave("KZMSRVEnumDCFormats", SVC_ERROR_INVALID_PARAMS, "null count");
  // The frame buffer has one format: the board's screen format.
  if (!pdwFormats) {
    *pdwCount = 1;
    return Leave("KZMSRVEnumDCFormats", SVC_OK, "count -> 1");
  }
  // Room 0 writes nothing and leaves the count at 0, still returning SVC_OK.
  if (*pdwCount >= 1) {
    pdwFormats[0] = services::DisplayFormat();
    *pdwCount = 1;
  }
  return Leave("KZMSRVEnumDCFormats", SVC_OK, "%u formats, first %u", *pdwCount, services::DisplayFormat());
}

extern "C" SVC_STATUS KZMSRVEnumDCDims(HANDLE hDisplay, DWORD* pdwCount, const DWORD* pdwFormat,
                                       SVC_DISPLAY_DIMS* psDims) {
  SVC_STATUS s;
  if (Enter("KZMSRVEnumDCDims", &s)) return s;
  if (!OpenDisplay(hDisplay)) return Leave("KZMSRVEnumDCDims", SVC_ERROR_BAD_HANDLE, "handle %p", hDisplay);
  if (!pdwCount || !pdwFormat) return Leave("KZMSRVEnumDCDims", SVC_ERROR_INVALID_PARAMS, "null");
  // Another format is refused before the count query below, so even asking for the count needs the
  // display's format.
  if (*pdwFormat != services::DisplayFormat())
    return Leave("KZMSRVEnumDCDims", SVC_ERROR_INVALID_PARAMS, "format %u is not the display's", *pdwFormat);
  if (!psDims) {
    *pdwCount = 1;
    return Leave("KZMSRVEnumDCDims", SVC_OK, "format %u, count -> 1", *pdwFormat);
  }
  const board::Screen& screen = board::TheScreen();
  if (*pdwCount >= 1) {
    // Stride, width and height, in that order, come from the board screen's int values.
    psDims[0] = {static_cast<DWORD>(screen.Stride()), static_cast<DWORD>(screen.Width()),
                 static_cast<DWORD>(screen.Height())};
    *pdwCount = 1;
  }
  return Leave("KZMSRVEnumDCDims", SVC_OK, "format %u: stride %d, %dx%d", *pdwFormat, screen.Stride(), screen.Width(),
               screen.Height());
}

extern "C" SVC_STATUS KZMSRVGetDCSystemBuffer(HANDLE hDisplay, HANDLE* phBuffer) {
  SVC_STATUS s;
  if (Enter("KZMSRVGetDCSystemBuffer", &s)) return s;
  const services::Display* display = OpenDisplay(hDisplay);
  if (!display) return Leave("KZMSRVGetDCSystemBuffer", SVC_ERROR_BAD_HANDLE, "handle %p", hDisplay);
  if (!phBuffer) return Leave("KZMSRVGetDCSystemBuffer", SVC_ERROR_INVALID_PARAMS, "null");
  *phBuffer = services::MakeHandle(HandleKind::Buffer, display->id);
  return Leave("KZMSRVGetDCSystemBuffer", SVC_OK, "display %u", display->id);
}

// The memory context must exist and belong to the device's connection, and hBuffer must carry the
// display id; each success adds a new block, so two maps need two unmaps.
extern "C" SVC_STATUS KZMSRVMapDeviceClassMemory(const SVC_DEVICE_DATA* psDevData, HANDLE hMemContext,
                                                 HANDLE hBuffer, SVC_MEM_INFO** ppsMemInfo) {
  SVC_STATUS s;
  if (Enter("KZMSRVMapDeviceClassMemory", &s)) return s;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection) return Leave("KZMSRVMapDeviceClassMemory", SVC_ERROR_BAD_HANDLE, "no device");
  uint32_t ctx = services::HandleId(HandleKind::MemContext, hMemContext);
  auto it = TheCore().memContexts.find(ctx);
  if (it == TheCore().memContexts.end() || it->second.connection != connection)
    return Leave("KZMSRVMapDeviceClassMemory", SVC_ERROR_BAD_HANDLE, "context %p", hMemContext);
  if (!services::DisplayPresent() || services::HandleId(HandleKind::Buffer, hBuffer) != services::DisplayId())
    return Leave("KZMSRVMapDeviceClassMemory", SVC_ERROR_BAD_HANDLE, "buffer %p", hBuffer);
  if (!ppsMemInfo) return Leave("KZMSRVMapDeviceClassMemory", SVC_ERROR_INVALID_PARAMS, "null");
  // A null block means the class-map range has no room left; the origin marked here is the one
  // Unmap insists on.
  services::Block* block = services::AddBlock(ctx, kClassMapBase, kClassMapSpan, services::ScreenSize(), 4096,
                                              services::ScreenBytes(), SVC_MEM_ORIGIN_CLASS_MAP, 0);
  if (!block) return Leave("KZMSRVMapDeviceClassMemory", SVC_ERROR_OUT_OF_MEMORY, "no device addresses left");
  *ppsMemInfo = block->info.get();
  return Leave("KZMSRVMapDeviceClassMemory", SVC_OK, "system buffer -> 0x%08x, %u bytes, sync %u", block->devAddr,
               block->size, block->info->dwSyncObject);
}

extern "C" SVC_STATUS KZMSRVUnmapDeviceClassMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo) {
  SVC_STATUS s;
  if (Enter("KZMSRVUnmapDeviceClassMemory", &s)) return s;
  uint32_t connection = services::DeviceConnection(psDevData);
  if (!connection) return Leave("KZMSRVUnmapDeviceClassMemory", SVC_ERROR_BAD_HANDLE, "no device");
  services::Block* block = services::FindBlock(psMemInfo);
  // Only class-map blocks whose context belongs to the device's connection are removed; wrapped or
  // device-mapped blocks are refused.
  if (!block || block->info->dwOrigin != SVC_MEM_ORIGIN_CLASS_MAP ||
      TheCore().memContexts.at(block->memContext).connection != connection)
    return Leave("KZMSRVUnmapDeviceClassMemory", SVC_ERROR_INVALID_PARAMS, "memory %p",
                 static_cast<const void*>(psMemInfo));
  // Read first, since RemoveBlock takes the block away and the log still needs the address.
  uint32_t addr = block->devAddr;
  services::RemoveBlock(addr);
  return Leave("KZMSRVUnmapDeviceClassMemory", SVC_OK, "0x%08x", addr);
}
