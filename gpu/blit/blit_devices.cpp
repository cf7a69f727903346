// The library's revision and the display-class devices it can open.
#include "blit_context.h"

LONG GetBlitApiRevision(LONG* plMajor, LONG* plMinor) {
  if (!plMajor || !plMinor) return BLIT_ERR_BAD_ARGUMENT;
  *plMajor = KZM2D_API_MAJOR;
  *plMinor = KZM2D_API_MINOR;
  return BLIT_OK;
}

// Uses a connection and device data of its own: no context is needed to list devices.
LONG KZM2DEnumerateDevices(BlitDeviceInfo* pDevices) {
  SVC_CONNECTION sConnection;
  SVC_DEVICE_DATA sDevData = {0, 0, 0};  // stays empty when the core lists no device of its own
  SVC_DEVICE_RECORD asDevices[SVC_MAX_DEVICES];
  SVC_DISPLAY_INFO sInfo;
  DWORD dwCount = 0;
  DWORD dwDevices = 0;
  DWORD* pdwIds = NULL;
  LONG lResult = BLIT_OK;

  if (ServicesConnect(&sConnection) != SVC_OK) return BLIT_ERR_DEVICE;

  if (ServicesEnumerateClassIds(&sConnection, SVC_DEVICE_CLASS_DISPLAY, &dwCount, NULL) != SVC_OK) {
    lResult = BLIT_ERR_DEVICE;
    goto done;
  }
  if (!pDevices) {
    lResult = (LONG)dwCount;
    goto done;
  }

  if (ServicesEnumerateDevices(&sConnection, &dwDevices, asDevices) != SVC_OK) {
    lResult = BLIT_ERR_DEVICE;
    goto done;
  }
  if (dwDevices > SVC_MAX_DEVICES) dwDevices = SVC_MAX_DEVICES;
  // The display is opened through the core's device data; a later core device wins.
  for (DWORD i = 0; i < dwDevices; i++) {
    if (asDevices[i].dwClass != SVC_DEVICE_CLASS_CORE) continue;
    if (ServicesAcquireDeviceData(&sConnection, asDevices[i].dwIndex, &sDevData, 0) != SVC_OK) {
      lResult = BLIT_ERR_SERVICES;
      goto done;
    }
  }

  pdwIds = (DWORD*)ServicesAllocZeroedUserMemory(dwCount * sizeof(DWORD));
  if (!pdwIds) {
    lResult = BLIT_ERR_OUT_OF_MEMORY;
    goto done;
  }
  if (ServicesEnumerateClassIds(&sConnection, SVC_DEVICE_CLASS_DISPLAY, &dwCount, pdwIds) != SVC_OK) {
    lResult = BLIT_ERR_DEVICE;
    goto done;
  }

  for (DWORD i = 0; i < dwCount; i++) {
    HANDLE hDisplay = KZMSRVOpenDCDevice(&sDevData, pdwIds[i]);
    if (!hDisplay) {
      lResult = BLIT_ERR_DEVICE;
      goto done;
    }
    if (KZMSRVGetDCInfo(hDisplay, &sInfo) != SVC_OK) {
      KZMSRVCloseDCDevice(&sConnection, hDisplay);  // nothing stays open on a failed read
      lResult = BLIT_ERR_FAILED;
      goto done;
    }
    ServicesCopyMemory(pDevices[i].szName, sInfo.szDisplayName, sizeof(pDevices[i].szName));
    pDevices[i].szName[sizeof(pDevices[i].szName) - 1] = 0;
    pDevices[i].dwDeviceId = pdwIds[i];
    if (KZMSRVCloseDCDevice(&sConnection, hDisplay) != SVC_OK) {
      lResult = BLIT_ERR_FAILED;
      goto done;
    }
  }

done:
  if (pdwIds) ServicesFreeUserMemory(pdwIds);
  ServicesDisconnect(&sConnection);
  return lResult;
}
