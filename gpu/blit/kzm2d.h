// KZM2D, the 2D blit library: display-class devices, a blit context on one of them,
// device memory that blits read and write, and blit requests queued to the graphics
// core's transfer queue. Every call returns BLIT_OK or a negative BLIT_ERR_ code.
#pragma once

#include <windows.h>
#include <vshcore.h>

// ---- results -----------------------------------------------------------------------
#define BLIT_OK 0
#define BLIT_ERR_BAD_ARGUMENT (-1)
#define BLIT_ERR_DEVICE (-2)
#define BLIT_ERR_OUT_OF_MEMORY (-4)
#define BLIT_ERR_NO_DISPLAY (-5)
#define BLIT_ERR_SERVICES (-6)
#define BLIT_ERR_FAILED (-7)
#define BLIT_ERR_NOT_COMPLETE (-8)
#define BLIT_ERR_FLAG_10 (-9)
#define BLIT_ERR_NOT_SUPPORTED (-10)
#define BLIT_ERR_UNMAP (-11)

#define KZM2D_API_MAJOR 2
#define KZM2D_API_MINOR 4

// ---- pixel formats -----------------------------------------------------------------
#define BLIT_FMT_1BPP 0
#define BLIT_FMT_RGB565 1
#define BLIT_FMT_ARGB4444 2
#define BLIT_FMT_RGB888 3
#define BLIT_FMT_ARGB8888 4
#define BLIT_FMT_ARGB1555 5
#define BLIT_FMT_8BPP 6
#define BLIT_FMT_PAL2 8
#define BLIT_FMT_PAL4 9
#define BLIT_FMT_PAL8 10
#define BLIT_FMT_COUNT 12  // codes 0 to 11; 7 and 11 stand for no format of their own

// ---- memory ------------------------------------------------------------------------

// Kinds of BlitMemory.
#define BLIT_MEM_ALLOCATED 0     // AllocBlitMemory
#define BLIT_MEM_FRAME_BUFFER 1  // a context's frame buffer
#define BLIT_MEM_WRAPPED 2       // external memory wrapped for the core
#define BLIT_MEM_MAPPED 3        // device memory mapped from elsewhere

// A block that both the processor and the graphics core reach. Callers read the first
// three fields; the library owns the rest.
typedef struct _BlitMemory {
  PVOID pvCpuAddress;
  DWORD dwSize;
  DWORD dwDevAddress;
  SVC_MEM_INFO* psMemInfo;
  DWORD dwFlags;
  DWORD dwKind;
} BlitMemory;

typedef struct _BlitDeviceInfo {
  DWORD dwDeviceId;  // the display-class id KZM2DCreateDeviceContext takes
  CHAR szName[20];   // at most 19 characters, always terminated
} BlitDeviceInfo;

typedef struct _BlitContext BlitContext;

// ---- requests ----------------------------------------------------------------------

// Descriptor flags.
#define BLIT_FLAG_COLOR_KEY 0x01
#define BLIT_FLAG_GLOBAL_ALPHA 0x02
#define BLIT_FLAG_PERPIXEL_ALPHA 0x04
#define BLIT_FLAG_PATTERN_SURFACE 0x08
#define BLIT_FLAG_10 0x10  // refused
#define BLIT_FLAG_ROTATE_90 0x20
#define BLIT_FLAG_ROTATE_180 0x40
#define BLIT_FLAG_ROTATE_270 0x80
#define BLIT_FLAG_KEY_ON_DEST 0x2000

// One blit: ROP3 (foreground in bits 0-7, background of a masked blit in bits 8-15),
// destination, source, and how they combine.
typedef struct _BlitDescriptor {
  DWORD dwRop;
  DWORD dwFillColour;    // 0xAARRGGBB
  DWORD dwColourKey;     // 0x00RRGGBB
  BYTE byGlobalAlpha;
  BYTE byAlphaMode;      // per-pixel: 1 straight, 2 premultiplied
  DWORD dwFlags;         // BLIT_FLAG_*

  BlitMemory* pDstMem;
  DWORD dwDstOffset;     // bytes from the memory's start to pixel (0, 0)
  LONG lDstStride;
  LONG lDstX, lDstY, lDstWidth, lDstHeight;
  LONG lDstFormat;
  LONG lDstSurfWidth, lDstSurfHeight;  // 0: x + width, y + height of the rectangle

  BlitMemory* pSrcMem;
  DWORD dwSrcOffset;
  LONG lSrcStride;
  LONG lSrcX, lSrcY, lSrcWidth, lSrcHeight;
  LONG lSrcFormat;
  BlitMemory* pPalMem;   // the palette of a palettised source (0xAARRGGBB entries)
  DWORD dwPalOffset;
  LONG lSrcSurfWidth, lSrcSurfHeight;

  PVOID pMask;           // masked blits are not supported: must be null
} BlitDescriptor;

// A clip rectangle: right and bottom exclusive.
typedef struct _BlitClipRect {
  LONG lLeft, lTop, lRight, lBottom;
} BlitClipRect;

// ---- operations --------------------------------------------------------------------

LONG GetBlitApiRevision(LONG* plMajor, LONG* plMinor);
// With a null array: the number of display-class devices. With an array (room for that
// many): 0 after filling one record per device.
LONG KZM2DEnumerateDevices(BlitDeviceInfo* pDevices);
LONG KZM2DCreateDeviceContext(DWORD dwDisplayId, BlitContext** ppContext, DWORD dwFlags);
LONG CloseBlitContext(BlitContext* pContext);
// The context's own frame-buffer record, valid until CloseBlitContext.
LONG KZM2DGetFrameBuffer(BlitContext* pContext, DWORD dwWhich, BlitMemory** ppFrameBuffer);
LONG KZM2DGetScreenMode(BlitContext* pContext, LONG* plFormat, LONG* plWidth, LONG* plHeight, LONG* plStride,
                        LONG* plReserved);
LONG AllocBlitMemory(BlitContext* pContext, DWORD dwSize, DWORD dwAlignment, DWORD dwFlags, BlitMemory** ppMemory);
LONG FreeBlitMemory(BlitContext* pContext, BlitMemory* pMemory);
// dwWait non-zero: wait until no blit that touches the memory is pending.
LONG WaitForBlits(BlitContext* pContext, BlitMemory* pMemory, DWORD dwWait);

LONG KZM2DBlt(BlitContext* pContext, BlitDescriptor* pDesc);
LONG QueueClippedBlit(BlitContext* pContext, BlitDescriptor* pDesc, DWORD dwClipCount, const BlitClipRect* pClip);
// The transfer queue's format code of a blit format; 0 for none.
DWORD MapToTransferFormat(LONG lFormat);
