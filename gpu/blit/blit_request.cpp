// Turns one blit descriptor into one command for the core's transfer queue: validate
// formats, classify the ROP, clip, fill in source and destination, rotate, queue.
#include "blit_context.h"

// A rectangle as edges. Sums of 32-bit coordinates are taken 64 bits wide, so that a
// rectangle at the end of the coordinate range is refused rather than wrapped.
typedef struct _Edges {
  LONGLONG l, t, r, b;
} Edges;

// v rounded down to a multiple of 16, and the distance from v up to the next one.
static inline LONGLONG Align16Down(LONGLONG v) { return v & ~(LONGLONG)15; }
static inline LONGLONG PadTo16(LONGLONG v) { return (16 - (v & 15)) & 15; }

static inline BOOL FitsLong(LONGLONG v) { return v == (LONGLONG)(LONG)v; }

// The command takes 32-bit edges; FALSE when one does not fit.
static BOOL PutRect(HLX_RECT* psRect, const Edges* pEdges) {
  if (!FitsLong(pEdges->l) || !FitsLong(pEdges->t) || !FitsLong(pEdges->r) || !FitsLong(pEdges->b)) return FALSE;
  psRect->lLeft = (LONG)pEdges->l;
  psRect->lTop = (LONG)pEdges->t;
  psRect->lRight = (LONG)pEdges->r;
  psRect->lBottom = (LONG)pEdges->b;
  return TRUE;
}

// A surface side given, or where 0, the far edge of the unclipped rectangle.
static BOOL SurfaceSide(LONG lGiven, LONGLONG llDefault, DWORD* pdwSide) {
  if (!lGiven && !FitsLong(llDefault)) return FALSE;
  *pdwSide = (DWORD)(lGiven ? lGiven : (LONG)llDefault);
  return TRUE;
}

// The ROP's class, its code placed where the core takes it. Without a pattern surface a
// ROP that reads a pattern becomes a solid fill; 0x00 and 0xFF set the fill colour.
static LONG ClassifyRop(BlitDescriptor* pDesc, HLX_TRANSFER_COMMAND* psCmd, BYTE* pbyClass) {
  const DWORD dwRop3 = pDesc->dwRop & 0xFF;
  BYTE byClass = ROP_CLASS_TABLE[dwRop3];
  if ((byClass & BLIT_ROP_PATTERN) && !(pDesc->dwFlags & BLIT_FLAG_PATTERN_SURFACE))
    byClass = (BYTE)((byClass & ~BLIT_ROP_PATTERN) | BLIT_ROP_FILL);
  if (!pDesc->pMask && byClass == (BLIT_ROP_FILL | BLIT_ROP_CONSTANT | BLIT_ROP_COPY))
    pDesc->dwFillColour = dwRop3 == 0x00 ? 0x00000000 : 0xFFFFFFFF;
  if (byClass & BLIT_ROP_HW) {
    if (byClass & BLIT_ROP_FILL)
      psCmd->dwKeyColour = dwRop3;
    else
      psCmd->byRop3 = (BYTE)dwRop3;
  }
  if (!(byClass & (BLIT_ROP_HW | BLIT_ROP_COPY)) || (byClass & BLIT_ROP_UNSUPPORTED) || pDesc->pMask)
    return BLIT_ERR_NOT_SUPPORTED;
  *pbyClass = byClass;
  return BLIT_OK;
}

// Trims the destination to the clip rectangle, and the source on the sides that the
// rotation maps to the trimmed ones. FALSE when nothing is left to draw.
static BOOL ClipEdges(const BlitClipRect* pClip, DWORD dwFlags, Edges* pDst, Edges* pSrc) {
  const LONGLONG lL = pDst->l > pClip->lLeft ? pDst->l : pClip->lLeft;
  const LONGLONG lR = pDst->r < pClip->lRight ? pDst->r : pClip->lRight;
  const LONGLONG lT = pDst->t > pClip->lTop ? pDst->t : pClip->lTop;
  const LONGLONG lB = pDst->b < pClip->lBottom ? pDst->b : pClip->lBottom;
  if (lL >= lR || lT >= lB) return FALSE;
  const LONGLONG dL = lL - pDst->l, dT = lT - pDst->t, dR = pDst->r - lR, dB = pDst->b - lB;
  pDst->l = lL;
  pDst->t = lT;
  pDst->r = lR;
  pDst->b = lB;
  if (dwFlags & BLIT_FLAG_ROTATE_90) {
    pSrc->l += dT; pSrc->t += dR; pSrc->r -= dB; pSrc->b -= dL;
  } else if (dwFlags & BLIT_FLAG_ROTATE_270) {
    pSrc->l += dB; pSrc->t += dL; pSrc->r -= dT; pSrc->b -= dR;
  } else if (dwFlags & BLIT_FLAG_ROTATE_180) {
    pSrc->l += dR; pSrc->t += dB; pSrc->r -= dL; pSrc->b -= dT;
  } else {
    pSrc->l += dL; pSrc->t += dT; pSrc->r -= dR; pSrc->b -= dB;
  }
  return TRUE;
}

// The source part of an operation that reads a surface; a palettised source makes the
// command a palette blit. *pbAlphaAndKey tells whether alpha and keys may follow.
static LONG PutSource(const BlitDescriptor* pDesc, BYTE byClass, const Edges* pSrc, const Edges* pSrcUnclipped,
                      HLX_TRANSFER_COMMAND* psCmd, BOOL* pbAlphaAndKey) {
  const BlitMemory* pSrcMem = pDesc->pSrcMem;
  const LONG lSrcFormat = pDesc->lSrcFormat;
  if (!pSrcMem || !pSrcMem->psMemInfo) return BLIT_ERR_BAD_ARGUMENT;
  if (lSrcFormat < 0 || lSrcFormat >= BLIT_FMT_COUNT || !SRC_FORMAT_ALLOWED[lSrcFormat]) return BLIT_ERR_BAD_ARGUMENT;
  if (!SRC_ROP_FORMAT_ALLOWED[lSrcFormat]) return BLIT_ERR_NOT_SUPPORTED;
  psCmd->dwSrcValid = 1;
  psCmd->dwSrcFormat = MapToTransferFormat(lSrcFormat);
  psCmd->dwSrcStride = (DWORD)pDesc->lSrcStride;
  psCmd->dwSrcAccess = HLX_SURFACE_ACCESS;
  psCmd->dwSrcSyncObject = pSrcMem->psMemInfo->dwSyncObject;
  if (pDesc->dwSrcOffset >= pSrcMem->dwSize) return BLIT_ERR_BAD_ARGUMENT;
  psCmd->dwSrcDevVAddr = pSrcMem->dwDevAddress + pDesc->dwSrcOffset;
  if (!SurfaceSide(pDesc->lSrcSurfWidth, pSrcUnclipped->r, &psCmd->dwSrcWidth) ||
      !SurfaceSide(pDesc->lSrcSurfHeight, pSrcUnclipped->b, &psCmd->dwSrcHeight))
    return BLIT_ERR_BAD_ARGUMENT;
  psCmd->dwSrcRectValid = 1;
  if (!PutRect(&psCmd->sSrcRect, pSrc)) return BLIT_ERR_BAD_ARGUMENT;

  *pbAlphaAndKey = FALSE;
  if (PALETTE_ENTRIES[lSrcFormat]) {
    // A plain copy through the palette, nothing else.
    if (!pDesc->pPalMem || pDesc->dwFlags || pDesc->dwRop != 0xCC) return BLIT_ERR_BAD_ARGUMENT;
    psCmd->dwType = HLX_CMD_PALETTE_BLIT;
    psCmd->dwColour = SVC_PIXEL_FORMAT_ARGB8888;
    psCmd->dwKeyColour = PALETTE_BPP[lSrcFormat];
    psCmd->dwKeyMask = pDesc->pPalMem->dwDevAddress + pDesc->dwPalOffset;
  } else {
    if (byClass & BLIT_ROP_PATTERN) psCmd->dwPatternFromSource = 1;
    *pbAlphaAndKey = TRUE;
  }
  return BLIT_OK;
}

static void PutAlphaAndKey(const BlitDescriptor* pDesc, BYTE byClass, HLX_TRANSFER_COMMAND* psCmd) {
  const DWORD dwFlags = pDesc->dwFlags;
  if ((dwFlags & BLIT_FLAG_GLOBAL_ALPHA) && (dwFlags & BLIT_FLAG_PERPIXEL_ALPHA)) {
    psCmd->dwAlphaMode = HLX_ALPHA_GLOBAL_PERPIXEL;
    psCmd->byGlobalAlpha = pDesc->byGlobalAlpha;
  } else if (dwFlags & BLIT_FLAG_GLOBAL_ALPHA) {
    psCmd->dwAlphaMode = HLX_ALPHA_GLOBAL;
    psCmd->byGlobalAlpha = pDesc->byGlobalAlpha;
  } else if (dwFlags & BLIT_FLAG_PERPIXEL_ALPHA) {
    if (pDesc->byAlphaMode == HLX_ALPHA_PERPIXEL || pDesc->byAlphaMode == HLX_ALPHA_PERPIXEL_PREMULT)
      psCmd->dwAlphaMode = pDesc->byAlphaMode;
  }
  if (dwFlags & BLIT_FLAG_COLOR_KEY) {
    if ((byClass & BLIT_ROP_SOURCE) && !(dwFlags & BLIT_FLAG_KEY_ON_DEST)) {
      psCmd->dwKeyMode = HLX_KEY_SOURCE;
      psCmd->dwKeyMask = COLOR_KEY_MASK[pDesc->lSrcFormat];
    } else {
      psCmd->dwKeyMode = HLX_KEY_DEST;
      psCmd->dwKeyMask = COLOR_KEY_MASK[pDesc->lDstFormat];
    }
    psCmd->dwKeyColour = pDesc->dwColourKey;
  }
}

// The core writes rotated output from an address aligned down to 16 pixels and takes the
// rectangle in the rotated frame against that alignment.
static LONG RotateDestination(DWORD dwFlags, LONG lDstFormat, const Edges* pDst, HLX_TRANSFER_COMMAND* psCmd) {
  const DWORD dwBpp = BYTES_PER_PIXEL[lDstFormat];
  const DWORD dwStride = psCmd->dwDstStride;
  const DWORD dwAddress = psCmd->dwDstDevVAddr;
  const DWORD dwSurfW = psCmd->dwDstWidth, dwSurfH = psCmd->dwDstHeight;
  const LONGLONG L = pDst->l, T = pDst->t, R = pDst->r, B = pDst->b;
  Edges sRotated;
  if (dwFlags & BLIT_FLAG_ROTATE_90) {
    psCmd->dwRotation = HLX_ROTATE_90;
    psCmd->dwDstDevVAddr = dwAddress + (DWORD)Align16Down(L) * dwBpp;
    sRotated = Edges{T, PadTo16(R), B, (R - L) + PadTo16(R)};
    psCmd->dwDstWidth = dwSurfH;
    psCmd->dwDstHeight = dwSurfW;
  } else if (dwFlags & BLIT_FLAG_ROTATE_270) {
    psCmd->dwRotation = HLX_ROTATE_270;
    psCmd->dwDstDevVAddr = dwAddress + (DWORD)Align16Down(T) * dwStride;
    sRotated = Edges{PadTo16(B), L, (B - T) + PadTo16(B), R};
    psCmd->dwDstWidth = dwSurfH;
    psCmd->dwDstHeight = dwSurfW;
  } else {
    psCmd->dwRotation = HLX_ROTATE_180;
    psCmd->dwDstDevVAddr = dwAddress + (DWORD)Align16Down(L) * dwBpp + (DWORD)Align16Down(T) * dwStride;
    sRotated = Edges{PadTo16(R), PadTo16(B), (R - L) + PadTo16(R), (B - T) + PadTo16(B)};
  }
  return PutRect(&psCmd->sDstRect, &sRotated) ? BLIT_OK : BLIT_ERR_BAD_ARGUMENT;
}

LONG KZM2DBlt(BlitContext* pContext, BlitDescriptor* pDesc) { return QueueClippedBlit(pContext, pDesc, 0, NULL); }

LONG QueueClippedBlit(BlitContext* pContext, BlitDescriptor* pDesc, DWORD dwClipCount, const BlitClipRect* pClip) {
  HLX_TRANSFER_COMMAND sCmd;
  LONG lResult;

  if (!pContext || !pDesc || dwClipCount > 1) return BLIT_ERR_BAD_ARGUMENT;
  if (pDesc->dwFlags & BLIT_FLAG_10) return BLIT_ERR_FLAG_10;

  ServicesFillMemory(&sCmd, 0, sizeof(sCmd));
  sCmd.dwType = HLX_CMD_BLIT;

  const DWORD dwFlags = pDesc->dwFlags;
  const LONG lDstFormat = pDesc->lDstFormat;
  if (lDstFormat < 0 || lDstFormat >= BLIT_FMT_COUNT || !DST_FORMAT_ALLOWED[lDstFormat]) return BLIT_ERR_BAD_ARGUMENT;

  // The unclipped right and bottom are the surfaces' default sizes.
  Edges sDst = {pDesc->lDstX, pDesc->lDstY, (LONGLONG)pDesc->lDstX + pDesc->lDstWidth,
                (LONGLONG)pDesc->lDstY + pDesc->lDstHeight};
  Edges sSrc = {pDesc->lSrcX, pDesc->lSrcY, (LONGLONG)pDesc->lSrcX + pDesc->lSrcWidth,
                (LONGLONG)pDesc->lSrcY + pDesc->lSrcHeight};
  const Edges sDstUnclipped = sDst, sSrcUnclipped = sSrc;

  BYTE byClass = 0;
  lResult = ClassifyRop(pDesc, &sCmd, &byClass);
  if (lResult != BLIT_OK) return lResult;

  if (dwClipCount == 1 && pClip && !ClipEdges(pClip, dwFlags, &sDst, &sSrc)) return BLIT_OK;

  BlitMemory* pDst = pDesc->pDstMem;
  if (!pDst || !pDst->psMemInfo) return BLIT_ERR_BAD_ARGUMENT;

  BOOL bAlphaAndKey = FALSE;
  if (byClass & (BLIT_ROP_SOURCE | BLIT_ROP_PATTERN)) {
    lResult = PutSource(pDesc, byClass, &sSrc, &sSrcUnclipped, &sCmd, &bAlphaAndKey);
    if (lResult != BLIT_OK) return lResult;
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
  if (bAlphaAndKey) PutAlphaAndKey(pDesc, byClass, &sCmd);

  // Destination.
  sCmd.dwDstValid = 1;
  sCmd.dwDstFormat = MapToTransferFormat(lDstFormat);
  sCmd.dwDstAccess = HLX_SURFACE_ACCESS;
  sCmd.dwDstStride = (DWORD)pDesc->lDstStride;
  sCmd.dwDstSyncObject = pDst->psMemInfo->dwSyncObject;
  if (pDesc->dwDstOffset >= pDst->dwSize) return BLIT_ERR_BAD_ARGUMENT;
  sCmd.dwDstDevVAddr = pDst->dwDevAddress + pDesc->dwDstOffset;
  if (!SurfaceSide(pDesc->lDstSurfWidth, sDstUnclipped.r, &sCmd.dwDstWidth) ||
      !SurfaceSide(pDesc->lDstSurfHeight, sDstUnclipped.b, &sCmd.dwDstHeight))
    return BLIT_ERR_BAD_ARGUMENT;
  sCmd.dwDstRectCount = 1;
  if (!PutRect(&sCmd.sDstRect, &sDst)) return BLIT_ERR_BAD_ARGUMENT;

  if (sCmd.dwType == HLX_CMD_BLIT && (dwFlags & (BLIT_FLAG_ROTATE_90 | BLIT_FLAG_ROTATE_180 | BLIT_FLAG_ROTATE_270))) {
    lResult = RotateDestination(dwFlags, lDstFormat, &sDst, &sCmd);
    if (lResult != BLIT_OK) return lResult;
  }

  return HLXQueueTransfer(pContext->hTransferContext, &sCmd) == SVC_OK ? BLIT_OK : BLIT_ERR_FAILED;
}
