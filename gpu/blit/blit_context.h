// Inside the blit library: the context record, and the tables that validate requests.
#pragma once

#include "kzm2d.h"

struct _BlitContext {
  SVC_CONNECTION sConnection;
  HANDLE hDisplay;             // 0 while no display is open
  SVC_DEVICE_DATA sDevData;
  DWORD dwDisplayFormat;       // services pixel format of the display's first format
  DWORD dwDisplayStride;
  DWORD dwDisplayWidth;
  DWORD dwDisplayHeight;
  BlitMemory sFrameBuffer;     // kind 1; psMemInfo is 0 while nothing is mapped
  SVC_DISPLAY_INFO sDisplayInfo;
  HANDLE hMemContext;
  DWORD hGeneralHeap;
  HANDLE hTransferContext;
  SVC_EVENT_OBJECT sEvent;
};

LONG OpenDisplayClassDevice(BlitContext* pContext, DWORD dwDisplayId);

// ROP classes.
#define BLIT_ROP_DEST 0x01
#define BLIT_ROP_SOURCE 0x02
#define BLIT_ROP_PATTERN 0x04
#define BLIT_ROP_UNSUPPORTED 0x08
#define BLIT_ROP_FILL 0x10
#define BLIT_ROP_CONSTANT 0x20  // carried by 0x00 and 0xFF only
#define BLIT_ROP_COPY 0x40
#define BLIT_ROP_HW 0x80

extern const BYTE ROP_CLASS_TABLE[256];

// Per-format tables, indexed by the blit format code 0-11.
extern const BYTE DST_FORMAT_ALLOWED[BLIT_FMT_COUNT];
extern const BYTE SRC_FORMAT_ALLOWED[BLIT_FMT_COUNT];
extern const BYTE SRC_ROP_FORMAT_ALLOWED[BLIT_FMT_COUNT];
extern const BYTE BYTES_PER_PIXEL[BLIT_FMT_COUNT];
extern const WORD PALETTE_ENTRIES[BLIT_FMT_COUNT];
extern const BYTE PALETTE_BPP[BLIT_FMT_COUNT];
extern const DWORD COLOR_KEY_MASK[BLIT_FMT_COUNT];
