// Connection to the core and the devices it offers.
#include <vshcore.h>

#include "services/core.h"
#include "calls.h"

using services::Enter;
using services::Leave;
using services::TheCore;

namespace {

// Device types written into device records and checked by ServicesAcquireDeviceData.
constexpr DWORD kCoreDeviceType = 0x10;     // the graphics core
constexpr DWORD kDisplayDeviceType = 0x20;  // the display controller

}  // namespace

// An injected fault returns before any argument is checked. Ids come from core.nextId, the counter
// that also numbers sync objects, so a connection id never repeats within a session. The process
// field is always 1.
extern "C" SVC_STATUS ServicesConnect(SVC_CONNECTION* psConnection) {
  SVC_STATUS s;
  if (Enter("ServicesConnect", &s)) return s;
  if (!psConnection) return Leave("ServicesConnect", SVC_ERROR_INVALID_PARAMS, "null");
  auto& core = TheCore();
  uint32_t id = core.nextId++;
  core.connections[id] = true;
  psConnection->dwProcess = 1;
  psConnection->dwConnection = id;
  return Leave("ServicesConnect", SVC_OK, "connection %u", id);
}

extern "C" SVC_STATUS ServicesDisconnect(SVC_CONNECTION* psConnection) {
  SVC_STATUS s;
  if (Enter("ServicesDisconnect", &s)) return s;
  // Closing a connection also releases its events, displays, transfer contexts and memory contexts
  // with their blocks; the record's id is then cleared.
  if (!services::LiveConnection(psConnection))
    return Leave("ServicesDisconnect", SVC_ERROR_BAD_HANDLE, "not connected");
  uint32_t id = psConnection->dwConnection;
  // What the connection still holds goes with it.
  services::ReleaseConnection(id);
  psConnection->dwConnection = 0;
  return Leave("ServicesDisconnect", SVC_OK, "connection %u", id);
}

// Uses two calls. With no id array it only reports the count. With an array it copies at most
// *pdwCount ids. For example, *pdwCount 0 with a display present returns 0 ids.
extern "C" SVC_STATUS ServicesEnumerateClassIds(const SVC_CONNECTION* psConnection, DWORD dwClass, DWORD* pdwCount,
                                                DWORD* pdwIds) {
  SVC_STATUS s;
  if (Enter("ServicesEnumerateClassIds", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("ServicesEnumerateClassIds", SVC_ERROR_BAD_HANDLE, "not connected");
  if (!pdwCount) return Leave("ServicesEnumerateClassIds", SVC_ERROR_INVALID_PARAMS, "null count");
  DWORD have = 0;
  // The display class has at most one id; any other class yields none.
  DWORD ids[1];
  if (dwClass == SVC_DEVICE_CLASS_DISPLAY && services::DisplayPresent()) ids[have++] = services::DisplayId();
  if (!pdwIds) {
    *pdwCount = have;
    return Leave("ServicesEnumerateClassIds", SVC_OK, "class %u, count -> %u", dwClass, have);
  }
  DWORD n = *pdwCount < have ? *pdwCount : have;
  for (DWORD i = 0; i < n; ++i) pdwIds[i] = ids[i];
  *pdwCount = n;
  return Leave("ServicesEnumerateClassIds", SVC_OK, "class %u, %u ids", dwClass, n);
}

// Writes without reading *pdwCount, so the caller's array must hold two records. The core is
// always record 0, and the display is added as record 1 only when svc.displays is above 0.
extern "C" SVC_STATUS ServicesEnumerateDevices(const SVC_CONNECTION* psConnection, DWORD* pdwCount,
                                               SVC_DEVICE_RECORD* psRecords) {
  SVC_STATUS s;
  if (Enter("ServicesEnumerateDevices", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("ServicesEnumerateDevices", SVC_ERROR_BAD_HANDLE, "not connected");
  if (!pdwCount || !psRecords) return Leave("ServicesEnumerateDevices", SVC_ERROR_INVALID_PARAMS, "null");
  DWORD n = 0;
  psRecords[n++] = {kCoreDeviceType, SVC_DEVICE_CLASS_CORE, 0};
  if (services::DisplayPresent()) psRecords[n++] = {kDisplayDeviceType, SVC_DEVICE_CLASS_DISPLAY, 1};
  *pdwCount = n;
  return Leave("ServicesEnumerateDevices", SVC_OK, "%u devices", n);
}

// Only index 0 with type 0 or the core type is accepted. The connection id stored here lets
// DeviceConnection later tell whether that connection is still open.
extern "C" SVC_STATUS ServicesAcquireDeviceData(const SVC_CONNECTION* psConnection, DWORD dwIndex,
                                                SVC_DEVICE_DATA* psDevData, DWORD dwDeviceType) {
  SVC_STATUS s;
  if (Enter("ServicesAcquireDeviceData", &s)) return s;
  if (!services::LiveConnection(psConnection))
    return Leave("ServicesAcquireDeviceData", SVC_ERROR_BAD_HANDLE, "not connected");
  if (!psDevData) return Leave("ServicesAcquireDeviceData", SVC_ERROR_INVALID_PARAMS, "null");
  // Only the core itself has device data; the display is reached through the display class.
  if (dwIndex != 0 || (dwDeviceType != 0 && dwDeviceType != kCoreDeviceType))
    return Leave("ServicesAcquireDeviceData", SVC_ERROR_INVALID_PARAMS, "index %u, type %u", dwIndex, dwDeviceType);
  psDevData->dwDevice = kCoreDeviceType;
  psDevData->dwIndex = 0;
  psDevData->dwConnection = psConnection->dwConnection;
  return Leave("ServicesAcquireDeviceData", SVC_OK, "index %u", dwIndex);
}
