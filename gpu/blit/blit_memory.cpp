// Device memory that blits read and write, and waiting until the blits that touch a
// block have finished.
#include "blit_context.h"

// A wait gives up at the first wake-up that finds this many services clock units gone.
#define BLIT_WAIT_LIMIT 500000

LONG AllocBlitMemory(BlitContext* pContext, DWORD dwSize, DWORD dwAlignment, DWORD dwFlags, BlitMemory** ppMemory) {
  SVC_MEM_INFO* psMemInfo = NULL;
  (void)dwFlags;
  if (!pContext || !ppMemory) return BLIT_ERR_BAD_ARGUMENT;

  BlitMemory* pMemory = (BlitMemory*)ServicesAllocZeroedUserMemory(sizeof(BlitMemory));
  if (!pMemory) return BLIT_ERR_OUT_OF_MEMORY;
  if (ServicesAllocDeviceMemory(&pContext->sDevData, pContext->hGeneralHeap, SVC_MEM_READ | SVC_MEM_WRITE, dwSize,
                                dwAlignment, &psMemInfo) != SVC_OK) {
    ServicesFreeUserMemory(pMemory);
    return BLIT_ERR_SERVICES;
  }
  pMemory->pvCpuAddress = psMemInfo->pvCpuVAddr;
  pMemory->dwSize = psMemInfo->dwSize;
  pMemory->dwDevAddress = psMemInfo->dwDevVAddr;
  pMemory->dwFlags = psMemInfo->dwFlags;
  pMemory->psMemInfo = psMemInfo;
  pMemory->dwKind = BLIT_MEM_ALLOCATED;
  *ppMemory = pMemory;
  return BLIT_OK;
}

LONG FreeBlitMemory(BlitContext* pContext, BlitMemory* pMemory) {
  LONG lResult;
  SVC_STATUS eStatus;
  if (!pContext || !pMemory || !pMemory->psMemInfo) return BLIT_ERR_BAD_ARGUMENT;
  // The frame buffer belongs to the context.
  if (pMemory->dwKind == BLIT_MEM_FRAME_BUFFER) return BLIT_OK;

  // Nothing is released while a queued blit still reads or writes it.
  lResult = WaitForBlits(pContext, pMemory, 1);
  if (lResult != BLIT_OK) return lResult;

  switch (pMemory->dwKind) {
    case BLIT_MEM_ALLOCATED:
      eStatus = ServicesFreeDeviceMemory(&pContext->sDevData, pMemory->psMemInfo);
      if (eStatus != SVC_OK) return BLIT_ERR_SERVICES;
      break;
    case BLIT_MEM_WRAPPED:
      eStatus = KZMSRVUnwrapExtMemory(&pContext->sDevData, pMemory->psMemInfo);
      if (eStatus != SVC_OK) return BLIT_ERR_SERVICES;
      break;
    case BLIT_MEM_MAPPED:
      eStatus = KZMSRVUnmapDeviceMemory(&pContext->sDevData, pMemory->psMemInfo);
      if (eStatus != SVC_OK) return BLIT_ERR_UNMAP;
      break;
    default:
      return BLIT_ERR_BAD_ARGUMENT;
  }
  ServicesFreeUserMemory(pMemory);
  return BLIT_OK;
}

LONG WaitForBlits(BlitContext* pContext, BlitMemory* pMemory, DWORD dwWait) {
  if (!pContext || !pMemory || !pMemory->psMemInfo || pMemory->psMemInfo->dwSyncObject == 0)
    return BLIT_ERR_BAD_ARGUMENT;
  const DWORD dwSync = pMemory->psMemInfo->dwSyncObject;
  const DWORD dwStart = ServicesClock();

  for (;;) {
    SVC_STATUS eStatus = HLX2DQueryBlitsComplete(&pContext->sDevData, dwSync, 0);
    if (eStatus == SVC_OK) return BLIT_OK;
    if (eStatus == SVC_ERROR_NOT_COMPLETE) return BLIT_ERR_NOT_COMPLETE;
    if (eStatus != SVC_ERROR_PENDING) return BLIT_ERR_FAILED;
    if (!dwWait) return BLIT_ERR_NOT_COMPLETE;

    // Sleep until the core signals progress, rather than asking in a loop.
    if (KZMSRVEventObjectWait(&pContext->sConnection, pContext->sEvent.hOSEvent) != SVC_OK) return BLIT_ERR_FAILED;

    const DWORD dwNow = ServicesClock();
    const DWORD dwElapsed = dwStart > dwNow ? (0xFFFFFFFF - dwStart) + dwNow : dwNow - dwStart;
    if (dwElapsed > BLIT_WAIT_LIMIT) return BLIT_ERR_NOT_COMPLETE;
  }
}
