// A blit context: the services connection, the core's device data and memory context,
// the display with its system buffer mapped as the frame buffer, and the transfer
// context that 2D commands are queued to.
#include "blit_context.h"

// Undoes a creation that failed after the context was allocated, in reverse order of
// what took effect.
static void UndoCreation(BlitContext* pContext, BOOL bConnected, BOOL bMemContext) {
  if (pContext->hTransferContext) HLXDestroyTransferContext(pContext->hTransferContext);
  if (pContext->sFrameBuffer.psMemInfo)
    KZMSRVUnmapDeviceClassMemory(&pContext->sDevData, pContext->sFrameBuffer.psMemInfo);
  if (pContext->hDisplay) KZMSRVCloseDCDevice(&pContext->sConnection, pContext->hDisplay);
  if (pContext->sEvent.dwOpen) ServicesCloseEventObject(&pContext->sConnection, &pContext->sEvent);
  if (bMemContext) ServicesDestroyMemoryContext(&pContext->sDevData, pContext->hMemContext);
  if (bConnected) ServicesDisconnect(&pContext->sConnection);
  ServicesFreeUserMemory(pContext);
}

LONG KZM2DCreateDeviceContext(DWORD dwDisplayId, BlitContext** ppContext, DWORD dwFlags) {
  SVC_DEVICE_RECORD asDevices[SVC_MAX_DEVICES];
  SVC_HEAP_RECORD asHeaps[SVC_MAX_HEAPS];
  DWORD dwDevices = 0;
  DWORD dwHeaps = 0;
  BOOL bConnected = FALSE;
  BOOL bMemContext = FALSE;
  BOOL bGeneralHeap = FALSE;
  HANDLE hMemContext;
  LONG lResult;
  (void)dwFlags;
  if (!ppContext) return BLIT_ERR_BAD_ARGUMENT;

  BlitContext* pContext = (BlitContext*)ServicesAllocZeroedUserMemory(sizeof(BlitContext));
  if (!pContext) return BLIT_ERR_OUT_OF_MEMORY;

  if (ServicesConnect(&pContext->sConnection) != SVC_OK) {
    lResult = BLIT_ERR_FAILED;
    goto failed;
  }
  bConnected = TRUE;

  pContext->sEvent.dwKind = SVC_EVENT_KIND_TRANSFER;
  if (ServicesOpenEventObject(&pContext->sConnection, &pContext->sEvent) != SVC_OK) {
    lResult = BLIT_ERR_FAILED;
    goto failed;
  }

  if (ServicesEnumerateDevices(&pContext->sConnection, &dwDevices, asDevices) != SVC_OK) {
    lResult = BLIT_ERR_DEVICE;
    goto failed;
  }
  if (dwDevices > SVC_MAX_DEVICES) dwDevices = SVC_MAX_DEVICES;
  for (DWORD i = 0; i < dwDevices; i++) {
    if (asDevices[i].dwClass != SVC_DEVICE_CLASS_CORE) continue;
    if (ServicesAcquireDeviceData(&pContext->sConnection, asDevices[i].dwIndex, &pContext->sDevData, 0) != SVC_OK) {
      lResult = BLIT_ERR_SERVICES;
      goto failed;
    }
  }

  if (ServicesCreateMemoryContext(&pContext->sDevData, &pContext->hMemContext, &dwHeaps, asHeaps) != SVC_OK) {
    lResult = BLIT_ERR_SERVICES;
    goto failed;
  }
  bMemContext = TRUE;
  if (dwHeaps > SVC_MAX_HEAPS) dwHeaps = SVC_MAX_HEAPS;
  // Every block comes from the general heap; a later record for it wins.
  for (DWORD i = 0; i < dwHeaps; i++) {
    if ((asHeaps[i].dwHeapId & SVC_HEAP_ID_MASK) != SVC_GENERAL_HEAP_ID) continue;
    pContext->hGeneralHeap = asHeaps[i].hHeap;
    bGeneralHeap = TRUE;
  }
  if (!bGeneralHeap) {
    lResult = BLIT_ERR_FAILED;
    goto failed;
  }

  // A context without a display still has memory, blits and waits.
  lResult = OpenDisplayClassDevice(pContext, dwDisplayId);
  if (lResult != BLIT_OK && lResult != BLIT_ERR_NO_DISPLAY) goto failed;

  hMemContext = pContext->hMemContext;
  if (HLXCreateTransferContext(&pContext->sDevData, HLX_TRANSFER_CONTEXT_2D, &hMemContext,
                               &pContext->hTransferContext) != SVC_OK) {
    pContext->hTransferContext = 0;
    lResult = BLIT_ERR_FAILED;
    goto failed;
  }

  *ppContext = pContext;
  return BLIT_OK;

failed:
  UndoCreation(pContext, bConnected, bMemContext);
  return lResult;
}

LONG OpenDisplayClassDevice(BlitContext* pContext, DWORD dwDisplayId) {
  DWORD dwCount = 0;
  DWORD* pdwFormats = NULL;
  SVC_DISPLAY_DIMS* psDims = NULL;
  HANDLE hBuffer = 0;
  SVC_MEM_INFO* psMemInfo = NULL;
  LONG lResult = BLIT_ERR_FAILED;

  pContext->hDisplay = KZMSRVOpenDCDevice(&pContext->sDevData, dwDisplayId);
  if (!pContext->hDisplay) return BLIT_ERR_NO_DISPLAY;

  if (KZMSRVGetDCInfo(pContext->hDisplay, &pContext->sDisplayInfo) != SVC_OK) goto failed;

  // The display's format is the first it lists.
  if (KZMSRVEnumDCFormats(pContext->hDisplay, &dwCount, NULL) != SVC_OK) goto failed;
  if (dwCount == 0) goto failed;  // no format to take
  pdwFormats = (DWORD*)ServicesAllocUserMemory(dwCount * sizeof(DWORD));
  if (!pdwFormats) {
    lResult = BLIT_ERR_OUT_OF_MEMORY;
    goto failed;
  }
  if (KZMSRVEnumDCFormats(pContext->hDisplay, &dwCount, pdwFormats) != SVC_OK || dwCount == 0) goto failed;
  pContext->dwDisplayFormat = pdwFormats[0];

  // Its stride and size are the first dimensions of that format.
  if (KZMSRVEnumDCDims(pContext->hDisplay, &dwCount, pdwFormats, NULL) != SVC_OK) goto failed;
  if (dwCount == 0) goto failed;
  psDims = (SVC_DISPLAY_DIMS*)ServicesAllocUserMemory(dwCount * sizeof(SVC_DISPLAY_DIMS));
  if (!psDims) {
    lResult = BLIT_ERR_OUT_OF_MEMORY;
    goto failed;
  }
  if (KZMSRVEnumDCDims(pContext->hDisplay, &dwCount, pdwFormats, psDims) != SVC_OK || dwCount == 0) goto failed;
  pContext->dwDisplayStride = psDims[0].dwByteStride;
  pContext->dwDisplayWidth = psDims[0].dwWidth;
  pContext->dwDisplayHeight = psDims[0].dwHeight;

  if (KZMSRVGetDCSystemBuffer(pContext->hDisplay, &hBuffer) != SVC_OK) goto failed;
  if (KZMSRVMapDeviceClassMemory(&pContext->sDevData, pContext->hMemContext, hBuffer, &psMemInfo) != SVC_OK) {
    psMemInfo = NULL;
    goto failed;
  }

  pContext->sFrameBuffer.pvCpuAddress = psMemInfo->pvCpuVAddr;
  pContext->sFrameBuffer.dwSize = psMemInfo->dwSize;
  pContext->sFrameBuffer.dwDevAddress = psMemInfo->dwDevVAddr;
  pContext->sFrameBuffer.psMemInfo = psMemInfo;
  pContext->sFrameBuffer.dwFlags = psMemInfo->dwFlags;
  pContext->sFrameBuffer.dwKind = BLIT_MEM_FRAME_BUFFER;
  ServicesFreeUserMemory(pdwFormats);
  ServicesFreeUserMemory(psDims);
  return BLIT_OK;

failed:
  if (psMemInfo && KZMSRVUnmapDeviceClassMemory(&pContext->sDevData, psMemInfo) == SVC_OK)
    ServicesFillMemory(&pContext->sFrameBuffer, 0, sizeof(pContext->sFrameBuffer));
  if (KZMSRVCloseDCDevice(&pContext->sConnection, pContext->hDisplay) == SVC_OK) pContext->hDisplay = 0;
  if (pdwFormats) ServicesFreeUserMemory(pdwFormats);
  if (psDims) ServicesFreeUserMemory(psDims);
  return lResult;
}

LONG CloseBlitContext(BlitContext* pContext) {
  BOOL bFailed = FALSE;
  if (!pContext) return BLIT_OK;

  // Every step runs, whatever the ones before it returned.
  if (pContext->sFrameBuffer.psMemInfo &&
      KZMSRVUnmapDeviceClassMemory(&pContext->sDevData, pContext->sFrameBuffer.psMemInfo) != SVC_OK)
    bFailed = TRUE;
  if (HLXDestroyTransferContext(pContext->hTransferContext) != SVC_OK) bFailed = TRUE;
  if (pContext->hDisplay && KZMSRVCloseDCDevice(&pContext->sConnection, pContext->hDisplay) != SVC_OK) bFailed = TRUE;
  if (ServicesCloseEventObject(&pContext->sConnection, &pContext->sEvent) != SVC_OK) bFailed = TRUE;
  if (ServicesDestroyMemoryContext(&pContext->sDevData, pContext->hMemContext) != SVC_OK) bFailed = TRUE;
  if (ServicesDisconnect(&pContext->sConnection) != SVC_OK) bFailed = TRUE;
  ServicesFreeUserMemory(pContext);
  return bFailed ? BLIT_ERR_FAILED : BLIT_OK;
}

LONG KZM2DGetFrameBuffer(BlitContext* pContext, DWORD dwWhich, BlitMemory** ppFrameBuffer) {
  if (!pContext || !ppFrameBuffer || dwWhich != 0) return BLIT_ERR_BAD_ARGUMENT;
  if (!pContext->hDisplay) return BLIT_ERR_NO_DISPLAY;
  *ppFrameBuffer = &pContext->sFrameBuffer;
  return BLIT_OK;
}

LONG KZM2DGetScreenMode(BlitContext* pContext, LONG* plFormat, LONG* plWidth, LONG* plHeight, LONG* plStride,
                        LONG* plReserved) {
  if (!pContext || !plFormat || !plWidth || !plHeight || !plStride || !plReserved) return BLIT_ERR_BAD_ARGUMENT;
  if (!pContext->hDisplay) return BLIT_ERR_NO_DISPLAY;
  *plWidth = (LONG)pContext->dwDisplayWidth;
  *plHeight = (LONG)pContext->dwDisplayHeight;
  *plStride = (LONG)pContext->dwDisplayStride;
  *plReserved = 0;
  switch (pContext->dwDisplayFormat) {
    case SVC_PIXEL_FORMAT_RGB565: *plFormat = BLIT_FMT_RGB565; break;
    case SVC_PIXEL_FORMAT_RGB888: *plFormat = BLIT_FMT_RGB888; break;
    case SVC_PIXEL_FORMAT_ARGB1555: *plFormat = BLIT_FMT_ARGB1555; break;
    case SVC_PIXEL_FORMAT_ARGB4444: *plFormat = BLIT_FMT_ARGB4444; break;
    case SVC_PIXEL_FORMAT_ARGB8888: *plFormat = BLIT_FMT_ARGB8888; break;
    default: return BLIT_ERR_FAILED;
  }
  return BLIT_OK;
}
