// KZM2DBlt turns a descriptor into one 408-byte transfer command: each case checks the
// command byte for byte (every byte not named must be 0), or the refusal and that
// nothing reached the queue.
#include <climits>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "blit_fixture.h"

namespace {

// One span of the command to check: its offset and size in bytes and the value it must hold. The
// size must be 1 to 4, since the span is copied into a 32-bit value.
struct Field {
  const char* name;
  size_t offset;
  size_t size;
  uint32_t value;
};

// Fixture for the command tests. SetUp builds a context, its frame buffer, a source memory, a
// palette memory and the base descriptor desc_. Each case copies desc_, changes the copy and
// checks the command the backend was last offered.
class BlitRequestTest : public BlitTest {
 protected:
  void SetUp() override {
    BlitTest::SetUp();
    // Set before any request, so LastOffered can return the command each case queues.
    services::backend::KeepLastOffered();
    // The context comes first because the frame buffer and both allocations are made from it;
    // TearDown closes it only after freeing them.
    ASSERT_EQ(KZM2DCreateDeviceContext(1, &ctx_, 0), BLIT_OK);
    ASSERT_EQ(KZM2DGetFrameBuffer(ctx_, 0, &fb_), BLIT_OK);
    // 128 rows of 512 bytes: the 84 rows of 125 ARGB8888 pixels (500 bytes each) fit with their
    // row padding.
    ASSERT_EQ(AllocBlitMemory(ctx_, 128 * 512, 128, 0, &src_), BLIT_OK);
    // Room for the palette offset of 64 that the palettised cases add to this memory's device
    // address.
    ASSERT_EQ(AllocBlitMemory(ctx_, 2048, 16, 0, &pal_), BLIT_OK);
    // blitwick's own request: the 125 x 84 picture to (20, 20) of the RGB565 screen.
    desc_ = {};
    desc_.dwRop = 0xCC;
    desc_.pDstMem = fb_;
    // 800 RGB565 pixels of 2 bytes make a 1600-byte row, which is also why a 16-row shift in the
    // rotated cases is 16 * 1600 bytes.
    desc_.lDstStride = 1600;
    desc_.lDstX = 20;
    desc_.lDstY = 20;
    // The destination rectangle runs from (20, 20) to (20 + 125, 20 + 84) = (145, 104), the
    // default that Destination and the clip tests expect.
    desc_.lDstWidth = 125;
    desc_.lDstHeight = 84;
    desc_.lDstFormat = BLIT_FMT_RGB565;
    desc_.lDstSurfWidth = 800;
    desc_.lDstSurfHeight = 480;
    desc_.pSrcMem = src_;
    // 512 is at least the 125 × 4 = 500 bytes of a source row.
    desc_.lSrcStride = 512;
    desc_.lSrcWidth = 125;
    desc_.lSrcHeight = 84;
    desc_.lSrcFormat = BLIT_FMT_ARGB8888;
    desc_.lSrcSurfWidth = 125;
    desc_.lSrcSurfHeight = 84;
  }
  void TearDown() override {
    // Waits on the frame buffer before freeing the memories and closing the context they came
    // from; tests that queued nothing also pass through here.
    WaitForBlits(ctx_, fb_, 1);
    FreeBlitMemory(ctx_, src_);
    FreeBlitMemory(ctx_, pal_);
    CloseBlitContext(ctx_);
    BlitTest::TearDown();
  }

  // The fields of a type-1 blit with the source part of the base request.
  std::vector<Field> Copy() const {
    // Offsets are bytes into the command. "source right" and "source bottom" cover the full 125 ×
    // 84 source, so cases that clip or rotate replace them through With.
    return {{"type", 4, 4, HLX_CMD_BLIT},
            {"source valid", 180, 4, 1},
            {"source address", 184, 4, src_->dwDevAddress},
            {"source width", 188, 4, 125},
            {"source height", 192, 4, 84},
            {"source stride", 196, 4, 512},
            {"source format", 200, 4, 20},
            {"source access", 204, 4, 3},
            {"source sync", 212, 4, src_->psMemInfo->dwSyncObject},
            {"source rect valid", 316, 4, 1},
            {"source left", 320, 4, 0},
            {"source top", 324, 4, 0},
            {"source right", 328, 4, 125},
            {"source bottom", 332, 4, 84}};
  }
  // The destination part of the base request, with its rectangle (20, 20, 145, 104).
  std::vector<Field> Destination(uint32_t address, uint32_t w = 800, uint32_t h = 480, HLX_RECT r = {20, 20, 145, 104}) const {
    // address differs from the frame buffer's own only in rotated cases, which shift it to an
    // aligned block. w and h are the surface size as the command sees it, swapped to 480 × 800 for
    // 90 and 270 degrees.
    return {{"destination valid", 280, 4, 1},
            {"destination address", 284, 4, address},
            {"destination width", 288, 4, w},
            {"destination height", 292, 4, h},
            {"destination stride", 296, 4, 1600},
            {"destination format", 300, 4, 1},
            {"destination access", 304, 4, 3},
            {"destination sync", 312, 4, fb_->psMemInfo->dwSyncObject},
            {"destination rects", 368, 4, 1},
            {"destination left", 372, 4, static_cast<uint32_t>(r.lLeft)},
            {"destination top", 376, 4, static_cast<uint32_t>(r.lTop)},
            {"destination right", 380, 4, static_cast<uint32_t>(r.lRight)},
            {"destination bottom", 384, 4, static_cast<uint32_t>(r.lBottom)}};
  }
  // Takes a by value and appends b, so neither argument changes. It does not merge fields that
  // share an offset, so overrides must go through With.
  static std::vector<Field> Join(std::vector<Field> a, const std::vector<Field>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Replaces fields of the same offset, adds the others.
  static std::vector<Field> With(std::vector<Field> base, const std::vector<Field>& changes) {
    for (const auto& c : changes) {
      bool replaced = false;
      for (auto& f : base)
        if (f.offset == c.offset) f = c, replaced = true;
      if (!replaced) base.push_back(c);
    }
    return base;
  }

  // Works in two passes. First, each field's bytes are read into a zeroed 32-bit value, compared,
  // and marked as covered. Then every byte no field covered must be 0, so a stray write anywhere
  // in the command fails the test.
  static void ExpectCommand(const HLX_TRANSFER_COMMAND& cmd, const std::vector<Field>& fields) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&cmd);
    // Each field's offset plus size must stay within sizeof cmd, since this vector is indexed by
    // them.
    std::vector<bool> named(sizeof cmd, false);
    for (const auto& f : fields) {
      uint32_t actual = 0;
      // A 1-byte field such as the ROP at byte 37 leaves the rest of the zeroed value untouched.
      std::memcpy(&actual, bytes + f.offset, f.size);
      EXPECT_EQ(actual, f.value) << f.name << " (byte " << f.offset << ")";
      for (size_t i = 0; i < f.size; ++i) named[f.offset + i] = true;
    }
    for (size_t i = 0; i < sizeof cmd; ++i)
      if (!named[i]) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i << " is named by no field";
      }
  }

  BlitContext* ctx_ = nullptr;
  BlitMemory* fb_ = nullptr;
  BlitMemory* src_ = nullptr;
  BlitMemory* pal_ = nullptr;
  // The base request, refilled by SetUp for every test.
  // ConstantRopsLeaveTheirColourInTheDescriptor and ClipThatLeavesNothingQueuesNothing pass it
  // without copying.
  BlitDescriptor desc_{};
};

// For each case: copy desc_, apply the change, and queue through QueueClippedBlit with one clip
// rectangle or none. Then expect exactly one offered command and compare it byte for byte with the
// case's fields.
TEST_F(BlitRequestTest, CommandsByteForByte) {
  // Captured by the expectation lambdas, which add the rotation shifts to it.
  const uint32_t fbAddr = fb_->dwDevAddress;
  struct Case {
    const char* name;
    std::function<void(BlitDescriptor&)> change;
    std::function<std::vector<Field>()> expected;
    // The all-zero default means no clip; the loop tells the two apart by lRight alone.
    BlitClipRect clip = {0, 0, 0, 0};
  };
  // Cases whose expectation names only a type and a destination, such as rop 0x00, thereby require
  // every source, colour and key byte to be 0.
  const Case cases[] = {
      {"picture copy", [](BlitDescriptor&) {}, [&] { return Join(Copy(), Destination(fbAddr)); }},
      {"clipped on right and bottom", [](BlitDescriptor&) {},
       [&] {
         // Clip (0, 0, 100, 50) cuts the destination (20, 20, 145, 104) to (20, 20, 100, 50),
         // which is 80 × 30. The source keeps its left and top at 0 and ends at 80 and 30.
         return Join(With(Copy(), {{"source right", 328, 4, 80}, {"source bottom", 332, 4, 30}}),
                     Destination(fbAddr, 800, 480, {20, 20, 100, 50}));
       },
       {0, 0, 100, 50}},
      {"clipped on left and top", [](BlitDescriptor&) {},
       [&] {
         // Clip (30, 25, 800, 480) takes 10 columns and 5 rows off the destination's start, and
         // the source loses the same from its left and top.
         return Join(With(Copy(), {{"source left", 320, 4, 10}, {"source top", 324, 4, 5}}),
                     Destination(fbAddr, 800, 480, {30, 25, 145, 104}));
       },
       {30, 25, 800, 480}},
      {"rop 0x00 fills with 0",
       [](BlitDescriptor& d) { d.dwRop = 0x00, d.dwFillColour = 0x123456; },
       [&] { return Join({{"type", 4, 4, HLX_CMD_FILL}}, Destination(fbAddr)); }},
      {"rop 0xff fills with white",
       [](BlitDescriptor& d) { d.dwRop = 0xFF; },
       [&] { return Join({{"type", 4, 4, HLX_CMD_FILL}, {"colour", 8, 4, 0xFFFFFFFF}}, Destination(fbAddr)); }},
      {"rop 0xf0 without pattern surface fills with the colour",
       [](BlitDescriptor& d) { d.dwRop = 0xF0, d.dwFillColour = 0x00FF00; },
       [&] { return Join({{"type", 4, 4, HLX_CMD_FILL}, {"colour", 8, 4, 0x00FF00}}, Destination(fbAddr)); }},
      {"rop 0xf0 with pattern surface reads the source",
       [](BlitDescriptor& d) { d.dwRop = 0xF0, d.dwFlags = BLIT_FLAG_PATTERN_SURFACE; },
       [&] { return Join(With(Copy(), {{"pattern", 56, 4, 1}}), Destination(fbAddr)); }},
      {"rop 0x5a is a fill with its rop",
       [](BlitDescriptor& d) { d.dwRop = 0x5A, d.dwFillColour = 0xFF; },
       [&] {
         // The descriptor's colour goes to byte 8 and the ROP code to byte 12, with no source
         // part. For rop 0x00, by contrast, byte 8 stays 0 although dwFillColour was 0x123456.
         return Join({{"type", 4, 4, HLX_CMD_FILL}, {"colour", 8, 4, 0xFF}, {"fill rop", 12, 4, 0x5A}},
                     Destination(fbAddr));
       }},
      {"rop 0x66 is a hardware rop over the source",
       [](BlitDescriptor& d) { d.dwRop = 0x66; },
       [&] { return Join(With(Copy(), {{"rop", 37, 1, 0x66}}), Destination(fbAddr)); }},
      {"rop 0x55 inverts the destination",
       [](BlitDescriptor& d) { d.dwRop = 0x55, d.dwFillColour = 0x777; },
       [&] {
         // 0x55 is a fill with fill ROP 0xF5, while the ROP byte holds 0x55. dwFillColour 0x777
         // does not reach byte 8, which stays 0.
         return Join({{"type", 4, 4, HLX_CMD_FILL}, {"fill rop", 12, 4, 0xF5}, {"rop", 37, 1, 0x55}},
                     Destination(fbAddr));
       }},
      {"rop 0xaa has no source part",
       [](BlitDescriptor& d) { d.dwRop = 0xAA; },
       [&] { return Join({{"type", 4, 4, HLX_CMD_BLIT}, {"rop", 37, 1, 0xAA}}, Destination(fbAddr)); }},
      {"palettised source",
       [this](BlitDescriptor& d) { d.lSrcFormat = BLIT_FMT_PAL8, d.pPalMem = pal_, d.dwPalOffset = 64; },
       [&] {
         // The palette address is the palette memory's device address plus dwPalOffset 64. The
         // palettised source changes the source format code from 20 to 14.
         return Join(With(Copy(), {{"type", 4, 4, HLX_CMD_PALETTE_BLIT},
                                   {"palette format", 8, 4, 20},
                                   {"bits per index", 12, 4, 8},
                                   {"palette address", 16, 4, pal_->dwDevAddress + 64},
                                   {"source format", 200, 4, 14}}),
                     Destination(fbAddr));
       }},
      {"source colour key",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_COLOR_KEY, d.dwColourKey = 0x80C0F0; },
       [&] {
         // The key colour is copied as given; with the ARGB8888 source the mask is 0xFFFFFF and
         // the mode 1.
         return Join(With(Copy(), {{"key", 12, 4, 0x80C0F0}, {"key mask", 16, 4, 0xFFFFFF}, {"key mode", 24, 4, 1}}),
                     Destination(fbAddr));
       }},
      {"colour key on the destination",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_COLOR_KEY | BLIT_FLAG_KEY_ON_DEST, d.dwColourKey = 0xFFFFFF; },
       [&] {
         // With the key on the RGB565 destination the mode is 2. The mask 0xF8FCF8 keeps the top
         // 5, 6 and 5 bits of the three colour bytes, the bits an RGB565 pixel holds.
         return Join(With(Copy(), {{"key", 12, 4, 0xFFFFFF}, {"key mask", 16, 4, 0xF8FCF8}, {"key mode", 24, 4, 2}}),
                     Destination(fbAddr));
       }},
      {"global and per-pixel alpha",
       [](BlitDescriptor& d) {
         // Both alpha flags give alpha mode 4 with the global value at byte 36. In the next cases,
         // the global flag alone gives 3, per-pixel mode 2 gives 2, and per-pixel mode 3 leaves
         // every alpha byte 0.
         d.dwFlags = BLIT_FLAG_GLOBAL_ALPHA | BLIT_FLAG_PERPIXEL_ALPHA, d.byGlobalAlpha = 0x80, d.byAlphaMode = 2;
       },
       [&] { return Join(With(Copy(), {{"alpha mode", 32, 4, 4}, {"global alpha", 36, 1, 0x80}}), Destination(fbAddr)); }},
      {"global alpha alone",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_GLOBAL_ALPHA, d.byGlobalAlpha = 0x40, d.byAlphaMode = 1; },
       [&] { return Join(With(Copy(), {{"alpha mode", 32, 4, 3}, {"global alpha", 36, 1, 0x40}}), Destination(fbAddr)); }},
      {"per-pixel alpha mode 2",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_PERPIXEL_ALPHA, d.byAlphaMode = 2; },
       [&] { return Join(With(Copy(), {{"alpha mode", 32, 4, 2}}), Destination(fbAddr)); }},
      {"per-pixel alpha with an unknown mode sets nothing",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_PERPIXEL_ALPHA, d.byAlphaMode = 3; },
       [&] { return Join(Copy(), Destination(fbAddr)); }},
      // Rotated by 90 or 270 degrees the source is 84 wide and 125 high.
      {"rotation 90",
       [](BlitDescriptor& d) {
         // Only the source sizes change; the destination request stays 125 × 84 at (20, 20).
         d.dwFlags = BLIT_FLAG_ROTATE_90, d.lSrcWidth = 84, d.lSrcHeight = 125, d.lSrcSurfWidth = 84,
         d.lSrcSurfHeight = 125;
       },
       [&] {
         // x 20 lies 4 pixels into the 16-pixel block at 16, so the address moves 16 × 2 = 32
         // bytes. The 4 + 125 = 129 columns pad to 144, and mirrored in that span they become rows
         // 144 − 129 = 15 to 144 − 4 = 140. Rows 20 to 104 become columns.
         return Join(With(Copy(), {{"rotation", 28, 4, 1}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source right", 328, 4, 84}, {"source bottom", 332, 4, 125}}),
                     Destination(fbAddr + 32, 480, 800, {20, 15, 104, 140}));
       }},
      {"rotation 180",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_ROTATE_180; },
       [&] {
         // 180 degrees aligns both axes: 32 bytes for x and 16 rows of 1600 bytes for y 20. x maps
         // to 15..140 as at 90 degrees. y, 4 rows into its block, pads 4 + 84 = 88 to 96 and
         // mirrors to 96 − 88 = 8 through 96 − 4 = 92.
         return Join(With(Copy(), {{"rotation", 28, 4, 2}}),
                     Destination(fbAddr + 32 + 16 * 1600, 800, 480, {15, 8, 140, 92}));
       }},
      {"rotation 270",
       [](BlitDescriptor& d) {
         d.dwFlags = BLIT_FLAG_ROTATE_270, d.lSrcWidth = 84, d.lSrcHeight = 125, d.lSrcSurfWidth = 84,
         d.lSrcSurfHeight = 125;
       },
       [&] {
         // 270 degrees aligns and mirrors y only: 16 rows move the address, rows 20 to 104 become
         // columns 8 to 92, and columns 20 to 145 become rows unchanged.
         return Join(With(Copy(), {{"rotation", 28, 4, 3}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source right", 328, 4, 84}, {"source bottom", 332, 4, 125}}),
                     Destination(fbAddr + 16 * 1600, 480, 800, {8, 20, 92, 145}));
       }},
      // At (40, 20) x and y fall in different 16-pixel blocks: each rotation aligns its own.
      {"rotation 90 at (40, 20)",
       [](BlitDescriptor& d) {
         d.dwFlags = BLIT_FLAG_ROTATE_90, d.lDstX = 40, d.lSrcWidth = 84, d.lSrcHeight = 125, d.lSrcSurfWidth = 84,
         d.lSrcSurfHeight = 125;
       },
       [&] {
         // x 40 is 8 pixels into the block at 32, so the address moves 64 bytes. 8 + 125 = 133
         // pads to 144, giving rows 144 − 133 = 11 to 144 − 8 = 136.
         return Join(With(Copy(), {{"rotation", 28, 4, 1}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source right", 328, 4, 84}, {"source bottom", 332, 4, 125}}),
                     Destination(fbAddr + 64, 480, 800, {20, 11, 104, 136}));
       }},
      {"rotation 180 at (40, 20)",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_ROTATE_180, d.lDstX = 40; },
       [&] {
         // x maps as in the 90-degree case at (40, 20), and y as in the 180-degree case at (20,
         // 20).
         return Join(With(Copy(), {{"rotation", 28, 4, 2}}),
                     Destination(fbAddr + 64 + 16 * 1600, 800, 480, {11, 8, 136, 92}));
       }},
      {"rotation 270 at (40, 20)",
       [](BlitDescriptor& d) {
         d.dwFlags = BLIT_FLAG_ROTATE_270, d.lDstX = 40, d.lSrcWidth = 84, d.lSrcHeight = 125, d.lSrcSurfWidth = 84,
         d.lSrcSurfHeight = 125;
       },
       [&] {
         // With no x alignment, x 40 passes straight into rows 40 to 165.
         return Join(With(Copy(), {{"rotation", 28, 4, 3}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source right", 328, 4, 84}, {"source bottom", 332, 4, 125}}),
                     Destination(fbAddr + 16 * 1600, 480, 800, {8, 40, 92, 165}));
       }},
      // Clipped by 3, 2, 6 and 4 on the left, top, right and bottom: the source loses on
      // the sides the rotation maps there.
      {"clipped unevenly",
       [](BlitDescriptor&) {},
       [&] {
         // Clip (23, 22, 139, 100) trims 3, 2, 6 and 4. Unrotated, the source keeps columns 3 to
         // 125 − 6 = 119 and rows 2 to 84 − 4 = 80.
         return Join(With(Copy(), {{"source left", 320, 4, 3}, {"source top", 324, 4, 2}, {"source right", 328, 4, 119},
                                   {"source bottom", 332, 4, 80}}),
                     Destination(fbAddr, 800, 480, {23, 22, 139, 100}));
       },
       {23, 22, 139, 100}},
      {"clipped unevenly, rotation 90",
       [](BlitDescriptor& d) {
         d.dwFlags = BLIT_FLAG_ROTATE_90, d.lSrcWidth = 84, d.lSrcHeight = 125, d.lSrcSurfWidth = 84,
         d.lSrcSurfHeight = 125;
       },
       [&] {
         // The source's left, top, right and bottom lose the destination's top 2, right 6, bottom
         // 4 (84 − 4 = 80) and left 3 (125 − 3 = 122). The padding span is measured after the
         // clip: x 23 is 7 into its block, and 7 + 116 = 123 pads to 128, giving rows 5 to 121.
         return Join(With(Copy(), {{"rotation", 28, 4, 1}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source left", 320, 4, 2}, {"source top", 324, 4, 6}, {"source right", 328, 4, 80},
                                   {"source bottom", 332, 4, 122}}),
                     Destination(fbAddr + 32, 480, 800, {22, 5, 100, 121}));
       },
       {23, 22, 139, 100}},
      {"clipped unevenly, rotation 180",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_ROTATE_180; },
       [&] {
         // Each source side takes the opposite clip: left 6, top 4, right 125 − 3 = 122, bottom 84
         // − 2 = 82. Clipped y 22 is 6 into its block, and 6 + 78 = 84 pads to 96, giving rows 96
         // − 84 = 12 to 90.
         return Join(With(Copy(), {{"rotation", 28, 4, 2}, {"source left", 320, 4, 6}, {"source top", 324, 4, 4},
                                   {"source right", 328, 4, 122}, {"source bottom", 332, 4, 82}}),
                     Destination(fbAddr + 32 + 16 * 1600, 800, 480, {5, 12, 121, 90}));
       },
       {23, 22, 139, 100}},
      {"clipped unevenly, rotation 270",
       [](BlitDescriptor& d) {
         d.dwFlags = BLIT_FLAG_ROTATE_270, d.lSrcWidth = 84, d.lSrcHeight = 125, d.lSrcSurfWidth = 84,
         d.lSrcSurfHeight = 125;
       },
       [&] {
         // The source's left, top, right and bottom take the bottom 4, left 3, top 2 (84 − 2 = 82)
         // and right 6 (125 − 6 = 119) clips. Clipped rows 22 to 100 turn into columns 12 to 90,
         // as in the 180-degree case.
         return Join(With(Copy(), {{"rotation", 28, 4, 3}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source left", 320, 4, 4}, {"source top", 324, 4, 3}, {"source right", 328, 4, 82},
                                   {"source bottom", 332, 4, 119}}),
                     Destination(fbAddr + 16 * 1600, 480, 800, {12, 23, 90, 139}));
       },
       {23, 22, 139, 100}},
      // Surface sizes of 0 default to the far edges of the rectangles before the clip.
      {"clipped with surface sizes of 0",
       [](BlitDescriptor& d) { d.lDstSurfWidth = d.lDstSurfHeight = d.lSrcSurfWidth = d.lSrcSurfHeight = 0; },
       [&] {
         // The destination surface becomes 20 + 125 = 145 by 20 + 84 = 104. The source's 0 + 125
         // by 0 + 84 equals its given size, so only the destination fields change.
         return Join(With(Copy(), {{"source right", 328, 4, 80}, {"source bottom", 332, 4, 30}}),
                     Destination(fbAddr, 145, 104, {20, 20, 100, 50}));
       },
       {0, 0, 100, 50}},
      {"rotation bits: 90 wins over 270 and 180",
       [](BlitDescriptor& d) {
         // All three bits together give rotation 1 and exactly the plain 90-degree command.
         d.dwFlags = BLIT_FLAG_ROTATE_90 | BLIT_FLAG_ROTATE_180 | BLIT_FLAG_ROTATE_270, d.lSrcWidth = 84,
         d.lSrcHeight = 125, d.lSrcSurfWidth = 84, d.lSrcSurfHeight = 125;
       },
       [&] {
         return Join(With(Copy(), {{"rotation", 28, 4, 1}, {"source width", 188, 4, 84}, {"source height", 192, 4, 125},
                                   {"source right", 328, 4, 84}, {"source bottom", 332, 4, 125}}),
                     Destination(fbAddr + 32, 480, 800, {20, 15, 104, 140}));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlitDescriptor d = desc_;
    c.change(d);
    uint64_t before = services::backend::OfferedCount();
    // A clip is passed only when its right edge is nonzero, so no case here can clip to a zero
    // right edge.
    bool clipped = c.clip.lRight != 0;
    // A count of 0 with a null rectangle queues the request unclipped, as the picture copy case
    // shows.
    ASSERT_EQ(QueueClippedBlit(ctx_, &d, clipped ? 1 : 0, clipped ? &c.clip : nullptr), BLIT_OK);
    // Exactly one command per case: a split or extra command fails here before any byte is read.
    ASSERT_EQ(services::backend::OfferedCount(), before + 1);
    ExpectCommand(services::backend::LastOffered(), c.expected());
  }
}

// The ROP class of each code, from the classes' lists.
uint8_t RopClass(uint32_t rop) {
  // Codes in no list, such as 0x01, fall to class 0x07, which the model refuses because it has
  // neither bit 0x40 nor bit 0x80.
  static const struct {
    uint8_t cls;
    std::vector<uint32_t> codes;
  } kLists[] = {
      {0x70, {0x00, 0xFF}},
      {0x42, {0xCC}},
      {0x44, {0xF0}},
      {0x82, {0x33}},
      {0x81, {0x55, 0xAA}},
      {0x83, {0x11, 0x22, 0x44, 0x66, 0x77, 0x88, 0x99, 0xBB, 0xDD, 0xEE}},
      {0x84, {0x0F}},
      {0x85, {0x05, 0x0A, 0x50, 0x5A, 0x5F, 0xA0, 0xA5, 0xAF, 0xF5, 0xFA}},
      {0x06, {0x03, 0x0C, 0x30, 0x3C, 0x3F, 0xC0, 0xC3, 0xCF, 0xF3, 0xFC}},
  };
  for (const auto& l : kLists)
    for (uint32_t c : l.codes)
      if (c == rop) return l.cls;
  return 0x07;
}

// The same zeroed read as ExpectCommand; size must be at most 4.
uint32_t At(const HLX_TRANSFER_COMMAND& cmd, size_t offset, size_t size = 4) {
  uint32_t v = 0;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&cmd) + offset, size);
  return v;
}

// Every ROP code under each flag set that changes how it is built, against a model of
// the classes: the result, the command type, where the ROP code goes, the source, the
// pattern, key, alpha and rotation fields, and the descriptor's fill colour.
TEST_F(BlitRequestTest, EveryRopUnderEveryFlagThatMatters) {
  // Only its address is used, as a non-null mask, which the model refuses for every code.
  static int dummyMask;
  struct Variant {
    const char* name;
    DWORD flags;
    BYTE alphaMode;
    bool mask;
  } const variants[] = {
      {"no flags", 0, 0, false},
      {"pattern surface", BLIT_FLAG_PATTERN_SURFACE, 0, false},
      {"rotated", BLIT_FLAG_ROTATE_90, 0, false},
      {"colour key", BLIT_FLAG_COLOR_KEY, 0, false},
      {"colour key on the destination", BLIT_FLAG_COLOR_KEY | BLIT_FLAG_KEY_ON_DEST, 0, false},
      {"per-pixel alpha mode 1", BLIT_FLAG_PERPIXEL_ALPHA, 1, false},
      {"global and per-pixel alpha", BLIT_FLAG_GLOBAL_ALPHA | BLIT_FLAG_PERPIXEL_ALPHA, 0, false},
      {"a mask", 0, 0, true},
  };
  for (const Variant& v : variants) {
    for (uint32_t field : {0u, 0x100u}) {  // the background ROP byte must not matter but for 0x55
      // All 256 low-byte codes, each run through the model below and through the library.
      for (uint32_t rop = 0; rop < 256; ++rop) {
        SCOPED_TRACE(std::string(v.name) + ", ROP field 0x" + std::to_string(field | rop));
        BlitDescriptor d = desc_;
        // With field 0x100 the code becomes, for example, 0x155. The model then no longer treats
        // it as the 0x55 fill, because it compares the whole dwRop.
        d.dwRop = field | rop;
        d.dwFlags = v.flags;
        d.byAlphaMode = v.alphaMode;
        d.byGlobalAlpha = 0x40;
        d.dwColourKey = 0x123456;
        d.dwFillColour = 0xABCDEF;
        d.pMask = v.mask ? &dummyMask : nullptr;
        // The rotated variant uses an 84 × 84 square on both sides, so the turned source fits the
        // destination without swapping sizes.
        if (v.flags & BLIT_FLAG_ROTATE_90) d.lDstWidth = d.lSrcWidth = 84, d.lDstHeight = d.lSrcHeight = 84;

        // The model.
        uint8_t cls = RopClass(rop);
        // A pattern class without a pattern surface turns into a fill class: 0xF0 goes from 0x44
        // to 0x50, and 0x0F from 0x84 to 0x90.
        if ((cls & 0x04) && !(v.flags & BLIT_FLAG_PATTERN_SURFACE)) cls = static_cast<uint8_t>((cls & ~0x04) | 0x10);
        // Only class 0x70 (codes 0x00 and 0xFF) rewrites dwFillColour, to 0 or 0xFFFFFFFF, and not
        // under a mask, where the request is refused. Every other code leaves 0xABCDEF.
        uint32_t colour = !v.mask && cls == 0x70 ? (rop == 0 ? 0u : 0xFFFFFFFFu) : 0xABCDEFu;
        LONG result = BLIT_OK;
        // Refused as unsupported: a class with neither bit 0x40 nor 0x80 (0x06 and the 0x07
        // fallback), one with bit 0x08, any mask, or one with none of bits 0x02, 0x04 and 0x10
        // unless it is 0x81. So 0x55 and 0xAA pass, while 0xC0 in class 0x06 fails.
        if (!(cls & 0xC0) || (cls & 0x08) || v.mask || (!(cls & 0x16) && cls != 0x81)) result = BLIT_ERR_NOT_SUPPORTED;
        // Bits 0x02 and 0x04 mean the memory behind pSrcMem is read, as source or as pattern.
        const bool readsSurface = cls & 0x06;
        // For example, 0x00 has class 0x70, reads nothing and fills. 0xAA has class 0x81, reads
        // nothing and is still a blit carrying only its ROP byte, as is 0x155.
        const bool fill = !readsSurface && ((cls & 0x10) || d.dwRop == 0x55);
        // In a hardware class the ROP code reaches the command, at byte 37 for blits and byte 12
        // for fills.
        const bool hw = cls & 0x80;

        uint64_t before = services::backend::OfferedCount();
        LONG got = KZM2DBlt(ctx_, &d);
        // Checked before the result, so a refused request must also keep its colour.
        EXPECT_EQ(d.dwFillColour, colour);
        if (result != BLIT_OK) {
          EXPECT_EQ(got, result);
          EXPECT_EQ(services::backend::OfferedCount(), before);
          continue;
        }
        ASSERT_EQ(services::backend::OfferedCount(), before + 1) << "result " << got;
        const HLX_TRANSFER_COMMAND& c = services::backend::LastOffered();
        EXPECT_EQ(At(c, 4), fill ? uint32_t{HLX_CMD_FILL} : uint32_t{HLX_CMD_BLIT});
        EXPECT_EQ(At(c, 180), readsSurface ? 1u : 0u) << "source valid";
        EXPECT_EQ(At(c, 56), (cls & 0x04) ? 1u : 0u) << "pattern from source";
        // A fill class (bit 0x10) leaves byte 37 at 0 even when hardware, since its code goes into
        // the fill ROP. The 0x55 fill has class 0x81 without 0x10, so byte 37 holds 0x55.
        EXPECT_EQ(At(c, 37, 1), hw && !(cls & 0x10) ? rop : 0u) << "ROP byte";
        if (fill) {
          EXPECT_EQ(At(c, 8), d.dwRop == 0x55 ? 0u : colour) << "fill colour";
          // 0x55 alone takes fill ROP 0xF5 and no colour. 0x0F without a pattern surface (class
          // 0x90) takes 0x0F, and 0xF0 (class 0x50) takes 0.
          EXPECT_EQ(At(c, 12), d.dwRop == 0x55 ? 0xF5u : hw ? rop : 0u) << "fill ROP";
          EXPECT_EQ(At(c, 16) | At(c, 24) | At(c, 28) | At(c, 32), 0u) << "a fill takes no key, rotation or alpha";
          continue;
        }
        EXPECT_EQ(At(c, 28), (v.flags & BLIT_FLAG_ROTATE_90) ? 1u : 0u) << "rotation";
        uint32_t keyMode = 0, keyMask = 0;
        if (v.flags & BLIT_FLAG_COLOR_KEY) {
          // Bit 0x02 means a real source to key. A pattern-only read, such as 0xF0 with a pattern
          // surface (class 0x44), keys the destination even without BLIT_FLAG_KEY_ON_DEST.
          bool source = (cls & 0x02) && !(v.flags & BLIT_FLAG_KEY_ON_DEST);
          keyMode = source ? 1 : 2;
          keyMask = source ? 0xFFFFFF : 0xF8FCF8;  // ARGB8888 source, RGB565 destination
        }
        EXPECT_EQ(At(c, 24), keyMode) << "key mode";
        EXPECT_EQ(At(c, 16), keyMask) << "key mask";
        EXPECT_EQ(At(c, 12), keyMode ? 0x123456u : 0u) << "key colour";
        // Only per-pixel alone, with the variant's mode 1, gives alpha mode 1. Any global flag
        // gives 4, since the only global variant pairs it with per-pixel.
        uint32_t alpha = v.flags == BLIT_FLAG_PERPIXEL_ALPHA ? 1u : (v.flags & BLIT_FLAG_GLOBAL_ALPHA) ? 4u : 0u;
        EXPECT_EQ(At(c, 32), alpha) << "alpha mode";
        EXPECT_EQ(At(c, 36, 1), alpha == 4 ? 0x40u : 0u) << "global alpha";
      }
    }
  }
}

// Every pair of format codes (and one past each end) on a plain copy, keyed and not,
// against the format tables: the result, the transfer formats, the palette fields, the
// key mask, and the surface sizes that default to the rectangles' far edges. The request
// goes through a clip count of 1 without a rectangle, which clips nothing.
TEST_F(BlitRequestTest, EveryFormatPair) {
  // Transfer code of each format code 0 to 11, read at bytes 200 and 300. Codes 3, 7 and 11 map to
  // 0 but are never queued, as each is refused.
  const std::map<LONG, uint32_t> transfer = {{0, 17}, {1, 1},  {2, 19}, {3, 0},  {4, 20}, {5, 18},
                                             {6, 119}, {7, 0}, {8, 16}, {9, 15}, {10, 14}, {11, 0}};
  // Masks exist only for the keyable non-palettised sources 1, 2, 4 and 5; the palettised 9 and 10
  // with a key are refused.
  const std::map<LONG, uint32_t> keyMask = {{1, 0xF8FCF8}, {2, 0xF0F0F0}, {4, 0xFFFFFF}, {5, 0xF8F8F8}};
  // Only 9 and 10 are ever looked up, since 0 and 8 are refused as unsupported.
  const std::map<LONG, uint32_t> indexBits = {{0, 1}, {8, 2}, {9, 4}, {10, 8}};
  auto in = [](LONG f, std::initializer_list<LONG> set) { return std::find(set.begin(), set.end(), f) != set.end(); };
  for (DWORD flags : {0u, static_cast<DWORD>(BLIT_FLAG_COLOR_KEY)}) {
    // -1 and 12 lie one past each end of the codes 0 to 11.
    for (LONG src = -1; src <= 12; ++src) {
      for (LONG dst = -1; dst <= 12; ++dst) {
        SCOPED_TRACE("source " + std::to_string(src) + ", destination " + std::to_string(dst) + ", flags " +
                     std::to_string(flags));
        BlitDescriptor d = desc_;
        d.lSrcFormat = src;
        d.lDstFormat = dst;
        d.dwFlags = flags;
        d.dwColourKey = 0x10;
        d.pPalMem = pal_;
        d.dwPalOffset = 64;
        // With surface sizes of 0, the source surface becomes 3 + 125 = 128 by 2 + 84 = 86, and
        // the destination 145 by 104.
        d.lSrcX = 3, d.lSrcY = 2, d.lSrcSurfWidth = 0, d.lSrcSurfHeight = 0;
        d.lDstSurfWidth = 0, d.lDstSurfHeight = 0;

        LONG expected = BLIT_OK;
        const bool paletted = in(src, {8, 9, 10}) || src == 0;
        // The checks run in this order. A destination outside 1, 2, 4, 5 or an unknown source is a
        // bad argument, even when the source is also unsupported (source 6 with destination 3, for
        // example). Next, sources 0, 6, 7 and 8 are unsupported. Only then is a palettised source
        // with a key a bad argument.
        if (!in(dst, {1, 2, 4, 5}) || !in(src, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10})) expected = BLIT_ERR_BAD_ARGUMENT;
        else if (!in(src, {1, 2, 4, 5, 9, 10})) expected = BLIT_ERR_NOT_SUPPORTED;
        else if (paletted && flags) expected = BLIT_ERR_BAD_ARGUMENT;

        uint64_t before = services::backend::OfferedCount();
        LONG got = QueueClippedBlit(ctx_, &d, 1, nullptr);
        if (expected != BLIT_OK) {
          EXPECT_EQ(got, expected);
          EXPECT_EQ(services::backend::OfferedCount(), before);
          continue;
        }
        ASSERT_EQ(services::backend::OfferedCount(), before + 1) << "result " << got;
        const HLX_TRANSFER_COMMAND& c = services::backend::LastOffered();
        EXPECT_EQ(At(c, 4), paletted ? uint32_t{HLX_CMD_PALETTE_BLIT} : uint32_t{HLX_CMD_BLIT});
        EXPECT_EQ(At(c, 200), transfer.at(src)) << "source format";
        EXPECT_EQ(At(c, 300), transfer.at(dst)) << "destination format";
        EXPECT_EQ(At(c, 188), 3u + 125) << "source width: x + width";
        EXPECT_EQ(At(c, 192), 2u + 84) << "source height: y + height";
        EXPECT_EQ(At(c, 288), 20u + 125) << "destination width: x + width";
        EXPECT_EQ(At(c, 292), 20u + 84) << "destination height: y + height";
        if (paletted) {
          // Palette format 20, the same value as in the palettised byte-for-byte case.
          EXPECT_EQ(At(c, 8), 20u);
          EXPECT_EQ(At(c, 12), indexBits.at(src)) << "bits per index";
          EXPECT_EQ(At(c, 16), pal_->dwDevAddress + 64) << "palette address";
          // Key mode stays 0 here: a key on a palettised source was refused above.
          EXPECT_EQ(At(c, 24), 0u);
        } else {
          EXPECT_EQ(At(c, 24), flags ? 1u : 0u) << "key mode";
          EXPECT_EQ(At(c, 16), flags ? keyMask.at(src) : 0u) << "key mask";
        }
      }
    }
  }
}

// The call writes the constant colour back into the caller's descriptor: 0 for rop 0x00, then
// 0xFFFFFFFF for 0xFF on the same descriptor, now starting from 0.
TEST_F(BlitRequestTest, ConstantRopsLeaveTheirColourInTheDescriptor) {
  desc_.dwRop = 0x00;
  desc_.dwFillColour = 0x123456;
  ASSERT_EQ(KZM2DBlt(ctx_, &desc_), BLIT_OK);
  EXPECT_EQ(desc_.dwFillColour, 0u);
  desc_.dwRop = 0xFF;
  ASSERT_EQ(KZM2DBlt(ctx_, &desc_), BLIT_OK);
  EXPECT_EQ(desc_.dwFillColour, 0xFFFFFFFFu);
}

// Each case must return its error and leave nothing pending; every case except BLIT_ERR_FAILED
// must also leave nothing offered.
TEST_F(BlitRequestTest, RefusalsQueueNothing) {
  static int dummyMask;
  struct Case {
    const char* name;
    std::function<void(BlitDescriptor&)> change;
    LONG expected;
    // A count of 0 leaves the full-screen clip below unused; only the first case sets 2.
    DWORD clipCount = 0;
  };
  // Order matters in the first two cases: a clip count of 2 is refused before flag 0x10 is looked
  // at, and flag 0x10 is refused before destination format 99. Source x 10 plus width 125 reaches
  // 135, past the 125-pixel source surface.
  const Case cases[] = {
      {"clip count 2, even with flag 0x10", [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_10; }, BLIT_ERR_BAD_ARGUMENT, 2},
      {"flag 0x10, even with a bad destination format",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_10, d.lDstFormat = 99; }, BLIT_ERR_FLAG_10},
      {"rop 0xc0", [](BlitDescriptor& d) { d.dwRop = 0xC0; }, BLIT_ERR_NOT_SUPPORTED},
      {"a mask", [](BlitDescriptor& d) { d.pMask = &dummyMask; }, BLIT_ERR_NOT_SUPPORTED},
      {"source format 0", [](BlitDescriptor& d) { d.lSrcFormat = 0; }, BLIT_ERR_NOT_SUPPORTED},
      {"source format 6", [](BlitDescriptor& d) { d.lSrcFormat = 6; }, BLIT_ERR_NOT_SUPPORTED},
      {"source format 7", [](BlitDescriptor& d) { d.lSrcFormat = 7; }, BLIT_ERR_NOT_SUPPORTED},
      {"source format 8", [](BlitDescriptor& d) { d.lSrcFormat = 8; }, BLIT_ERR_NOT_SUPPORTED},
      {"source format 3", [](BlitDescriptor& d) { d.lSrcFormat = 3; }, BLIT_ERR_BAD_ARGUMENT},
      {"source format 11", [](BlitDescriptor& d) { d.lSrcFormat = 11; }, BLIT_ERR_BAD_ARGUMENT},
      {"source format -1", [](BlitDescriptor& d) { d.lSrcFormat = -1; }, BLIT_ERR_BAD_ARGUMENT},
      {"destination format 0", [](BlitDescriptor& d) { d.lDstFormat = 0; }, BLIT_ERR_BAD_ARGUMENT},
      {"destination format 3", [](BlitDescriptor& d) { d.lDstFormat = 3; }, BLIT_ERR_BAD_ARGUMENT},
      {"destination format 12", [](BlitDescriptor& d) { d.lDstFormat = 12; }, BLIT_ERR_BAD_ARGUMENT},
      {"no destination memory", [](BlitDescriptor& d) { d.pDstMem = nullptr; }, BLIT_ERR_BAD_ARGUMENT},
      {"no source memory", [](BlitDescriptor& d) { d.pSrcMem = nullptr; }, BLIT_ERR_BAD_ARGUMENT},
      {"rop 0xf0 reading the pattern surface without a source",
       [](BlitDescriptor& d) { d.dwRop = 0xF0, d.dwFlags = BLIT_FLAG_PATTERN_SURFACE, d.pSrcMem = nullptr; },
       BLIT_ERR_BAD_ARGUMENT},
      {"palettised source with a flag",
       [this](BlitDescriptor& d) { d.lSrcFormat = BLIT_FMT_PAL8, d.pPalMem = pal_, d.dwFlags = BLIT_FLAG_COLOR_KEY; },
       BLIT_ERR_BAD_ARGUMENT},
      {"palettised source without a palette", [](BlitDescriptor& d) { d.lSrcFormat = BLIT_FMT_PAL8; },
       BLIT_ERR_BAD_ARGUMENT},
      {"palettised source with ROP field 0x1CC",
       [this](BlitDescriptor& d) { d.lSrcFormat = BLIT_FMT_PAL8, d.pPalMem = pal_, d.dwRop = 0x1CC; },
       BLIT_ERR_BAD_ARGUMENT},
      {"palettised source with rop 0x66",
       [this](BlitDescriptor& d) { d.lSrcFormat = BLIT_FMT_PAL4, d.pPalMem = pal_, d.dwRop = 0x66; },
       BLIT_ERR_BAD_ARGUMENT},
      {"destination offset equal to the memory size", [this](BlitDescriptor& d) { d.dwDstOffset = fb_->dwSize; },
       BLIT_ERR_BAD_ARGUMENT},
      {"source offset equal to the memory size", [this](BlitDescriptor& d) { d.dwSrcOffset = src_->dwSize; },
       BLIT_ERR_BAD_ARGUMENT},
      // The core refuses what reaches outside its memory: the library reports a queue failure.
      {"rectangle beyond the source surface", [](BlitDescriptor& d) { d.lSrcX = 10; }, BLIT_ERR_FAILED},
      // Edges past the 32-bit range are refused by the library, never wrapped.
      {"destination x near INT_MAX plus a width", [](BlitDescriptor& d) { d.lDstX = INT_MAX - 10; },
       BLIT_ERR_BAD_ARGUMENT},
      {"destination y near INT_MIN minus a height", [](BlitDescriptor& d) { d.lDstY = INT_MIN, d.lDstHeight = -1; },
       BLIT_ERR_BAD_ARGUMENT},
      {"source x near INT_MAX plus a width", [](BlitDescriptor& d) { d.lSrcX = INT_MAX - 10; }, BLIT_ERR_BAD_ARGUMENT},
      {"fill at INT_MAX", [](BlitDescriptor& d) { d.dwRop = 0x00, d.lDstX = INT_MAX; }, BLIT_ERR_BAD_ARGUMENT},
      {"rotated width whose padding passes INT_MAX",
       [](BlitDescriptor& d) { d.dwFlags = BLIT_FLAG_ROTATE_90, d.lDstX = 0, d.lDstWidth = INT_MAX - 5; },
       BLIT_ERR_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BlitDescriptor d = desc_;
    c.change(d);
    // The clip covers the whole 800 × 480 screen, so when a count passes it, it removes nothing.
    BlitClipRect clip = {0, 0, 800, 480};
    uint64_t offered = services::backend::OfferedCount();
    ASSERT_EQ(QueueClippedBlit(ctx_, &d, c.clipCount, &clip), c.expected);
    // Nothing may stay pending after any refusal, including one from the core.
    EXPECT_EQ(services::backend::PendingTransfers(), 0u);
    // The library's own refusals never reach the queue.
    if (c.expected != BLIT_ERR_FAILED) {
      EXPECT_EQ(services::backend::OfferedCount(), offered);
    }
  }
}

// A clip that leaves nothing of the destination (20, 20, 145, 104), missing it or only
// touching one of its edges, returns 0 and queues nothing.
TEST_F(BlitRequestTest, ClipThatLeavesNothingQueuesNothing) {
  // "Touching" means the intersection is 0 wide or high; for example, clip (145, 0, 300, 300)
  // meets the destination only at x 145, its right edge.
  const struct {
    const char* name;
    BlitClipRect clip;
  } cases[] = {
      {"misses", {200, 200, 300, 300}},
      {"touches the right edge", {145, 0, 300, 300}},
      {"touches the bottom edge", {0, 104, 300, 300}},
      {"touches the left edge", {0, 0, 20, 300}},
      {"touches the top edge", {0, 0, 300, 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call returns BLIT_OK even though it queues nothing.
    EXPECT_EQ(QueueClippedBlit(ctx_, &desc_, 1, &c.clip), BLIT_OK);
    // Compared with 0 rather than a count taken before the call, since nothing earlier in this
    // test queues.
    EXPECT_EQ(services::backend::OfferedCount(), 0u);
  }
}

}  // namespace
