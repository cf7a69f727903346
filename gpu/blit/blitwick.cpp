// blitwick: one pass through the 2D blit library on the first display device. Paints
// the frame buffer white, copies the built-in car picture to (20, 20), waits for the
// copy and frees everything. Each failure prints one line; the test always returns 0.
#ifndef KZM_WINDOWLESS
#define KZM_WINDOWLESS
#endif
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "wince_unittests.h"
#include "car_picture.h"
#include "kzm2d.h"

// A picture built into the program.
typedef struct _ImageDescriptor {
  DWORD dwSize;
  const char* pszName;
  DWORD dwVersion;
  LONG lWidth;
  LONG lHeight;
  const void* pvPixels;
  DWORD dwPixelBytes;
  DWORD adwReserved[2];
} ImageDescriptor;

static const ImageDescriptor g_carImage = {
    36, "car", 1, 125, 84, g_adwCarPixels, sizeof(g_adwCarPixels), {0, 0},
};

// A picture loaded into device memory, released through its context.
typedef struct _BitmapInfo {
  BlitMemory* pMemory;
  LONG lStride;
  LONG lWidth;
  LONG lHeight;
  LONG lFormat;
  LONG lBitsPerPixel;
  BlitContext* pContext;
} BitmapInfo;

#define CAR_WIDTH 125
#define CAR_HEIGHT 84
#define CAR_STRIDE 512

LONG AllocAndLoadKZM2DBmp(BlitContext* pContext, BitmapInfo** ppBitmap) {
  *ppBitmap = NULL;
  BitmapInfo* pBitmap = (BitmapInfo*)calloc(1, sizeof(BitmapInfo));
  if (!pBitmap) return BLIT_ERR_OUT_OF_MEMORY;
  pBitmap->lStride = CAR_STRIDE;
  pBitmap->lWidth = CAR_WIDTH;
  pBitmap->lHeight = CAR_HEIGHT;
  pBitmap->lFormat = BLIT_FMT_ARGB8888;
  pBitmap->lBitsPerPixel = 32;
  pBitmap->pContext = pContext;

  LONG lResult = AllocBlitMemory(pContext, CAR_HEIGHT * CAR_STRIDE, 128, 0, &pBitmap->pMemory);
  if (lResult != BLIT_OK) {
    free(pBitmap);
    return lResult;
  }
  // Rows are packed in the picture and CAR_STRIDE apart in device memory.
  const BYTE* pbSrc = (const BYTE*)g_carImage.pvPixels;
  BYTE* pbDst = (BYTE*)pBitmap->pMemory->pvCpuAddress;
  for (int y = 0; y < CAR_HEIGHT; y++)
    memcpy(pbDst + y * CAR_STRIDE, pbSrc + y * CAR_WIDTH * 4, CAR_WIDTH * 4);
  *ppBitmap = pBitmap;
  return BLIT_OK;
}

int TestMain(int argc, char** argv) {
  BlitContext* pContext = NULL;
  BlitMemory* pFrameBuffer = NULL;
  BlitDeviceInfo* pDevices = NULL;
  BlitDescriptor* pDesc = NULL;
  BitmapInfo* pBitmap = NULL;
  BlitMemory* pUnfreed = NULL;
  LONG lMajor = 0, lMinor = 0;
  LONG lFormat = 0, lWidth = 0, lHeight = 0, lStride = 0, lReserved = 0;
  LONG lCount;
  (void)argc;
  (void)argv;

  GetBlitApiRevision(&lMajor, &lMinor);
  if (lMajor != KZM2D_API_MAJOR || lMinor != KZM2D_API_MINOR) printf("Warning - KZM2D API revision mismatch\n");

  lCount = KZM2DEnumerateDevices(NULL);
  if (lCount <= 0) {
    printf("Corvane device not found\n");
    goto cleanup;
  }
  pDevices = (BlitDeviceInfo*)malloc(lCount * sizeof(BlitDeviceInfo));
  if (!pDevices) {
    printf("malloc failed\n");
    goto cleanup;
  }
  if (KZM2DEnumerateDevices(pDevices) != BLIT_OK) {
    printf("KZM2DEnumerateDevices failed\n");
    goto cleanup;
  }
  if (KZM2DCreateDeviceContext(pDevices[0].dwDeviceId, &pContext, 0) != BLIT_OK) {
    printf("KZM2DCreateDeviceContext failed\n");
    goto cleanup;
  }
  if (KZM2DGetFrameBuffer(pContext, 0, &pFrameBuffer) != BLIT_OK) {
    printf("KZM2DGetFrameBuffer failed\n");
    goto cleanup;
  }
  if (KZM2DGetScreenMode(pContext, &lFormat, &lWidth, &lHeight, &lStride, &lReserved) != BLIT_OK) {
    printf("KZM2DGetScreenMode failed\n");
    goto cleanup;
  }

  // White, drawn by the processor before anything is queued.
  memset(pFrameBuffer->pvCpuAddress, 0xFF, pFrameBuffer->dwSize);

  pDesc = (BlitDescriptor*)calloc(1, sizeof(BlitDescriptor));
  if (!pDesc) {
    printf("malloc failed\n");
    goto cleanup;
  }
  if (AllocAndLoadKZM2DBmp(pContext, &pBitmap) != BLIT_OK || !pBitmap) {
    printf("AllocAndLoadKZM2DBmp failed\n");
    goto cleanup;
  }

  pDesc->dwRop = 0xCC;
  pDesc->dwFlags = 0;
  pDesc->pDstMem = pFrameBuffer;
  pDesc->lDstStride = lStride;
  pDesc->lDstX = 20;
  pDesc->lDstY = 20;
  pDesc->lDstWidth = pBitmap->lWidth;
  pDesc->lDstHeight = pBitmap->lHeight;
  pDesc->lDstFormat = lFormat;
  pDesc->lDstSurfWidth = lWidth;
  pDesc->lDstSurfHeight = lHeight;
  pDesc->pSrcMem = pBitmap->pMemory;
  pDesc->lSrcStride = pBitmap->lStride;
  pDesc->lSrcX = 0;
  pDesc->lSrcY = 0;
  pDesc->lSrcWidth = pDesc->lDstWidth;
  pDesc->lSrcHeight = pDesc->lDstHeight;
  pDesc->lSrcFormat = pBitmap->lFormat;
  pDesc->lSrcSurfWidth = pBitmap->lWidth;
  pDesc->lSrcSurfHeight = pBitmap->lHeight;

  if (KZM2DBlt(pContext, pDesc) != BLIT_OK) printf("KZM2DBlt failed\n");

cleanup:
  if (pFrameBuffer) WaitForBlits(pContext, pFrameBuffer, 1);
  if (pBitmap) {
    // Memory the library could not free (a blit still reading it, or a refusal) keeps its
    // record; its device memory goes with the context below, the record after it.
    if (FreeBlitMemory(pBitmap->pContext, pBitmap->pMemory) != BLIT_OK) pUnfreed = pBitmap->pMemory;
    free(pBitmap);
  }
  free(pDevices);
  free(pDesc);
  if (pContext) CloseBlitContext(pContext);
  if (pUnfreed) ServicesFreeUserMemory(pUnfreed);
  return 0;
}
