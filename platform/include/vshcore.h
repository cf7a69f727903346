// VSHCORE, the graphics core's services client library: connection, device and
// display-class enumeration, device memory, event objects, transfer contexts and the
// 2D transfer queue with its completion query.
//
// Every call returns SVC_OK (0) for success unless its comment says otherwise. The
// records below are exchanged with the core by address; their byte layouts are fixed
// (little-endian 32-bit words at the offsets noted), whatever the pointer size.
#pragma once

#include "windef.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- results ------------------------------------------------------------------------

typedef LONG SVC_STATUS;

#define SVC_OK 0
#define SVC_ERROR_GENERIC 1
#define SVC_ERROR_INVALID_PARAMS 3
#define SVC_ERROR_OUT_OF_MEMORY 4
#define SVC_ERROR_BAD_HANDLE 6
#define SVC_ERROR_NOT_SUPPORTED 8
#define SVC_ERROR_BAD_COMMAND 10      // a transfer command the core refuses
#define SVC_ERROR_NOT_COMPLETE 13     // blits on the sync object did not finish
#define SVC_ERROR_PENDING 21          // blits on the sync object are still queued: wait, then ask again

// ---- connection, devices ----------------------------------------------------------

// Filled by ServicesConnect; its address names the connection in later calls.
typedef struct _SVC_CONNECTION {
  DWORD dwProcess;
  DWORD dwConnection;
} SVC_CONNECTION;

// Filled by ServicesAcquireDeviceData; its address names the device in device-level calls.
typedef struct _SVC_DEVICE_DATA {
  DWORD dwDevice;
  DWORD dwIndex;
  DWORD dwConnection;
} SVC_DEVICE_DATA;

#define SVC_DEVICE_CLASS_CORE 0      // the graphics core itself: its data is what callers acquire
#define SVC_DEVICE_CLASS_DISPLAY 1   // display-class devices, enumerated by id
#define SVC_MAX_DEVICES 16           // ServicesEnumerateDevices writes at most this many records

typedef struct _SVC_DEVICE_RECORD {
  DWORD dwType;   // 0
  DWORD dwClass;  // 4
  DWORD dwIndex;  // 8: for ServicesAcquireDeviceData
} SVC_DEVICE_RECORD;

// ---- memory ------------------------------------------------------------------------

#define SVC_MAX_HEAPS 32             // ServicesCreateMemoryContext writes at most this many records
#define SVC_HEAP_ID_MASK 0x00FFFFFF  // the part of a heap id that names the heap
#define SVC_GENERAL_HEAP_ID 0        // the heap every block comes from unless asked otherwise

typedef struct _SVC_HEAP_RECORD {
  DWORD dwHeapId;      // 0
  DWORD hHeap;         // 4: for ServicesAllocDeviceMemory
  DWORD dwAttributes;  // 8
  DWORD dwDevVBase;    // 12: first device address of the heap
  DWORD dwSize;        // 16: bytes
} SVC_HEAP_RECORD;

// Attributes of a device-memory block: the processor and the core both read and write it.
#define SVC_MEM_READ 0x1
#define SVC_MEM_WRITE 0x2

// One block of device memory, owned by the core; callers keep a pointer to it.
typedef struct _SVC_MEM_INFO {
  union {
    PVOID pvCpuVAddr;            // 0: where the processor reaches the block
    ULONGLONG ullCpuVAddrSlot;   //    (eight bytes whatever the pointer size)
  };
  DWORD dwDevVAddr;              // 8: where the core sees it
  DWORD dwHeapId;                // 12
  DWORD dwAttributes;            // 16
  DWORD dwAlignment;             // 20
  DWORD dwSize;                  // 24: bytes
  DWORD dwSyncObject;            // 28: names the block in HLX2DQueryBlitsComplete
  DWORD dwOrigin;                // 32: SVC_MEM_ORIGIN_*
  DWORD dwFlags;                 // 36
} SVC_MEM_INFO;

#define SVC_MEM_ORIGIN_ALLOCATED 0   // ServicesAllocDeviceMemory
#define SVC_MEM_ORIGIN_CLASS_MAP 1   // KZMSRVMapDeviceClassMemory
#define SVC_MEM_ORIGIN_WRAPPED 2     // external memory wrapped for the core
#define SVC_MEM_ORIGIN_DEVICE_MAP 3  // another context's block mapped into this one

// ---- events ------------------------------------------------------------------------

#define SVC_EVENT_KIND_TRANSFER 8   // word 0 of an event record: wakes on transfer completion

// Opened by ServicesOpenEventObject; the word at byte 96 is what KZMSRVEventObjectWait takes.
typedef struct _SVC_EVENT_OBJECT {
  DWORD dwKind;         // 0: set by the caller before opening
  DWORD dwOpen;         // 4: non-zero while open
  CHAR szName[32];      // 8
  DWORD adwReserved[14];  // 40
  DWORD hOSEvent;       // 96: the wait handle
  DWORD adwReserved2[4];  // 100
} SVC_EVENT_OBJECT;

// ---- display class -----------------------------------------------------------------

// Pixel formats of displays and of transfer surfaces.
#define SVC_PIXEL_FORMAT_RGB565 1
#define SVC_PIXEL_FORMAT_RGB888 3
#define SVC_PIXEL_FORMAT_PAL8 14
#define SVC_PIXEL_FORMAT_PAL4 15
#define SVC_PIXEL_FORMAT_PAL2 16
#define SVC_PIXEL_FORMAT_PAL1 17
#define SVC_PIXEL_FORMAT_ARGB1555 18
#define SVC_PIXEL_FORMAT_ARGB4444 19
#define SVC_PIXEL_FORMAT_ARGB8888 20
#define SVC_PIXEL_FORMAT_A8 119

typedef struct _SVC_DISPLAY_INFO {
  DWORD dwMaxSwapChains;       // 0
  DWORD dwMaxSwapChainBuffers; // 4
  DWORD dwMinSwapInterval;     // 8
  DWORD dwMaxSwapInterval;     // 12
  CHAR szDisplayName[20];      // 16: not terminated when the name fills it
  DWORD adwReserved[8];        // 36
} SVC_DISPLAY_INFO;

typedef struct _SVC_DISPLAY_DIMS {
  DWORD dwByteStride;  // 0
  DWORD dwWidth;       // 4
  DWORD dwHeight;      // 8
} SVC_DISPLAY_DIMS;

// ---- transfer queue ----------------------------------------------------------------

#define HLX_TRANSFER_CONTEXT_2D 0x20800  // a transfer context that takes 2D commands

#define HLX_CMD_BLIT 1
#define HLX_CMD_FILL 3
#define HLX_CMD_PALETTE_BLIT 10

#define HLX_KEY_SOURCE 1       // skip source pixels that match the key
#define HLX_KEY_DEST 2         // write only where the destination matches the key
#define HLX_ROTATE_90 1
#define HLX_ROTATE_180 2
#define HLX_ROTATE_270 3
#define HLX_ALPHA_PERPIXEL 1             // source alpha, straight colour
#define HLX_ALPHA_PERPIXEL_PREMULT 2     // source alpha, colour already multiplied by it
#define HLX_ALPHA_GLOBAL 3
#define HLX_ALPHA_GLOBAL_PERPIXEL 4      // source alpha scaled by the global alpha
#define HLX_SURFACE_ACCESS 3             // the core reads and writes the surface

typedef struct _HLX_RECT {
  LONG lLeft;
  LONG lTop;
  LONG lRight;   // exclusive
  LONG lBottom;  // exclusive
} HLX_RECT;

// One 2D command, 408 bytes. Every byte that the command's type does not use is 0.
typedef struct _HLX_TRANSFER_COMMAND {
  DWORD dwReserved0;        // 0
  DWORD dwType;             // 4: HLX_CMD_*
  DWORD dwColour;           // 8: fill colour (0xAARRGGBB); palette blit: the palette's format
  DWORD dwKeyColour;        // 12: key (0x00RRGGBB); palette blit: bits per index; fill: ROP3 in the low byte
  DWORD dwKeyMask;          // 16: key mask; palette blit: the palette's device address
  DWORD dwReserved20;       // 20
  DWORD dwKeyMode;          // 24: HLX_KEY_*
  DWORD dwRotation;         // 28: HLX_ROTATE_*
  DWORD dwAlphaMode;        // 32: HLX_ALPHA_*
  BYTE byGlobalAlpha;       // 36
  BYTE byRop3;              // 37: a ROP3 applied by a blit (0: plain copy)
  BYTE abyReserved38[18];   // 38
  DWORD dwPatternFromSource;  // 56: the source surface is read as a pattern, tiled
  BYTE abyReserved60[120];  // 60
  DWORD dwSrcValid;         // 180
  DWORD dwSrcDevVAddr;      // 184
  DWORD dwSrcWidth;         // 188: surface size in pixels
  DWORD dwSrcHeight;        // 192
  DWORD dwSrcStride;        // 196: bytes per row
  DWORD dwSrcFormat;        // 200: SVC_PIXEL_FORMAT_*
  DWORD dwSrcAccess;        // 204: HLX_SURFACE_ACCESS
  DWORD dwReserved208;      // 208
  DWORD dwSrcSyncObject;    // 212
  BYTE abyReserved216[64];  // 216
  DWORD dwDstValid;         // 280
  DWORD dwDstDevVAddr;      // 284
  DWORD dwDstWidth;         // 288
  DWORD dwDstHeight;        // 292
  DWORD dwDstStride;        // 296
  DWORD dwDstFormat;        // 300
  DWORD dwDstAccess;        // 304
  DWORD dwReserved308;      // 308
  DWORD dwDstSyncObject;    // 312
  DWORD dwSrcRectValid;     // 316
  HLX_RECT sSrcRect;        // 320
  BYTE abyReserved336[32];  // 336
  DWORD dwDstRectCount;     // 368: always 1
  HLX_RECT sDstRect;        // 372
  BYTE abyReserved388[20];  // 388
} HLX_TRANSFER_COMMAND;

// ---- calls -------------------------------------------------------------------------

SVC_STATUS ServicesConnect(SVC_CONNECTION* psConnection);
SVC_STATUS ServicesDisconnect(SVC_CONNECTION* psConnection);
// With a null list: *pdwCount receives the number of devices of the class. With a list:
// up to *pdwCount ids are written and *pdwCount receives how many.
SVC_STATUS ServicesEnumerateClassIds(const SVC_CONNECTION* psConnection, DWORD dwClass, DWORD* pdwCount,
                                     DWORD* pdwIds);
SVC_STATUS ServicesEnumerateDevices(const SVC_CONNECTION* psConnection, DWORD* pdwCount,
                                    SVC_DEVICE_RECORD* psRecords);
SVC_STATUS ServicesAcquireDeviceData(const SVC_CONNECTION* psConnection, DWORD dwIndex,
                                     SVC_DEVICE_DATA* psDevData, DWORD dwDeviceType);

SVC_STATUS ServicesOpenEventObject(const SVC_CONNECTION* psConnection, SVC_EVENT_OBJECT* psEvent);
SVC_STATUS ServicesCloseEventObject(const SVC_CONNECTION* psConnection, SVC_EVENT_OBJECT* psEvent);
// Returns once the event is signalled, or after the core's wait period; either way the
// caller asks again for what it waits on.
SVC_STATUS KZMSRVEventObjectWait(const SVC_CONNECTION* psConnection, DWORD hOSEvent);
// Microseconds, counting up and wrapping at 2^32.
DWORD ServicesClock(void);

SVC_STATUS ServicesCreateMemoryContext(const SVC_DEVICE_DATA* psDevData, HANDLE* phMemContext,
                                       DWORD* pdwHeapCount, SVC_HEAP_RECORD* psHeaps);
SVC_STATUS ServicesDestroyMemoryContext(const SVC_DEVICE_DATA* psDevData, HANDLE hMemContext);
SVC_STATUS ServicesAllocDeviceMemory(const SVC_DEVICE_DATA* psDevData, DWORD hHeap, DWORD dwAttributes,
                                     DWORD dwSize, DWORD dwAlignment, SVC_MEM_INFO** ppsMemInfo);
SVC_STATUS ServicesFreeDeviceMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo);
SVC_STATUS KZMSRVUnwrapExtMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo);
SVC_STATUS KZMSRVUnmapDeviceMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo);

// Process memory, for records the caller keeps.
PVOID ServicesAllocUserMemory(DWORD dwSize);
PVOID ServicesAllocZeroedUserMemory(DWORD dwSize);
void ServicesFreeUserMemory(PVOID pvMem);
void ServicesCopyMemory(PVOID pvDst, const void* pvSrc, DWORD dwSize);
void ServicesFillMemory(PVOID pvDst, BYTE byValue, DWORD dwSize);

// Display class. KZMSRVOpenDCDevice returns 0 for failure.
HANDLE KZMSRVOpenDCDevice(const SVC_DEVICE_DATA* psDevData, DWORD dwDisplayId);
SVC_STATUS KZMSRVCloseDCDevice(const SVC_CONNECTION* psConnection, HANDLE hDisplay);
SVC_STATUS KZMSRVGetDCInfo(HANDLE hDisplay, SVC_DISPLAY_INFO* psInfo);
// Formats and dimensions: with a null list the count, with a list up to *pdwCount entries.
SVC_STATUS KZMSRVEnumDCFormats(HANDLE hDisplay, DWORD* pdwCount, DWORD* pdwFormats);
SVC_STATUS KZMSRVEnumDCDims(HANDLE hDisplay, DWORD* pdwCount, const DWORD* pdwFormat, SVC_DISPLAY_DIMS* psDims);
SVC_STATUS KZMSRVGetDCSystemBuffer(HANDLE hDisplay, HANDLE* phBuffer);
SVC_STATUS KZMSRVMapDeviceClassMemory(const SVC_DEVICE_DATA* psDevData, HANDLE hMemContext, HANDLE hBuffer,
                                      SVC_MEM_INFO** ppsMemInfo);
SVC_STATUS KZMSRVUnmapDeviceClassMemory(const SVC_DEVICE_DATA* psDevData, SVC_MEM_INFO* psMemInfo);

// Transfer queue. phMemContext is the address of a word that holds the memory context.
SVC_STATUS HLXCreateTransferContext(const SVC_DEVICE_DATA* psDevData, DWORD dwFlags, const HANDLE* phMemContext,
                                    HANDLE* phTransferContext);
SVC_STATUS HLXDestroyTransferContext(HANDLE hTransferContext);
// Checks the whole command before it touches memory; a refused command is not queued.
SVC_STATUS HLXQueueTransfer(HANDLE hTransferContext, const HLX_TRANSFER_COMMAND* psCommand);
// SVC_OK: no queued command touches the block; SVC_ERROR_PENDING: some still do.
SVC_STATUS HLX2DQueryBlitsComplete(const SVC_DEVICE_DATA* psDevData, DWORD dwSyncObject, DWORD dwFlags);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(SVC_CONNECTION) == 8);
static_assert(sizeof(SVC_DEVICE_DATA) == 12);
static_assert(sizeof(SVC_DEVICE_RECORD) == 12);
static_assert(sizeof(SVC_HEAP_RECORD) == 20);
static_assert(sizeof(SVC_DISPLAY_DIMS) == 12);
static_assert(sizeof(SVC_DISPLAY_INFO) == 68);
static_assert(offsetof(SVC_DISPLAY_INFO, szDisplayName) == 16);
static_assert(sizeof(SVC_EVENT_OBJECT) == 116);
static_assert(offsetof(SVC_EVENT_OBJECT, hOSEvent) == 96);
static_assert(offsetof(SVC_MEM_INFO, dwDevVAddr) == 8);
static_assert(offsetof(SVC_MEM_INFO, dwSize) == 24);
static_assert(offsetof(SVC_MEM_INFO, dwSyncObject) == 28);
static_assert(offsetof(SVC_MEM_INFO, dwFlags) == 36);
static_assert(sizeof(HLX_TRANSFER_COMMAND) == 408);
static_assert(offsetof(HLX_TRANSFER_COMMAND, byRop3) == 37);
static_assert(offsetof(HLX_TRANSFER_COMMAND, dwPatternFromSource) == 56);
static_assert(offsetof(HLX_TRANSFER_COMMAND, dwSrcValid) == 180);
static_assert(offsetof(HLX_TRANSFER_COMMAND, dwSrcSyncObject) == 212);
static_assert(offsetof(HLX_TRANSFER_COMMAND, dwDstValid) == 280);
static_assert(offsetof(HLX_TRANSFER_COMMAND, dwDstSyncObject) == 312);
static_assert(offsetof(HLX_TRANSFER_COMMAND, sSrcRect) == 320);
static_assert(offsetof(HLX_TRANSFER_COMMAND, dwDstRectCount) == 368);
static_assert(offsetof(HLX_TRANSFER_COMMAND, sDstRect) == 372);
#endif
