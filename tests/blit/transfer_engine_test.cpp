// The core's 2D engine, driven through the services calls: each command type and
// format pair checked pixel by pixel, and commands that reach outside their memory
// refused before a byte is touched.
#include <cstring>
#include <functional>

#include "blit_fixture.h"
#include "board/clock.h"

namespace {

class EngineTest : public BlitTest {
 protected:
  void SetUp() override {
    BlitTest::SetUp();
    ASSERT_EQ(ServicesConnect(&conn_), SVC_OK);
    ASSERT_EQ(ServicesAcquireDeviceData(&conn_, 0, &dev_, 0), SVC_OK);
    DWORD heaps = 0;
    ASSERT_EQ(ServicesCreateMemoryContext(&dev_, &memContext_, &heaps, heaps_), SVC_OK);
    ASSERT_EQ(HLXCreateTransferContext(&dev_, HLX_TRANSFER_CONTEXT_2D, &memContext_, &transfer_), SVC_OK);
  }
  void TearDown() override {
    Finish();
    ServicesDisconnect(&conn_);
    BlitTest::TearDown();
  }

  SVC_MEM_INFO* Alloc(DWORD size) {
    SVC_MEM_INFO* info = nullptr;
    EXPECT_EQ(ServicesAllocDeviceMemory(&dev_, heaps_[0].hHeap, 3, size, 16, &info), SVC_OK);
    return info;
  }
  static HLX_TRANSFER_COMMAND Blit(const SVC_MEM_INFO* src, DWORD srcFormat, DWORD srcStride, const SVC_MEM_INFO* dst,
                                   DWORD dstFormat, DWORD dstStride, LONG w, LONG h) {
    HLX_TRANSFER_COMMAND c{};
    c.dwType = HLX_CMD_BLIT;
    c.dwSrcValid = 1;
    c.dwSrcDevVAddr = src->dwDevVAddr;
    c.dwSrcWidth = w;
    c.dwSrcHeight = h;
    c.dwSrcStride = srcStride;
    c.dwSrcFormat = srcFormat;
    c.dwSrcAccess = 3;
    c.dwSrcSyncObject = src->dwSyncObject;
    c.dwSrcRectValid = 1;
    c.sSrcRect = {0, 0, w, h};
    Destination(&c, dst, dstFormat, dstStride, w, h);
    return c;
  }
  static void Destination(HLX_TRANSFER_COMMAND* c, const SVC_MEM_INFO* dst, DWORD format, DWORD stride, LONG w, LONG h) {
    c->dwDstValid = 1;
    c->dwDstDevVAddr = dst->dwDevVAddr;
    c->dwDstWidth = w;
    c->dwDstHeight = h;
    c->dwDstStride = stride;
    c->dwDstFormat = format;
    c->dwDstAccess = 3;
    c->dwDstSyncObject = dst->dwSyncObject;
    c->dwDstRectCount = 1;
    c->sDstRect = {0, 0, w, h};
  }
  SVC_STATUS Queue(const HLX_TRANSFER_COMMAND& c) { return HLXQueueTransfer(transfer_, &c); }
  static void Finish() {
    board::WaitUntil([] { return services::backend::PendingTransfers() == 0; }, std::nullopt, board::WaitKind::Plain);
  }
  static uint32_t Pixel(const SVC_MEM_INFO* m, DWORD stride, int bits, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, static_cast<const uint8_t*>(m->pvCpuVAddr) + y * stride + x * bits / 8, bits / 8);
    return v;
  }
  static void Put(SVC_MEM_INFO* m, DWORD stride, int bits, int x, int y, uint32_t v) {
    std::memcpy(static_cast<uint8_t*>(m->pvCpuVAddr) + y * stride + x * bits / 8, &v, bits / 8);
  }

  SVC_CONNECTION conn_{};
  SVC_DEVICE_DATA dev_{};
  SVC_HEAP_RECORD heaps_[SVC_MAX_HEAPS]{};
  HANDLE memContext_ = nullptr;
  HANDLE transfer_ = nullptr;
};

struct FormatColours {
  DWORD format;
  int bits;
  uint32_t black, white, red, blue;
};
// The same four colours stored in each destination format.
const FormatColours kFormats[] = {
    {SVC_PIXEL_FORMAT_RGB565, 16, 0x0000, 0xFFFF, 0xF800, 0x001F},
    {SVC_PIXEL_FORMAT_ARGB1555, 16, 0x8000, 0xFFFF, 0xFC00, 0x801F},
    {SVC_PIXEL_FORMAT_ARGB4444, 16, 0xF000, 0xFFFF, 0xFF00, 0xF00F},
    {SVC_PIXEL_FORMAT_ARGB8888, 32, 0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF},
};

TEST_F(EngineTest, CopiesConvertBetweenEveryFormatPair) {
  // A 4-byte-multiple stride takes pixman's path; an odd one the engine's own.
  for (DWORD pad : {0u, 2u}) {
    for (const auto& s : kFormats) {
      for (const auto& d : kFormats) {
        SCOPED_TRACE(testing::Message() << "format " << s.format << " to " << d.format << ", pad " << pad);
        DWORD ss = 4 * s.bits / 8 + pad, ds = 4 * d.bits / 8 + pad;
        SVC_MEM_INFO* src = Alloc(ss * 2);
        SVC_MEM_INFO* dst = Alloc(ds * 2);
        const uint32_t in[4] = {s.black, s.white, s.red, s.blue};
        for (int x = 0; x < 4; ++x) Put(src, ss, s.bits, x, 0, in[x]);
        for (int x = 0; x < 4; ++x) Put(dst, ds, d.bits, x, 1, 0x1234);
        ASSERT_EQ(Queue(Blit(src, s.format, ss, dst, d.format, ds, 4, 1)), SVC_OK);
        EXPECT_EQ(Pixel(dst, ds, d.bits, 0, 0), 0u) << "not done before its time";
        Finish();
        const uint32_t out[4] = {d.black, d.white, d.red, d.blue};
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst, ds, d.bits, x, 0), out[x]) << "pixel " << x;
        EXPECT_EQ(Pixel(dst, ds, d.bits, 0, 1), 0x1234u) << "row below untouched";
      }
    }
  }
}

TEST_F(EngineTest, ConversionTruncatesAndExpandsLikePixman) {
  for (DWORD pad : {0u, 2u}) {
    SVC_MEM_INFO* a = Alloc(64);
    SVC_MEM_INFO* b = Alloc(64);
    SVC_MEM_INFO* c = Alloc(64);
    Put(a, 4 + pad * 2, 32, 0, 0, 0xFF123456);
    ASSERT_EQ(Queue(Blit(a, 20, 4 + pad * 2, b, 1, 2 + pad, 1, 1)), SVC_OK);
    ASSERT_EQ(Queue(Blit(b, 1, 2 + pad, c, 20, 4 + pad * 2, 1, 1)), SVC_OK);
    Finish();
    EXPECT_EQ(Pixel(b, 2, 16, 0, 0), 0x11AAu);
    EXPECT_EQ(Pixel(c, 4, 32, 0, 0), 0xFF103452u);
  }
}

TEST_F(EngineTest, FillsAndFillRops) {
  struct Case {
    const char* name;
    DWORD colour;
    DWORD rop;
    uint32_t before, after;
  };
  const Case cases[] = {
      {"solid", 0xFFFF0000, 0, 0xFF00FF00, 0xFFFF0000},
      {"pattern invert 0x5a", 0xFFFFFFFF, 0x5A, 0xFF00FF00, 0x00FF00FF},
      {"destination inversion 0xf5 of colour 0", 0, 0xF5, 0xFF00FF00, 0x00FF00FF},
      {"pattern and destination 0xa0", 0xFF0000FF, 0xA0, 0xFF00FFFF, 0xFF0000FF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SVC_MEM_INFO* dst = Alloc(16 * 4 * 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) Put(dst, 16, 32, x, y, c.before);
    HLX_TRANSFER_COMMAND cmd{};
    cmd.dwType = HLX_CMD_FILL;
    cmd.dwColour = c.colour;
    cmd.dwKeyColour = c.rop;
    Destination(&cmd, dst, 20, 16, 4, 4);
    cmd.sDstRect = {1, 1, 3, 4};
    ASSERT_EQ(Queue(cmd), SVC_OK);
    Finish();
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        bool inside = x >= 1 && x < 3 && y >= 1;
        EXPECT_EQ(Pixel(dst, 16, 32, x, y), inside ? c.after : c.before) << x << "," << y;
      }
  }
  // A fill onto RGB565 converts its colour.
  SVC_MEM_INFO* dst = Alloc(8);
  HLX_TRANSFER_COMMAND cmd{};
  cmd.dwType = HLX_CMD_FILL;
  cmd.dwColour = 0xFF00FF00;
  Destination(&cmd, dst, 1, 8, 4, 1);
  ASSERT_EQ(Queue(cmd), SVC_OK);
  Finish();
  EXPECT_EQ(Pixel(dst, 8, 16, 3, 0), 0x07E0u);
}

TEST_F(EngineTest, HardwareRopsOverSourceAndDestination) {
  const uint32_t S = 0xF0F0F0F0, D = 0xFF00FF00;
  struct Case {
    BYTE rop;
    bool source;
    uint32_t expected;
  };
  const Case cases[] = {
      {0x66, true, S ^ D}, {0x88, true, S & D}, {0xEE, true, S | D}, {0x33, true, ~S},
      {0x44, true, S & ~D}, {0x55, false, ~D}, {0xAA, false, D},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "rop 0x" << std::hex << int(c.rop));
    SVC_MEM_INFO* src = Alloc(8);
    SVC_MEM_INFO* dst = Alloc(8);
    Put(src, 8, 32, 0, 0, S);
    Put(src, 8, 32, 1, 0, S);
    Put(dst, 8, 32, 0, 0, D);
    Put(dst, 8, 32, 1, 0, D);
    HLX_TRANSFER_COMMAND cmd = Blit(src, 20, 8, dst, 20, 8, 2, 1);
    cmd.byRop3 = c.rop;
    if (!c.source) {
      cmd.dwSrcValid = cmd.dwSrcRectValid = 0;
      std::memset(reinterpret_cast<uint8_t*>(&cmd) + 184, 0, 32);
      std::memset(&cmd.sSrcRect, 0, sizeof cmd.sSrcRect);
    }
    ASSERT_EQ(Queue(cmd), SVC_OK);
    Finish();
    EXPECT_EQ(Pixel(dst, 8, 32, 1, 0), c.expected);
  }
}

TEST_F(EngineTest, PatternTilesTheSource) {
  SVC_MEM_INFO* src = Alloc(2 * 2 * 4);
  SVC_MEM_INFO* dst = Alloc(5 * 3 * 4);
  const uint32_t p[4] = {1, 2, 3, 4};
  for (int i = 0; i < 4; ++i) Put(src, 8, 32, i % 2, i / 2, p[i]);
  HLX_TRANSFER_COMMAND cmd = Blit(src, 20, 8, dst, 20, 20, 2, 2);
  cmd.dwPatternFromSource = 1;
  cmd.dwDstWidth = 5;
  cmd.dwDstHeight = 3;
  cmd.sDstRect = {0, 0, 5, 3};
  ASSERT_EQ(Queue(cmd), SVC_OK);
  Finish();
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Pixel(dst, 20, 32, x, y), p[(y % 2) * 2 + x % 2]) << x << "," << y;
}

TEST_F(EngineTest, ColourKeys) {
  // Source 565: red, blue; destination 8888: white, black.
  struct Case {
    const char* name;
    DWORD mode;
    DWORD key;
    DWORD mask;
    uint32_t out0, out1;
  };
  const Case cases[] = {
      {"source key skips red", HLX_KEY_SOURCE, 0xFF0000, 0xF8FCF8, 0xFFFFFFFF, 0xFF0000FF},
      {"source key under the mask", HLX_KEY_SOURCE, 0xFC0307, 0xF8FCF8, 0xFFFFFFFF, 0xFF0000FF},
      {"destination key writes over white only", HLX_KEY_DEST, 0xFFFFFF, 0xFFFFFF, 0xFFFF0000, 0xFF000000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SVC_MEM_INFO* src = Alloc(4);
    SVC_MEM_INFO* dst = Alloc(8);
    Put(src, 4, 16, 0, 0, 0xF800);
    Put(src, 4, 16, 1, 0, 0x001F);
    Put(dst, 8, 32, 0, 0, 0xFFFFFFFF);
    Put(dst, 8, 32, 1, 0, 0xFF000000);
    HLX_TRANSFER_COMMAND cmd = Blit(src, 1, 4, dst, 20, 8, 2, 1);
    cmd.dwKeyMode = c.mode;
    cmd.dwKeyColour = c.key;
    cmd.dwKeyMask = c.mask;
    ASSERT_EQ(Queue(cmd), SVC_OK);
    Finish();
    EXPECT_EQ(Pixel(dst, 8, 32, 0, 0), c.out0);
    EXPECT_EQ(Pixel(dst, 8, 32, 1, 0), c.out1);
  }
}

TEST_F(EngineTest, AlphaModes) {
  // White with alpha 0x40 over opaque black.
  struct Case {
    const char* name;
    DWORD mode;
    BYTE global;
    uint32_t source, expected;
  };
  const Case cases[] = {
      {"global 0x80", HLX_ALPHA_GLOBAL, 0x80, 0x40FFFFFF, 0xFF808080},
      {"per pixel, straight", HLX_ALPHA_PERPIXEL, 0, 0x40FFFFFF, 0xFF404040},
      {"per pixel, premultiplied", HLX_ALPHA_PERPIXEL_PREMULT, 0, 0x40404040, 0xFF404040},
      {"per pixel scaled by global 0x80", HLX_ALPHA_GLOBAL_PERPIXEL, 0x80, 0x40FFFFFF, 0xFF202020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SVC_MEM_INFO* src = Alloc(4);
    SVC_MEM_INFO* dst = Alloc(4);
    Put(src, 4, 32, 0, 0, c.source);
    Put(dst, 4, 32, 0, 0, 0xFF000000);
    HLX_TRANSFER_COMMAND cmd = Blit(src, 20, 4, dst, 20, 4, 1, 1);
    cmd.dwAlphaMode = c.mode;
    cmd.byGlobalAlpha = c.global;
    ASSERT_EQ(Queue(cmd), SVC_OK);
    Finish();
    EXPECT_EQ(Pixel(dst, 4, 32, 0, 0), c.expected);
  }
}

TEST_F(EngineTest, PalettisedSources) {
  struct Case {
    DWORD format;
    DWORD bits;
    uint8_t bytes[2];  // indices, the first pixel in the high bits
    int indices[4];
  };
  const Case cases[] = {
      {SVC_PIXEL_FORMAT_PAL8, 8, {3, 200}, {3, 200, -1, -1}},
      {SVC_PIXEL_FORMAT_PAL4, 4, {0x3C, 0x01}, {3, 12, 0, 1}},
      {SVC_PIXEL_FORMAT_PAL1, 1, {0xA0, 0}, {1, 0, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    SVC_MEM_INFO* src = Alloc(4);
    SVC_MEM_INFO* pal = Alloc(1024);
    SVC_MEM_INFO* dst = Alloc(16);
    std::memcpy(src->pvCpuVAddr, c.bytes, 2);
    for (int i = 0; i < 256; ++i) Put(pal, 1024, 32, i, 0, 0xFF000000u | i * 0x010101u);
    int n = c.bits == 8 ? 2 : 4;
    HLX_TRANSFER_COMMAND cmd = Blit(src, c.format, 4, dst, 20, 16, n, 1);
    cmd.dwType = HLX_CMD_PALETTE_BLIT;
    cmd.dwColour = 20;
    cmd.dwKeyColour = c.bits;
    cmd.dwKeyMask = pal->dwDevVAddr;
    ASSERT_EQ(Queue(cmd), SVC_OK);
    Finish();
    for (int x = 0; x < n; ++x) EXPECT_EQ(Pixel(dst, 16, 32, x, 0), 0xFF000000u | c.indices[x] * 0x010101u) << x;
  }
}

// A rotated copy with nothing else to it goes the fast way; with a global alpha of 255 the
// same copy goes pixel by pixel. Both place and convert every pixel alike, for each
// rotation, format pair and an area that is not a multiple of 16.
TEST_F(EngineTest, PlainRotationsMatchThePixelByPixelPath) {
  struct Pair {
    DWORD src;
    int srcBits;
    DWORD dst;
    int dstBits;
  } const pairs[] = {{20, 32, 1, 16}, {1, 16, 20, 32}, {20, 32, 18, 16}, {19, 16, 20, 32}, {1, 16, 1, 16}};
  const LONG w = 21, h = 13;
  for (const Pair& p : pairs) {
    for (DWORD rotation : {1u, 2u, 3u}) {
      SCOPED_TRACE(testing::Message() << "formats " << p.src << " -> " << p.dst << ", rotation " << rotation);
      const DWORD srcStride = 32 * 4, dstStride = 48 * 4;
      SVC_MEM_INFO* src = Alloc(srcStride * 24);
      SVC_MEM_INFO* fast = Alloc(dstStride * 48);
      SVC_MEM_INFO* slow = Alloc(dstStride * 48);
      auto* bytes = static_cast<uint8_t*>(src->pvCpuVAddr);
      // Opaque pixels: a global alpha of 255 then leaves every colour as it is.
      for (DWORD i = 0; i < srcStride * 24; ++i) {
        bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        if (p.src == 20 && i % 4 == 3) bytes[i] = 0xFF;
        if (p.src == 19 && i % 2 == 1) bytes[i] |= 0xF0;
      }
      std::memset(fast->pvCpuVAddr, 0x5A, dstStride * 48);
      std::memset(slow->pvCpuVAddr, 0x5A, dstStride * 48);
      for (SVC_MEM_INFO* dst : {fast, slow}) {
        HLX_TRANSFER_COMMAND c = Blit(src, p.src, srcStride, dst, p.dst, dstStride, w, h);
        c.dwSrcWidth = 30, c.dwSrcHeight = 22;
        c.sSrcRect = {5, 7, 5 + w, 7 + h};
        c.dwRotation = rotation;
        c.dwDstWidth = 40, c.dwDstHeight = 40;
        c.sDstRect = {3, 2, 3 + w, 2 + h};
        if (dst == slow) c.dwAlphaMode = HLX_ALPHA_GLOBAL, c.byGlobalAlpha = 255;
        ASSERT_EQ(Queue(c), SVC_OK);
        Finish();
      }
      EXPECT_EQ(std::memcmp(fast->pvCpuVAddr, slow->pvCpuVAddr, dstStride * 48), 0);
      int changed = 0;
      for (DWORD i = 0; i < dstStride * 48; ++i) changed += static_cast<uint8_t*>(fast->pvCpuVAddr)[i] != 0x5A;
      EXPECT_GT(changed, static_cast<int>(w * h)) << "the rotation wrote its area";
      for (SVC_MEM_INFO* m : {src, fast, slow}) ServicesFreeDeviceMemory(&dev_, m);
    }
  }
}

// The engine keeps its pixman images between commands: a copy after a rotation from the
// same source reads it untransformed, and a block refilled and read with another format
// and stride is read with its new layout. Each result is compared with the pixel-by-pixel
// path (a global alpha of 255 over opaque pixels).
TEST_F(EngineTest, KeptImagesFollowEachCommandsLayout) {
  struct Step {
    DWORD format, stride, rotation;
    LONG srcTop;
  } const steps[] = {{20, 32 * 4, 1, 3}, {20, 32 * 4, 0, 3}, {20, 32 * 4, 0, 0}, {1, 24 * 2, 0, 5},
                     {1, 24 * 2, 3, 1}, {20, 40 * 4, 0, 2}};
  const LONG w = 11, h = 9;
  const DWORD srcBytes = 40 * 4 * 20, dstStride = 32 * 2, dstBytes = dstStride * 32;
  SVC_MEM_INFO* src = Alloc(srcBytes);
  SVC_MEM_INFO* fast = Alloc(dstBytes);
  SVC_MEM_INFO* slow = Alloc(dstBytes);
  auto* bytes = static_cast<uint8_t*>(src->pvCpuVAddr);
  for (const Step& step : steps) {
    SCOPED_TRACE(testing::Message() << "format " << step.format << ", stride " << step.stride << ", rotation "
                                    << step.rotation << ", source top " << step.srcTop);
    for (DWORD i = 0; i < srcBytes; ++i) {
      bytes[i] = static_cast<uint8_t>((i + step.stride + step.rotation) * 2654435761u >> 13);
      if (step.format == 20 && i % 4 == 3) bytes[i] = 0xFF;
    }
    for (SVC_MEM_INFO* dst : {fast, slow}) {
      std::memset(dst->pvCpuVAddr, 0x5A, dstBytes);
      HLX_TRANSFER_COMMAND c = Blit(src, step.format, step.stride, dst, 1, dstStride, w, h);
      c.dwSrcWidth = 16, c.dwSrcHeight = 18;
      c.sSrcRect = {2, step.srcTop, 2 + w, step.srcTop + h};
      c.dwRotation = step.rotation;
      c.dwDstWidth = 24, c.dwDstHeight = 24;
      c.sDstRect = {1, 4, 1 + w, 4 + h};
      if (dst == slow) c.dwAlphaMode = HLX_ALPHA_GLOBAL, c.byGlobalAlpha = 255;
      ASSERT_EQ(Queue(c), SVC_OK);
      Finish();
    }
    EXPECT_EQ(std::memcmp(fast->pvCpuVAddr, slow->pvCpuVAddr, dstBytes), 0);
  }
  for (SVC_MEM_INFO* m : {src, fast, slow}) ServicesFreeDeviceMemory(&dev_, m);
}

// A queued palette blit holds its palette: waiting on the palette's block waits for the
// blit, so a caller that waits before refilling the palette draws with the old entries.
TEST_F(EngineTest, PaletteIsInUseUntilItsBlitIsDone) {
  Set("svc.blit.time", "10");
  SVC_MEM_INFO* src = Alloc(4);
  SVC_MEM_INFO* pal = Alloc(1024);
  SVC_MEM_INFO* dst = Alloc(16);
  static_cast<uint8_t*>(src->pvCpuVAddr)[0] = 1;
  Put(pal, 1024, 32, 1, 0, 0xFF00FF00u);  // entry 1 green
  HLX_TRANSFER_COMMAND cmd = Blit(src, SVC_PIXEL_FORMAT_PAL8, 4, dst, 20, 16, 1, 1);
  cmd.dwType = HLX_CMD_PALETTE_BLIT;
  cmd.dwColour = 20;
  cmd.dwKeyColour = 8;
  cmd.dwKeyMask = pal->dwDevVAddr;
  ASSERT_EQ(Queue(cmd), SVC_OK);
  EXPECT_EQ(HLX2DQueryBlitsComplete(&dev_, pal->dwSyncObject, 0), SVC_ERROR_PENDING);
  board::WaitUntil([&] { return HLX2DQueryBlitsComplete(&dev_, pal->dwSyncObject, 0) != SVC_ERROR_PENDING; },
                   std::nullopt, board::WaitKind::Plain);
  Put(pal, 1024, 32, 1, 0, 0xFFFF0000u);  // refilled red once the palette is free
  Finish();
  EXPECT_EQ(Pixel(dst, 16, 32, 0, 0), 0xFF00FF00u);
  const DWORD palSync = pal->dwSyncObject;
  EXPECT_EQ(HLX2DQueryBlitsComplete(&dev_, palSync, 0), SVC_OK);
  // Once its block is freed, the sync object is no block's.
  ASSERT_EQ(ServicesFreeDeviceMemory(&dev_, pal), SVC_OK);
  EXPECT_EQ(HLX2DQueryBlitsComplete(&dev_, palSync, 0), SVC_ERROR_INVALID_PARAMS);
}

// Type 3 and type 10 onto each destination format: a fill of red, and a palette of the
// four colours read through indices of every width.
TEST_F(EngineTest, FillsAndPaletteBlitsIntoEveryDestinationFormat) {
  struct Source {
    DWORD format;
    DWORD bits;
    uint8_t byte;  // indices 0-3, the first pixel in the high bits
    int indices[4];
  };
  const Source sources[] = {
      {SVC_PIXEL_FORMAT_PAL8, 8, 2, {2, -1, -1, -1}},
      {SVC_PIXEL_FORMAT_PAL4, 4, 0x31, {3, 1, -1, -1}},
      {SVC_PIXEL_FORMAT_PAL2, 2, 0x1B, {0, 1, 2, 3}},
      {SVC_PIXEL_FORMAT_PAL1, 1, 0x50, {0, 1, 0, 1}},
  };
  for (const auto& d : kFormats) {
    SCOPED_TRACE(testing::Message() << "destination format " << d.format);
    const DWORD stride = 4 * d.bits / 8;
    const uint32_t colours[4] = {d.black, d.white, d.red, d.blue};
    SVC_MEM_INFO* dst = Alloc(stride);
    HLX_TRANSFER_COMMAND fill{};
    fill.dwType = HLX_CMD_FILL;
    fill.dwColour = 0xFFFF0000;
    Destination(&fill, dst, d.format, stride, 4, 1);
    ASSERT_EQ(Queue(fill), SVC_OK);
    Finish();
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(dst, stride, d.bits, x, 0), d.red) << "fill, pixel " << x;

    SVC_MEM_INFO* pal = Alloc(1024);
    const uint32_t argb[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF0000FF};
    for (int i = 0; i < 4; ++i) Put(pal, 1024, 32, i, 0, argb[i]);
    for (const auto& s : sources) {
      SCOPED_TRACE(testing::Message() << s.bits << " bits per index");
      SVC_MEM_INFO* src = Alloc(4);
      std::memcpy(src->pvCpuVAddr, &s.byte, 1);
      const int n = static_cast<int>(8 / s.bits < 4 ? 8 / s.bits : 4);
      HLX_TRANSFER_COMMAND cmd = Blit(src, s.format, 4, dst, d.format, stride, n, 1);
      cmd.dwType = HLX_CMD_PALETTE_BLIT;
      cmd.dwColour = SVC_PIXEL_FORMAT_ARGB8888;
      cmd.dwKeyColour = s.bits;
      cmd.dwKeyMask = pal->dwDevVAddr;
      ASSERT_EQ(Queue(cmd), SVC_OK);
      Finish();
      for (int x = 0; x < n; ++x) EXPECT_EQ(Pixel(dst, stride, d.bits, x, 0), colours[s.indices[x]]) << "pixel " << x;
    }
  }
}

TEST_F(EngineTest, OverlappingCopyInOneBlock) {
  SVC_MEM_INFO* m = Alloc(8 * 4);
  for (int x = 0; x < 8; ++x) Put(m, 32, 32, x, 0, x + 1);
  for (DWORD stride : {32u, 30u}) {  // pixman's path and the engine's
    for (int x = 0; x < 7; ++x) Put(m, stride, 32, x, 0, x + 1);
    HLX_TRANSFER_COMMAND cmd = Blit(m, 20, stride, m, 20, stride, 6, 1);
    cmd.dwSrcWidth = cmd.dwDstWidth = 7;
    cmd.sDstRect = {1, 0, 7, 1};
    ASSERT_EQ(Queue(cmd), SVC_OK);
    Finish();
    for (int x = 1; x < 7; ++x) EXPECT_EQ(Pixel(m, stride, 32, x, 0), static_cast<uint32_t>(x)) << x;
  }
}

TEST_F(EngineTest, RefusesCommandsThatReachOutsideTheirMemory) {
  SVC_MEM_INFO* src = Alloc(16 * 16 * 4);
  SVC_MEM_INFO* pal = Alloc(64);
  SVC_MEM_INFO* dst = Alloc(16 * 16 * 2);
  SVC_MEM_INFO* small = Alloc(64);
  // A block in another memory context: out of this transfer context's reach.
  HANDLE otherContext = nullptr;
  SVC_HEAP_RECORD otherHeaps[SVC_MAX_HEAPS];
  DWORD n = 0;
  ASSERT_EQ(ServicesCreateMemoryContext(&dev_, &otherContext, &n, otherHeaps), SVC_OK);
  SVC_MEM_INFO* foreign = nullptr;
  ASSERT_EQ(ServicesAllocDeviceMemory(&dev_, otherHeaps[0].hHeap, 3, 4096, 16, &foreign), SVC_OK);

  const HLX_TRANSFER_COMMAND base = Blit(src, 20, 64, dst, 1, 32, 16, 16);
  struct Case {
    const char* name;
    std::function<void(HLX_TRANSFER_COMMAND&)> change;
  };
  const Case cases[] = {
      {"unknown type", [](HLX_TRANSFER_COMMAND& c) { c.dwType = 2; }},
      {"reserved byte set", [](HLX_TRANSFER_COMMAND& c) { reinterpret_cast<uint8_t*>(&c)[100] = 1; }},
      {"reserved byte after the source rectangle", [](HLX_TRANSFER_COMMAND& c) { reinterpret_cast<uint8_t*>(&c)[336] = 1; }},
      {"reserved byte after the destination rectangle",
       [](HLX_TRANSFER_COMMAND& c) { reinterpret_cast<uint8_t*>(&c)[388] = 1; }},
      {"source rectangle not valid", [](HLX_TRANSFER_COMMAND& c) { c.dwSrcRectValid = 0; }},
      {"two destination rectangles", [](HLX_TRANSFER_COMMAND& c) { c.dwDstRectCount = 2; }},
      {"destination format RGB888", [](HLX_TRANSFER_COMMAND& c) { c.dwDstFormat = 3; }},
      {"source format unknown", [](HLX_TRANSFER_COMMAND& c) { c.dwSrcFormat = 7; }},
      {"destination not valid", [](HLX_TRANSFER_COMMAND& c) { c.dwDstValid = 0; }},
      {"access not 3", [](HLX_TRANSFER_COMMAND& c) { c.dwSrcAccess = 1; }},
      {"rectangle beyond the surface", [](HLX_TRANSFER_COMMAND& c) { c.sDstRect = {1, 0, 17, 16}; }},
      {"negative rectangle", [](HLX_TRANSFER_COMMAND& c) { c.sDstRect = {-1, 0, 15, 16}, c.sSrcRect = {0, 0, 16, 16}; }},
      {"negative source rectangle", [](HLX_TRANSFER_COMMAND& c) { c.sSrcRect = {-1, 0, 15, 16}; }},
      {"inverted rectangle", [](HLX_TRANSFER_COMMAND& c) { c.sDstRect = {16, 0, 0, 16}; }},
      {"source rectangle beyond its surface", [](HLX_TRANSFER_COMMAND& c) { c.sSrcRect = {1, 0, 17, 16}; }},
      {"stride shorter than a row", [](HLX_TRANSFER_COMMAND& c) { c.dwDstStride = 30; }},
      {"surface taller than its block", [](HLX_TRANSFER_COMMAND& c) { c.dwDstHeight = 17; }},
      {"stride that leaves the block", [](HLX_TRANSFER_COMMAND& c) { c.dwSrcStride = 68; }},
      {"address in no block", [](HLX_TRANSFER_COMMAND& c) { c.dwSrcDevVAddr = 0x0FFFFFF0; }},
      {"address near the end of a block", [&](HLX_TRANSFER_COMMAND& c) { c.dwDstDevVAddr = dst->dwDevVAddr + 500; }},
      {"sync object of another block", [&](HLX_TRANSFER_COMMAND& c) { c.dwDstSyncObject = small->dwSyncObject; }},
      {"block of another memory context",
       [&](HLX_TRANSFER_COMMAND& c) { c.dwSrcDevVAddr = foreign->dwDevVAddr, c.dwSrcSyncObject = foreign->dwSyncObject; }},
      {"sizes differ", [](HLX_TRANSFER_COMMAND& c) { c.sSrcRect = {0, 0, 8, 16}; }},
      {"rotated area beyond the surface", [](HLX_TRANSFER_COMMAND& c) { c.dwRotation = 2, c.sDstRect = {0, 0, 16, 17}; }},
      {"palette beyond its block",
       [&](HLX_TRANSFER_COMMAND& c) {
         c.dwType = HLX_CMD_PALETTE_BLIT, c.dwColour = 20, c.dwSrcFormat = 14, c.dwKeyColour = 8,
         c.dwKeyMask = pal->dwDevVAddr;
       }},
      {"bits per index that differ from the format",
       [&](HLX_TRANSFER_COMMAND& c) {
         c.dwType = HLX_CMD_PALETTE_BLIT, c.dwColour = 20, c.dwSrcFormat = 15, c.dwKeyColour = 8,
         c.dwKeyMask = src->dwDevVAddr;
       }},
      {"fill with a source", [](HLX_TRANSFER_COMMAND& c) { c.dwType = HLX_CMD_FILL; }},
      {"key colour without key mode", [](HLX_TRANSFER_COMMAND& c) { c.dwKeyColour = 5; }},
      {"rotation 4", [](HLX_TRANSFER_COMMAND& c) { c.dwRotation = 4; }},
  };
  std::vector<uint8_t> before(static_cast<uint8_t*>(dst->pvCpuVAddr), static_cast<uint8_t*>(dst->pvCpuVAddr) + 512);
  std::memset(src->pvCpuVAddr, 0x5A, 16 * 16 * 4);
  auto refuseAll = [&] {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      HLX_TRANSFER_COMMAND cmd = base;
      c.change(cmd);
      EXPECT_EQ(Queue(cmd), SVC_ERROR_BAD_COMMAND);
      EXPECT_EQ(services::backend::PendingTransfers(), 0u);
    }
  };
  refuseAll();
  EXPECT_EQ(HLXQueueTransfer(nullptr, &base), SVC_ERROR_BAD_HANDLE);
  EXPECT_EQ(HLXQueueTransfer(transfer_, nullptr), SVC_ERROR_INVALID_PARAMS);
  EXPECT_EQ(std::memcmp(before.data(), dst->pvCpuVAddr, 512), 0);
  ASSERT_EQ(Queue(base), SVC_OK) << "the base command itself is good";
  Finish();
  // Once the base was accepted, commands that differ from it only in their rectangles are
  // checked again there alone: each case is still refused.
  std::memcpy(before.data(), dst->pvCpuVAddr, 512);
  SCOPED_TRACE("after the base command was accepted");
  refuseAll();
  EXPECT_EQ(std::memcmp(before.data(), dst->pvCpuVAddr, 512), 0);
}

// An accepted command checked again after its blocks changed, or in another memory
// context, is checked in full.
TEST_F(EngineTest, AnAcceptedCommandIsCheckedAfreshWhereItsMemoryChanged) {
  SVC_MEM_INFO* src = Alloc(16 * 16 * 4);
  SVC_MEM_INFO* dst = Alloc(16 * 16 * 2);
  HLX_TRANSFER_COMMAND cmd = Blit(src, 20, 64, dst, 1, 32, 16, 16);
  ASSERT_EQ(Queue(cmd), SVC_OK);
  Finish();

  // The same command through a transfer context of another memory context.
  HANDLE otherContext = nullptr, otherTransfer = nullptr;
  SVC_HEAP_RECORD otherHeaps[SVC_MAX_HEAPS];
  DWORD n = 0;
  ASSERT_EQ(ServicesCreateMemoryContext(&dev_, &otherContext, &n, otherHeaps), SVC_OK);
  ASSERT_EQ(HLXCreateTransferContext(&dev_, HLX_TRANSFER_CONTEXT_2D, &otherContext, &otherTransfer), SVC_OK);
  EXPECT_EQ(HLXQueueTransfer(otherTransfer, &cmd), SVC_ERROR_BAD_COMMAND);

  // The destination freed and a smaller block in its place, named with its own sync object:
  // the surface leaves it.
  const uint32_t dstAddr = dst->dwDevVAddr;
  ASSERT_EQ(ServicesFreeDeviceMemory(&dev_, dst), SVC_OK);
  SVC_MEM_INFO* small = Alloc(64);
  ASSERT_EQ(small->dwDevVAddr, dstAddr);
  cmd.dwDstSyncObject = small->dwSyncObject;
  ASSERT_EQ(Queue(cmd), SVC_ERROR_BAD_COMMAND);
  cmd.sDstRect = cmd.sSrcRect = {0, 0, 16, 1};
  cmd.dwDstHeight = cmd.dwSrcHeight = 1;
  ASSERT_EQ(Queue(cmd), SVC_OK) << "one row fits";
  // Only the rectangles change from the command just accepted, and the source is freed.
  ASSERT_EQ(ServicesFreeDeviceMemory(&dev_, src), SVC_OK);
  cmd.sDstRect = cmd.sSrcRect = {0, 0, 8, 1};
  EXPECT_EQ(Queue(cmd), SVC_ERROR_BAD_COMMAND);
  EXPECT_EQ(HLXDestroyTransferContext(otherTransfer), SVC_OK);

  // A rotated surface need not lie in its block, only the area written: accepted for a
  // rectangle whose area fits, refused for a larger one whose area leaves the block.
  SVC_MEM_INFO* tall = Alloc(16 * 32 * 4);
  SVC_MEM_INFO* turned = Alloc(16 * 16 * 2);
  HLX_TRANSFER_COMMAND turn = Blit(tall, 20, 64, turned, 1, 32, 16, 8);
  turn.dwRotation = HLX_ROTATE_180;
  turn.dwSrcHeight = turn.dwDstHeight = 32;
  ASSERT_EQ(Queue(turn), SVC_OK);
  turn.sDstRect = turn.sSrcRect = {0, 0, 16, 24};
  EXPECT_EQ(Queue(turn), SVC_ERROR_BAD_COMMAND);
}

TEST_F(EngineTest, FreedBlockStaysWhileACommandWritesIt) {
  SVC_MEM_INFO* src = Alloc(64);
  SVC_MEM_INFO* dst = Alloc(64);
  ASSERT_EQ(Queue(Blit(src, 20, 64, dst, 20, 64, 16, 1)), SVC_OK);
  EXPECT_EQ(ServicesFreeDeviceMemory(&dev_, dst), SVC_OK);
  EXPECT_EQ(ServicesFreeDeviceMemory(&dev_, src), SVC_OK);
  Finish();  // runs on bytes the queue still holds; a sanitizer build catches a use after free
  EXPECT_EQ(ServicesFreeDeviceMemory(&dev_, dst), SVC_ERROR_INVALID_PARAMS) << "freed once only";
}

}  // namespace
