// Turns one blit descriptor into one command for the core's transfer queue: validate
// formats, classify the ROP, clip, fill in source and destination, rotate, queue.
#include "blit_context.h"

// v rounded down to a multiple of 16, and the distance from v up to the next one.
static inline LONG Align16Down(LONG v) { return v & ~15; }
static inline LONG PadTo16(LONG v) { return (16 - (v & 15)) & 15; }

LONG KZM2DBlt(BlitContext* pContext, BlitDescriptor* pDesc) { return QueueClippedBlit(pContext, pDesc, 0, NULL); }

LONG QueueClippedBlit(BlitContext* pContext, BlitDescriptor* pDesc, DWORD dwClipCount, const BlitClipRect* pClip) {
  HLX_TRANSFER_COMMAND sCmd;

  if (!pContext || !pDesc || dwClipCount > 1) return BLIT_ERR_BAD_ARGUMENT;
  if (pDesc->dwFlags & BLIT_FLAG_10) return BLIT_ERR_FLAG_10;

  ServicesFillMemory(&sCmd, 0, sizeof(sCmd));
  sCmd.dwType = HLX_CMD_BLIT;

  const DWORD dwFlags = pDesc->dwFlags;
  const LONG lDstFormat = pDesc->lDstFormat;
  if (lDstFormat < 0 || lDstFormat >= BLIT_FMT_COUNT || !DST_FORMAT_ALLOWED[lDstFormat]) return BLIT_ERR_BAD_ARGUMENT;

  // Rectangles as edges; the unclipped right and bottom are the surfaces' default sizes.
  LONG lDstL = pDesc->lDstX, lDstT = pDesc->lDstY;
  LONG lDstR = pDesc->lDstX + pDesc->lDstWidth, lDstB = pDesc->lDstY + pDesc->lDstHeight;
  LONG lSrcL = pDesc->lSrcX, lSrcT = pDesc->lSrcY;
  LONG lSrcR = pDesc->lSrcX + pDesc->lSrcWidth, lSrcB = pDesc->lSrcY + pDesc->lSrcHeight;
  const LONG lDstDefaultW = lDstR, lDstDefaultH = lDstB;
  const LONG lSrcDefaultW = lSrcR, lSrcDefaultH = lSrcB;

  // ROP class. Without a pattern surface, a ROP that reads a pattern becomes a solid fill.
  const DWORD dwRop3 = pDesc->dwRop & 0xFF;
  BYTE byClass = ROP_CLASS_TABLE[dwRop3];
  if ((byClass & BLIT_ROP_PATTERN) && !(dwFlags & BLIT_FLAG_PATTERN_SURFACE))
    byClass = (BYTE)((byClass & ~BLIT_ROP_PATTERN) | BLIT_ROP_FILL);
  if (!pDesc->pMask && byClass == (BLIT_ROP_FILL | BLIT_ROP_CONSTANT | BLIT_ROP_COPY))
    pDesc->dwFillColour = dwRop3 == 0x00 ? 0x00000000 : 0xFFFFFFFF;
  if (byClass & BLIT_ROP_HW) {
    if (byClass & BLIT_ROP_FILL)
      sCmd.dwKeyColour = dwRop3;
    else
      sCmd.byRop3 = (BYTE)dwRop3;
  }
  if (!(byClass & (BLIT_ROP_HW | BLIT_ROP_COPY)) || (byClass & BLIT_ROP_UNSUPPORTED) || pDesc->pMask)
    return BLIT_ERR_NOT_SUPPORTED;

  // Clipping trims the source on the sides that the rotation maps to the trimmed ones.
  if (dwClipCount == 1 && pClip) {
    LONG lL = lDstL > pClip->lLeft ? lDstL : pClip->lLeft;
    LONG lR = lDstR < pClip->lRight ? lDstR : pClip->lRight;
    LONG lT = lDstT > pClip->lTop ? lDstT : pClip->lTop;
    LONG lB = lDstB < pClip->lBottom ? lDstB : pClip->lBottom;
    if (lL >= lR || lT >= lB) return BLIT_OK;  // nothing left to draw
    const LONG dL = lL - lDstL, dT = lT - lDstT, dR = lDstR - lR, dB = lDstB - lB;
    lDstL = lL;
    lDstT = lT;
    lDstR = lR;
    lDstB = lB;
    if (dwFlags & BLIT_FLAG_ROTATE_90) {
      lSrcL += dT; lSrcT += dR; lSrcR -= dB; lSrcB -= dL;
    } else if (dwFlags & BLIT_FLAG_ROTATE_270) {
      lSrcL += dB; lSrcT += dL; lSrcR -= dT; lSrcB -= dR;
    } else if (dwFlags & BLIT_FLAG_ROTATE_180) {
      lSrcL += dR; lSrcT += dB; lSrcR -= dL; lSrcB -= dT;
    } else {
      lSrcL += dL; lSrcT += dT; lSrcR -= dR; lSrcB -= dB;
    }
  }

  BlitMemory* pDst = pDesc->pDstMem;
  if (!pDst || !pDst->psMemInfo) return BLIT_ERR_BAD_ARGUMENT;

  BOOL bAlphaAndKey = FALSE;
  if (byClass & (BLIT_ROP_SOURCE | BLIT_ROP_PATTERN)) {
    // The operation reads a surface.
    BlitMemory* pSrc = pDesc->pSrcMem;
    const LONG lSrcFormat = pDesc->lSrcFormat;
    if (!pSrc || !pSrc->psMemInfo) return BLIT_ERR_BAD_ARGUMENT;
    if (lSrcFormat < 0 || lSrcFormat >= BLIT_FMT_COUNT || !SRC_FORMAT_ALLOWED[lSrcFormat]) return BLIT_ERR_BAD_ARGUMENT;
    if (!SRC_ROP_FORMAT_ALLOWED[lSrcFormat]) return BLIT_ERR_NOT_SUPPORTED;
    sCmd.dwSrcValid = 1;
    sCmd.dwSrcFormat = MapToTransferFormat(lSrcFormat);
    sCmd.dwSrcStride = (DWORD)pDesc->lSrcStride;
    sCmd.dwSrcAccess = HLX_SURFACE_ACCESS;
    sCmd.dwSrcSyncObject = pSrc->psMemInfo->dwSyncObject;
    if (pDesc->dwSrcOffset >= pSrc->dwSize) return BLIT_ERR_BAD_ARGUMENT;
    sCmd.dwSrcDevVAddr = pSrc->dwDevAddress + pDesc->dwSrcOffset;
    sCmd.dwSrcWidth = (DWORD)(pDesc->lSrcSurfWidth ? pDesc->lSrcSurfWidth : lSrcDefaultW);
    sCmd.dwSrcHeight = (DWORD)(pDesc->lSrcSurfHeight ? pDesc->lSrcSurfHeight : lSrcDefaultH);
    sCmd.dwSrcRectValid = 1;
    sCmd.sSrcRect.lLeft = lSrcL;
    sCmd.sSrcRect.lTop = lSrcT;
    sCmd.sSrcRect.lRight = lSrcR;
    sCmd.sSrcRect.lBottom = lSrcB;

    if (PALETTE_ENTRIES[lSrcFormat]) {
      // A palettised source: a plain copy through the palette, nothing else.
      if (!pDesc->pPalMem || dwFlags || pDesc->dwRop != 0xCC) return BLIT_ERR_BAD_ARGUMENT;
      sCmd.dwType = HLX_CMD_PALETTE_BLIT;
      sCmd.dwColour = SVC_PIXEL_FORMAT_ARGB8888;
      sCmd.dwKeyColour = PALETTE_BPP[lSrcFormat];
      sCmd.dwKeyMask = pDesc->pPalMem->dwDevAddress + pDesc->dwPalOffset;
    } else {
      if (byClass & BLIT_ROP_PATTERN) sCmd.dwPatternFromSource = 1;
      bAlphaAndKey = TRUE;
    }
  } else if (byClass & BLIT_ROP_FILL) {
    sCmd.dwType = HLX_CMD_FILL;
    sCmd.dwColour = pDesc->dwFillColour;
    sCmd.dwSrcValid = 0;
  } else {
    if (byClass != (BLIT_ROP_HW | BLIT_ROP_DEST)) return BLIT_ERR_NOT_SUPPORTED;
    if (pDesc->dwRop == 0x55) {
      // Destination inversion: a fill of 0 whose ROP inverts what is there.
      sCmd.dwType = HLX_CMD_FILL;
      sCmd.dwColour = 0;
      sCmd.dwKeyColour = 0xF5;
      sCmd.dwSrcValid = 0;
    } else {
      bAlphaAndKey = TRUE;
    }
  }

  if (bAlphaAndKey) {
    if ((dwFlags & BLIT_FLAG_GLOBAL_ALPHA) && (dwFlags & BLIT_FLAG_PERPIXEL_ALPHA)) {
      sCmd.dwAlphaMode = HLX_ALPHA_GLOBAL_PERPIXEL;
      sCmd.byGlobalAlpha = pDesc->byGlobalAlpha;
    } else if (dwFlags & BLIT_FLAG_GLOBAL_ALPHA) {
      sCmd.dwAlphaMode = HLX_ALPHA_GLOBAL;
      sCmd.byGlobalAlpha = pDesc->byGlobalAlpha;
    } else if (dwFlags & BLIT_FLAG_PERPIXEL_ALPHA) {
      if (pDesc->byAlphaMode == HLX_ALPHA_PERPIXEL || pDesc->byAlphaMode == HLX_ALPHA_PERPIXEL_PREMULT)
        sCmd.dwAlphaMode = pDesc->byAlphaMode;
    }
    if (dwFlags & BLIT_FLAG_COLOR_KEY) {
      if ((byClass & BLIT_ROP_SOURCE) && !(dwFlags & BLIT_FLAG_KEY_ON_DEST)) {
        sCmd.dwKeyMode = HLX_KEY_SOURCE;
        sCmd.dwKeyMask = COLOR_KEY_MASK[pDesc->lSrcFormat];
      } else {
        sCmd.dwKeyMode = HLX_KEY_DEST;
        sCmd.dwKeyMask = COLOR_KEY_MASK[lDstFormat];
      }
      sCmd.dwKeyColour = pDesc->dwColourKey;
    }
  }

  // Destination.
  sCmd.dwDstValid = 1;
  sCmd.dwDstFormat = MapToTransferFormat(lDstFormat);
  sCmd.dwDstAccess = HLX_SURFACE_ACCESS;
  sCmd.dwDstStride = (DWORD)pDesc->lDstStride;
  sCmd.dwDstSyncObject = pDst->psMemInfo->dwSyncObject;
  if (pDesc->dwDstOffset >= pDst->dwSize) return BLIT_ERR_BAD_ARGUMENT;
  sCmd.dwDstDevVAddr = pDst->dwDevAddress + pDesc->dwDstOffset;
  sCmd.dwDstWidth = (DWORD)(pDesc->lDstSurfWidth ? pDesc->lDstSurfWidth : lDstDefaultW);
  sCmd.dwDstHeight = (DWORD)(pDesc->lDstSurfHeight ? pDesc->lDstSurfHeight : lDstDefaultH);
  sCmd.dwDstRectCount = 1;
  sCmd.sDstRect.lLeft = lDstL;
  sCmd.sDstRect.lTop = lDstT;
  sCmd.sDstRect.lRight = lDstR;
  sCmd.sDstRect.lBottom = lDstB;

  // Rotation: the core writes rotated output from an address aligned down to 16 pixels
  // and takes the rectangle in the rotated frame against that alignment.
  if (sCmd.dwType == HLX_CMD_BLIT && (dwFlags & (BLIT_FLAG_ROTATE_90 | BLIT_FLAG_ROTATE_180 | BLIT_FLAG_ROTATE_270))) {
    const DWORD dwBpp = BYTES_PER_PIXEL[lDstFormat];
    const DWORD dwStride = sCmd.dwDstStride;
    const DWORD dwAddress = sCmd.dwDstDevVAddr;
    const DWORD dwSurfW = sCmd.dwDstWidth, dwSurfH = sCmd.dwDstHeight;
    if (dwFlags & BLIT_FLAG_ROTATE_90) {
      sCmd.dwRotation = HLX_ROTATE_90;
      sCmd.dwDstDevVAddr = dwAddress + (DWORD)Align16Down(lDstL) * dwBpp;
      sCmd.sDstRect.lLeft = lDstT;
      sCmd.sDstRect.lTop = PadTo16(lDstR);
      sCmd.sDstRect.lRight = lDstB;
      sCmd.sDstRect.lBottom = (lDstR - lDstL) + PadTo16(lDstR);
      sCmd.dwDstWidth = dwSurfH;
      sCmd.dwDstHeight = dwSurfW;
    } else if (dwFlags & BLIT_FLAG_ROTATE_270) {
      sCmd.dwRotation = HLX_ROTATE_270;
      sCmd.dwDstDevVAddr = dwAddress + (DWORD)Align16Down(lDstT) * dwStride;
      sCmd.sDstRect.lLeft = PadTo16(lDstB);
      sCmd.sDstRect.lTop = lDstL;
      sCmd.sDstRect.lRight = (lDstB - lDstT) + PadTo16(lDstB);
      sCmd.sDstRect.lBottom = lDstR;
      sCmd.dwDstWidth = dwSurfH;
      sCmd.dwDstHeight = dwSurfW;
    } else {
      sCmd.dwRotation = HLX_ROTATE_180;
      sCmd.dwDstDevVAddr = dwAddress + (DWORD)Align16Down(lDstL) * dwBpp + (DWORD)Align16Down(lDstT) * dwStride;
      sCmd.sDstRect.lLeft = PadTo16(lDstR);
      sCmd.sDstRect.lTop = PadTo16(lDstB);
      sCmd.sDstRect.lRight = (lDstR - lDstL) + PadTo16(lDstR);
      sCmd.sDstRect.lBottom = (lDstB - lDstT) + PadTo16(lDstB);
    }
  }

  return HLXQueueTransfer(pContext->hTransferContext, &sCmd) == SVC_OK ? BLIT_OK : BLIT_ERR_FAILED;
}
