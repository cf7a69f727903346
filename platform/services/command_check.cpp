// Every field of a transfer command is checked here, before the engine touches a byte:
// the type and the fields it may use, formats, rectangles inside their surfaces,
// surfaces and strides inside the memory blocks their addresses name.
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <utility>

#include "services/core.h"
#include "services/engine.h"

namespace services {
namespace {

// Surfaces larger than this on a side are refused; it also keeps every sum below in range.
constexpr int64_t kMaxSide = 0x8000;

bool Refuse(std::string* why, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Refuse(std::string* why, const char* format, ...) {
  char text[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  *why = text;
  return false;
}

bool AllZero(const HLX_TRANSFER_COMMAND& cmd, size_t from, size_t size) {
  static const uint8_t kZeros[sizeof(HLX_TRANSFER_COMMAND)] = {};
  return std::memcmp(reinterpret_cast<const uint8_t*>(&cmd) + from, kZeros, size) == 0;
}

int64_t RowBytes(int64_t width, int bits) { return (width * bits + 7) / 8; }

int64_t Ceil16(int64_t v) { return (v + 15) & ~int64_t{15}; }

struct Area {
  int64_t left, top, right, bottom;
  bool Empty() const { return left == right || top == bottom; }
};

// The bytes of `area` on a plane at device address `addr` lie inside the block.
bool AreaInBlock(const Block& block, uint32_t addr, uint32_t stride, int bits, const Area& area) {
  if (area.Empty()) return true;
  uint64_t offset = addr - block.devAddr;
  uint64_t end = offset + static_cast<uint64_t>(area.bottom - 1) * stride + RowBytes(area.right, bits);
  return end <= block.size;
}

// The plane at device address `addr` of a block that holds it.
void PlaneOn(const Block& block, uint32_t addr, uint32_t stride, uint32_t format, Plane* plane) {
  uint8_t* begin = block.bytes.get();
  plane->base = begin + (addr - block.devAddr);
  plane->stride = stride;
  plane->format = format;
  plane->bits = BitsPerPixel(format);
  plane->keep = block.bytes;
  plane->blockBegin = begin;
  plane->blockEnd = begin + block.size;
}

// Resolves a plane's address to its block in the memory context; the command's sync
// object must be the block's.
bool ResolvePlane(const char* which, uint32_t addr, uint32_t sync, uint32_t stride, uint32_t format,
                  uint32_t memContext, Plane* plane, const Block** found, std::string* why) {
  const Block* block = BlockAt(addr);
  if (!block || block->memContext != memContext)
    return Refuse(why, "%s address 0x%08x is in no block of this context", which, addr);
  const uint32_t blockSync = block->info->dwSyncObject;
  if (sync != blockSync)
    return Refuse(why, "%s sync object %u is not that of the block at 0x%08x (%u)", which, sync, block->devAddr,
                  blockSync);
  PlaneOn(*block, addr, stride, format, plane);
  *found = block;
  return true;
}

bool CheckRect(const char* which, const HLX_RECT& r, std::string* why) {
  if (r.lLeft < 0 || r.lTop < 0 || r.lRight > kMaxSide * 2 || r.lBottom > kMaxSide * 2 || r.lLeft > r.lRight ||
      r.lTop > r.lBottom)
    return Refuse(why, "%s rectangle (%d,%d,%d,%d) is not a rectangle", which, r.lLeft, r.lTop, r.lRight, r.lBottom);
  return true;
}

bool CheckSurface(const char* which, int64_t width, int64_t height, uint32_t stride, int bits, std::string* why) {
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide)
    return Refuse(why, "%s surface %lldx%lld", which, static_cast<long long>(width), static_cast<long long>(height));
  if (stride < RowBytes(width, bits) || stride > 16 * kMaxSide)
    return Refuse(why, "%s stride %u for a row of %lld pixels", which, stride, static_cast<long long>(width));
  return true;
}

// The fields that hold no address and no rectangle: reserved bytes, the type, and what
// each type may use.
bool CheckFields(const HLX_TRANSFER_COMMAND& cmd, std::string* why) {
  // Bytes that no command type uses: all of them at once through a mask of 64-bit words,
  // then, only when one is set, the first range that holds it.
  static const struct {
    size_t from, size;
  } kReserved[] = {{0, 4}, {20, 4}, {38, 18}, {60, 120}, {208, 4}, {216, 64}, {308, 4}, {336, 32}, {388, 20}};
  // Two words at a time: every command pays this check.
  using Pair = uint64_t __attribute__((vector_size(16)));
  constexpr size_t kPairs = sizeof(HLX_TRANSFER_COMMAND) / sizeof(Pair);
  static_assert(sizeof(HLX_TRANSFER_COMMAND) % 8 == 0, "the mask covers the command in whole words");
  static const auto kReservedMask = [] {
    std::array<Pair, kPairs + 1> mask{};
    auto* bytes = reinterpret_cast<uint8_t*>(mask.data());
    for (const auto& r : kReserved) std::memset(bytes + r.from, 0xFF, r.size);
    return mask;
  }();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&cmd);
  Pair pairs{};
  for (size_t i = 0; i < kPairs; ++i) {
    Pair pair;
    std::memcpy(&pair, bytes + sizeof(Pair) * i, sizeof pair);
    pairs |= pair & kReservedMask[i];
  }
  uint64_t set = pairs[0] | pairs[1];
  if constexpr (sizeof(HLX_TRANSFER_COMMAND) % sizeof(Pair) != 0) {
    uint64_t last;
    std::memcpy(&last, bytes + sizeof(Pair) * kPairs, sizeof last);
    set |= last & kReservedMask[kPairs][0];
  }
  if (set) {
    for (const auto& r : kReserved)
      if (!AllZero(cmd, r.from, r.size))
        return Refuse(why, "reserved bytes %zu-%zu are not 0", r.from, r.from + r.size - 1);
  }

  const DWORD type = cmd.dwType;
  if (type != HLX_CMD_BLIT && type != HLX_CMD_FILL && type != HLX_CMD_PALETTE_BLIT)
    return Refuse(why, "unknown command type %u", type);

  // Fields by type.
  const bool hasSource = cmd.dwSrcValid != 0;
  if (cmd.dwSrcValid > 1) return Refuse(why, "source valid is %u", cmd.dwSrcValid);
  if (cmd.dwRotation > HLX_ROTATE_270) return Refuse(why, "rotation %u", cmd.dwRotation);
  if (cmd.dwKeyMode > HLX_KEY_DEST) return Refuse(why, "key mode %u", cmd.dwKeyMode);
  if (cmd.dwAlphaMode > HLX_ALPHA_GLOBAL_PERPIXEL) return Refuse(why, "alpha mode %u", cmd.dwAlphaMode);
  if (cmd.dwPatternFromSource > 1) return Refuse(why, "pattern flag %u", cmd.dwPatternFromSource);
  if (cmd.byGlobalAlpha && cmd.dwAlphaMode != HLX_ALPHA_GLOBAL && cmd.dwAlphaMode != HLX_ALPHA_GLOBAL_PERPIXEL)
    return Refuse(why, "global alpha without a global alpha mode");
  if (type == HLX_CMD_BLIT) {
    if (cmd.dwColour) return Refuse(why, "a blit has no colour");
    if (!cmd.dwKeyMode && (cmd.dwKeyColour || cmd.dwKeyMask)) return Refuse(why, "key colour without a key mode");
    if (!hasSource && (cmd.dwKeyMode == HLX_KEY_SOURCE || cmd.dwPatternFromSource))
      return Refuse(why, "a source key or pattern without a source");
    if (!hasSource && !cmd.byRop3) return Refuse(why, "a copy without a source");
  } else {
    if (cmd.dwRotation || cmd.dwKeyMode || cmd.dwAlphaMode || cmd.dwPatternFromSource)
      return Refuse(why, "a %s takes no rotation, key, alpha or pattern", type == HLX_CMD_FILL ? "fill" : "palette blit");
    if (type == HLX_CMD_FILL) {
      if (hasSource) return Refuse(why, "a fill has no source");
      if (cmd.dwKeyColour > 0xFF || cmd.dwKeyMask) return Refuse(why, "a fill's ROP takes one byte");
    } else {
      if (!hasSource) return Refuse(why, "a palette blit needs its source");
      if (cmd.dwColour != SVC_PIXEL_FORMAT_ARGB8888) return Refuse(why, "palette format %u", cmd.dwColour);
      if (cmd.byRop3) return Refuse(why, "a palette blit takes no ROP");
    }
  }
  return true;
}

// Copies command `from` into `*to` (in 16-byte moves, as CopyCommand), and tells whether
// it is the same as `other` in every byte that its rectangles do not hold: one pass over
// the command for both, as every request pays them.
bool CopyComparing(HLX_TRANSFER_COMMAND* to, const HLX_TRANSFER_COMMAND& from, const HLX_TRANSFER_COMMAND& other) {
  using Pair = uint64_t __attribute__((vector_size(16)));
  constexpr size_t kPairs = sizeof(HLX_TRANSFER_COMMAND) / sizeof(Pair);
  static const auto kMask = [] {
    std::array<Pair, kPairs + 1> mask;
    std::memset(mask.data(), 0xFF, sizeof mask);
    auto* bytes = reinterpret_cast<uint8_t*>(mask.data());
    std::memset(bytes + offsetof(HLX_TRANSFER_COMMAND, sSrcRect), 0, sizeof(HLX_RECT));
    std::memset(bytes + offsetof(HLX_TRANSFER_COMMAND, sDstRect), 0, sizeof(HLX_RECT));
    return mask;
  }();
  const auto* src = reinterpret_cast<const uint8_t*>(&from);
  const auto* cmp = reinterpret_cast<const uint8_t*>(&other);
  auto* dst = reinterpret_cast<uint8_t*>(to);
  Pair differ{};
#pragma GCC unroll 32
  for (size_t i = 0; i < kPairs; ++i) {
    Pair x, y;
    std::memcpy(&x, src + sizeof(Pair) * i, sizeof x);
    std::memcpy(&y, cmp + sizeof(Pair) * i, sizeof y);
    std::memcpy(dst + sizeof(Pair) * i, &x, sizeof x);
    differ |= (x ^ y) & kMask[i];
  }
  uint64_t set = differ[0] | differ[1];
  if constexpr (sizeof(HLX_TRANSFER_COMMAND) % sizeof(Pair) != 0) {
    uint64_t x, y;
    std::memcpy(&x, src + sizeof(Pair) * kPairs, sizeof x);
    std::memcpy(&y, cmp + sizeof(Pair) * kPairs, sizeof y);
    std::memcpy(dst + sizeof(Pair) * kPairs, &x, sizeof x);
    set |= (x ^ y) & kMask[kPairs][0];
  }
  return set == 0;
}

}  // namespace

// A command that differs from the last one accepted only in its rectangles, in the same
// memory context with no block added or removed since, passed every check that reads no
// rectangle and resolves to the same blocks: only the checks of its rectangles run again.
bool CheckCommand(const HLX_TRANSFER_COMMAND& cmd, uint32_t memContext, Job* job, std::string* why) {
  Core& core = TheCore();
  Core::Checked& last = core.lastChecked;
  // Built in place: *job is the caller's fresh record, to be dropped when refused.
  Job& out = *job;
  const bool same = CopyComparing(&out.cmd, cmd, last.cmd) && last.valid && last.memContext == memContext &&
                    last.blocksChanged == core.blocksChanged;
  if (!same && !CheckFields(cmd, why)) return false;
  const DWORD type = cmd.dwType;
  const bool hasSource = cmd.dwSrcValid != 0;
  if (!hasSource && (cmd.dwSrcRectValid || !AllZero(cmd, 184, 32) || !AllZero(cmd, 320, 16)))
    return Refuse(why, "source fields without a valid source");


  // Destination.
  if (!same) {
    if (cmd.dwDstValid != 1 || cmd.dwDstAccess != HLX_SURFACE_ACCESS || cmd.dwDstRectCount != 1)
      return Refuse(why, "destination valid %u, access %u, rectangles %u", cmd.dwDstValid, cmd.dwDstAccess,
                    cmd.dwDstRectCount);
    if (!IsDestinationFormat(cmd.dwDstFormat)) return Refuse(why, "destination format %u", cmd.dwDstFormat);
  }
  if (!CheckRect("destination", cmd.sDstRect, why)) return false;
  const int dstBits = BitsPerPixel(cmd.dwDstFormat);
  // A rotated command names the surface with its sides exchanged.
  const bool exchanged = cmd.dwRotation == HLX_ROTATE_90 || cmd.dwRotation == HLX_ROTATE_270;
  const int64_t dstW = exchanged ? cmd.dwDstHeight : cmd.dwDstWidth;
  const int64_t dstH = exchanged ? cmd.dwDstWidth : cmd.dwDstHeight;
  if (!same && !CheckSurface("destination", dstW, dstH, cmd.dwDstStride, dstBits, why)) return false;

  // The rectangle is given in the rotated frame; the engine writes this area, relative to
  // the (aligned-down) address. A mirrored side counts from the end of its 16-pixel span.
  const int64_t fl = cmd.sDstRect.lLeft, ft = cmd.sDstRect.lTop, fr = cmd.sDstRect.lRight, fb = cmd.sDstRect.lBottom;
  Area area{fl, ft, fr, fb};
  switch (cmd.dwRotation) {
    case HLX_ROTATE_90:
      out.spanX = static_cast<int>(Ceil16(fb));
      area = {out.spanX - fb, fl, out.spanX - ft, fr};
      break;
    case HLX_ROTATE_270:
      out.spanY = static_cast<int>(Ceil16(fr));
      area = {ft, out.spanY - fr, fb, out.spanY - fl};
      break;
    case HLX_ROTATE_180:
      out.spanX = static_cast<int>(Ceil16(fr));
      out.spanY = static_cast<int>(Ceil16(fb));
      area = {out.spanX - fr, out.spanY - fb, out.spanX - fl, out.spanY - ft};
      break;
    default: break;
  }
  if (area.right > dstW || area.bottom > dstH)
    return Refuse(why, "destination rectangle (%d,%d,%d,%d) leaves its %lldx%lld surface", cmd.sDstRect.lLeft,
                  cmd.sDstRect.lTop, cmd.sDstRect.lRight, cmd.sDstRect.lBottom, static_cast<long long>(dstW),
                  static_cast<long long>(dstH));
  const Block* dstBlock = last.dst;
  if (same)
    PlaneOn(*dstBlock, cmd.dwDstDevVAddr, cmd.dwDstStride, cmd.dwDstFormat, &out.dst);
  else if (!ResolvePlane("destination", cmd.dwDstDevVAddr, cmd.dwDstSyncObject, cmd.dwDstStride, cmd.dwDstFormat,
                         memContext, &out.dst, &dstBlock, why))
    return false;
  // An unrotated surface lies wholly in its block; a rotated one starts at an address moved
  // into it, so only the area written is measured.
  Area whole{0, 0, dstW, dstH};
  if ((!same || cmd.dwRotation) &&
      !AreaInBlock(*dstBlock, cmd.dwDstDevVAddr, cmd.dwDstStride, dstBits, cmd.dwRotation ? area : whole))
    return Refuse(why, "destination surface at 0x%08x, stride %u, leaves its block 0x%08x+%u", cmd.dwDstDevVAddr,
                  cmd.dwDstStride, dstBlock->devAddr, dstBlock->size);
  out.dstLeft = static_cast<int>(area.left);
  out.dstTop = static_cast<int>(area.top);
  out.dstRight = static_cast<int>(area.right);
  out.dstBottom = static_cast<int>(area.bottom);

  // Source.
  const Block* srcBlock = last.src;
  const Block* palBlock = last.palette;
  if (hasSource) {
    const int srcBits = BitsPerPixel(cmd.dwSrcFormat);
    const bool paletted = srcBits && srcBits <= 8;
    if (!same) {
      if (cmd.dwSrcAccess != HLX_SURFACE_ACCESS || cmd.dwSrcRectValid != 1)
        return Refuse(why, "source access %u, rectangle valid %u", cmd.dwSrcAccess, cmd.dwSrcRectValid);
      if (!srcBits || paletted != (type == HLX_CMD_PALETTE_BLIT))
        return Refuse(why, "source format %u in a %s", cmd.dwSrcFormat,
                      type == HLX_CMD_BLIT ? "blit" : "palette blit");
      if (paletted && cmd.dwKeyColour != static_cast<DWORD>(srcBits))
        return Refuse(why, "%u bits per index for source format %u", cmd.dwKeyColour, cmd.dwSrcFormat);
    }
    if (!CheckRect("source", cmd.sSrcRect, why)) return false;
    if (!same && !CheckSurface("source", cmd.dwSrcWidth, cmd.dwSrcHeight, cmd.dwSrcStride, srcBits, why)) return false;
    const HLX_RECT& s = cmd.sSrcRect;
    if (s.lRight > static_cast<int64_t>(cmd.dwSrcWidth) || s.lBottom > static_cast<int64_t>(cmd.dwSrcHeight))
      return Refuse(why, "source rectangle (%d,%d,%d,%d) leaves its %ux%u surface", s.lLeft, s.lTop, s.lRight,
                    s.lBottom, cmd.dwSrcWidth, cmd.dwSrcHeight);
    // No scaling: the source covers the destination pixel for pixel, or tiles it as a pattern.
    if (cmd.dwPatternFromSource) {
      if (s.lLeft == s.lRight || s.lTop == s.lBottom) return Refuse(why, "an empty pattern");
    } else if (s.lRight - s.lLeft != fr - fl || s.lBottom - s.lTop != fb - ft) {
      return Refuse(why, "source %dx%d and destination %lldx%lld differ", s.lRight - s.lLeft, s.lBottom - s.lTop,
                    static_cast<long long>(fr - fl), static_cast<long long>(fb - ft));
    }
    if (same) {
      PlaneOn(*srcBlock, cmd.dwSrcDevVAddr, cmd.dwSrcStride, cmd.dwSrcFormat, &out.src);
    } else {
      if (!ResolvePlane("source", cmd.dwSrcDevVAddr, cmd.dwSrcSyncObject, cmd.dwSrcStride, cmd.dwSrcFormat,
                        memContext, &out.src, &srcBlock, why))
        return false;
      if (!AreaInBlock(*srcBlock, cmd.dwSrcDevVAddr, cmd.dwSrcStride, srcBits,
                       Area{0, 0, cmd.dwSrcWidth, cmd.dwSrcHeight}))
        return Refuse(why, "source surface at 0x%08x, stride %u, leaves its block 0x%08x+%u", cmd.dwSrcDevVAddr,
                      cmd.dwSrcStride, srcBlock->devAddr, srcBlock->size);
    }
    if (paletted) {
      uint32_t palAddr = cmd.dwKeyMask;
      uint64_t palBytes = 4ull << srcBits;
      if (!same) palBlock = BlockAt(palAddr);
      if (!same &&
          (!palBlock || palBlock->memContext != memContext || palAddr - palBlock->devAddr + palBytes > palBlock->size))
        return Refuse(why, "palette of %llu bytes at 0x%08x is in no block", static_cast<unsigned long long>(palBytes),
                      palAddr);
      out.palette = palBlock->bytes.get() + (palAddr - palBlock->devAddr);
      out.keepPalette = palBlock->bytes;
      out.paletteSync = palBlock->info->dwSyncObject;
    }
  }
  if (!same) {
    CopyCommand(&last.cmd, cmd);
    last.valid = true;
    last.memContext = memContext;
    last.blocksChanged = core.blocksChanged;
    last.dst = dstBlock;
    last.src = hasSource ? srcBlock : nullptr;
    last.palette = out.palette ? palBlock : nullptr;
  }
  return true;
}

}  // namespace services
