// The 2D engine: plain copies, conversions and fills go through pixman; rotations are
// done here in tiles, and ROP3, colour keys, alpha and palettes pixel by pixel.
#include <pixman.h>

#include <cstring>
#include <vector>

#include "services/engine.h"

namespace services {
namespace {

pixman_format_code_t PixmanFormat(uint32_t format) {
  switch (format) {
    case SVC_PIXEL_FORMAT_RGB565: return PIXMAN_r5g6b5;
    case SVC_PIXEL_FORMAT_ARGB1555: return PIXMAN_a1r5g5b5;
    case SVC_PIXEL_FORMAT_ARGB4444: return PIXMAN_a4r4g4b4;
    case SVC_PIXEL_FORMAT_ARGB8888: return PIXMAN_a8r8g8b8;
    default: return static_cast<pixman_format_code_t>(0);
  }
}

// pixman addresses rows in 32-bit words.
bool PixmanCanUse(const uint8_t* base, uint32_t stride) {
  return (reinterpret_cast<uintptr_t>(base) & 3) == 0 && (stride & 3) == 0;
}

// Making a pixman image costs about as much as a small blit itself, so the images of the
// planes in use are kept. An image only describes memory (address, format, size, row
// stride) and holds no pixel, so a kept image stays right for whatever block later sits
// at that address with that layout: a freed or refilled block needs no invalidation.
// Images are made over the whole plane up to its block's end, so that the same one
// serves every rectangle on it; a blit moves through it with its offsets. Like the rest
// of the core, the engine runs on the board's one thread, so the cache takes no lock.
class ImageCache {
 public:
  static constexpr int kMaxRows = 8192;
  // The image over `base` with `width` pixels a row, as many rows as fit before `end`
  // (at most kMaxRows), and its height; null when not even one row fits.
  pixman_image_t* Get(pixman_format_code_t format, uint8_t* base, int width, uint32_t stride, const uint8_t* end,
                      int* height) {
    ++clock_;
    for (Entry& e : entries_) {
      if (e.base == base && e.image && e.end == end && e.width == width && e.stride == stride && e.format == format) {
        e.used = clock_;
        *height = e.height;
        return e.image;
      }
    }
    Entry* oldest = &entries_[0];
    for (Entry& e : entries_)
      if (e.used < oldest->used) oldest = &e;
    const size_t rowBytes = static_cast<size_t>(width) * (PIXMAN_FORMAT_BPP(format) / 8);
    const size_t avail = end > base ? static_cast<size_t>(end - base) : 0;
    if (width <= 0 || avail < rowBytes || rowBytes > stride) return nullptr;
    // pixman's coordinates are 16.16 fixed point; a taller plane gets images made per command.
    const size_t rows = (avail - rowBytes) / stride + 1;
    *height = rows > static_cast<size_t>(kMaxRows) ? kMaxRows : static_cast<int>(rows);
    pixman_image_t* image =
        pixman_image_create_bits(format, width, *height, reinterpret_cast<uint32_t*>(base), static_cast<int>(stride));
    if (!image) return nullptr;
    if (oldest->image) pixman_image_unref(oldest->image);
    *oldest = {image, base, end, format, width, *height, stride, clock_};
    return image;
  }

 private:
  struct Entry {
    pixman_image_t* image = nullptr;
    uint8_t* base = nullptr;
    const uint8_t* end = nullptr;
    pixman_format_code_t format{};
    int width = 0, height = 0;
    uint32_t stride = 0;
    uint64_t used = 0;
  };
  Entry entries_[8];
  uint64_t clock_ = 0;
};

ImageCache& Images() {
  static ImageCache* cache = new ImageCache;  // outlives every queue drained at exit
  return *cache;
}

inline uint32_t ReadPixel(const uint8_t* row, int x, int bits) {
  switch (bits) {
    case 32: {
      uint32_t v;
      std::memcpy(&v, row + 4 * x, 4);
      return v;
    }
    case 16: {
      uint16_t v;
      std::memcpy(&v, row + 2 * x, 2);
      return v;
    }
    case 8: return row[x];
    default: {
      // Indices narrower than a byte: the first pixel in the high bits.
      int perByte = 8 / bits;
      int shift = 8 - bits * (x % perByte + 1);
      return (row[x / perByte] >> shift) & ((1u << bits) - 1);
    }
  }
}

inline void WritePixel(uint8_t* row, int x, int bits, uint32_t v) {
  if (bits == 32) {
    std::memcpy(row + 4 * x, &v, 4);
  } else {
    uint16_t h = static_cast<uint16_t>(v);
    std::memcpy(row + 2 * x, &h, 2);
  }
}

inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  uint32_t r = 0;
  for (int bit = 0; bit < 8; ++bit)
    if ((code >> bit) & 1) r |= ((bit & 4) ? p : ~p) & ((bit & 2) ? s : ~s) & ((bit & 1) ? d : ~d);
  return r;
}

inline uint32_t PixelMask(int bits) { return bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Source over destination with alpha a (0-255); the source colour either straight or
// already multiplied by a. The result's alpha is the combined coverage.
inline uint32_t Blend(uint32_t s, uint32_t d, uint32_t a, bool premultiplied) {
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
    uint32_t v = premultiplied ? sc + (dc * (255 - a) + 127) / 255 : (sc * a + dc * (255 - a) + 127) / 255;
    out |= (v > 255 ? 255 : v) << shift;
  }
  uint32_t da = d >> 24;
  return out | (a + (da * (255 - a) + 127) / 255) << 24;
}

void Fill(const Job& job) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  const Plane& dst = job.dst;
  const uint32_t value = FromArgb(dst.format, cmd.dwColour);
  const uint8_t rop = static_cast<uint8_t>(cmd.dwKeyColour & 0xFF);
  const int w = job.dstRight - job.dstLeft, h = job.dstBottom - job.dstTop;
  if (w == 0 || h == 0) return;
  if ((rop == 0 || rop == 0xF0) && PixmanCanUse(dst.base, dst.stride) &&
      pixman_fill(reinterpret_cast<uint32_t*>(dst.base), static_cast<int>(dst.stride / 4), dst.bits, job.dstLeft,
                  job.dstTop, w, h, value))
    return;
  const uint32_t mask = PixelMask(dst.bits);
  for (int y = job.dstTop; y < job.dstBottom; ++y) {
    uint8_t* row = dst.base + static_cast<size_t>(y) * dst.stride;
    for (int x = job.dstLeft; x < job.dstRight; ++x) {
      uint32_t v = rop == 0 ? value : Rop3(rop, value, 0, ReadPixel(row, x, dst.bits)) & mask;
      WritePixel(row, x, dst.bits, v);
    }
  }
}

// The source rows a blit reads; a copy of them when the blit writes the same bytes.
struct SourceRows {
  const uint8_t* first = nullptr;  // row `top` of the source surface
  int top = 0;
  std::vector<uint8_t> copy;
  const uint8_t* Row(int y) const { return first + static_cast<size_t>(y - top) * stride; }
  uint32_t stride = 0;
};

SourceRows ReadSource(const Job& job) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  SourceRows rows;
  rows.stride = job.src.stride;
  rows.top = cmd.sSrcRect.lTop;
  const uint8_t* first = job.src.base + static_cast<size_t>(rows.top) * job.src.stride;
  size_t bytes = static_cast<size_t>(cmd.sSrcRect.lBottom - rows.top) * job.src.stride;
  if (job.src.keep == job.dst.keep && bytes) {
    // Same block: read from a copy, so an overlapping blit sees the source as it was.
    size_t avail = static_cast<size_t>(job.src.blockEnd - first);
    rows.copy.assign(first, first + (bytes < avail ? bytes : avail));
    rows.copy.resize(bytes);
    first = rows.copy.data();
  }
  rows.first = first;
  return rows;
}

// An image for one composite: a kept one, or one made for this command alone.
class Image {
 public:
  Image() = default;
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  ~Image() {
    if (owned_ && image_) pixman_image_unref(image_);
  }
  void Keep(pixman_image_t* image) { image_ = image, owned_ = false; }
  void Own(pixman_image_t* image) { image_ = image, owned_ = true; }
  pixman_image_t* get() const { return image_; }

 private:
  pixman_image_t* image_ = nullptr;
  bool owned_ = false;
};

// The source of a copy or rotation; *top is the image row that holds source row `rows.top`.
void SourceImage(const Job& job, const SourceRows& rows, pixman_format_code_t format, Image* image, int* top) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  const int width = static_cast<int>(cmd.dwSrcWidth);
  if (rows.copy.empty()) {
    int height = 0;
    pixman_image_t* kept = Images().Get(format, job.src.base, width, job.src.stride, job.src.blockEnd, &height);
    if (kept && height >= cmd.sSrcRect.lBottom) {
      image->Keep(kept);
      *top = rows.top;
      return;
    }
  }
  image->Own(pixman_image_create_bits(format, width, cmd.sSrcRect.lBottom - rows.top,
                                      reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(rows.first)),
                                      static_cast<int>(rows.stride)));
  *top = 0;
}

void DestinationImage(const Job& job, pixman_format_code_t format, Image* image) {
  const Plane& dst = job.dst;
  // Pixels a row: 2 or 4 bytes each, by shifts rather than a division on every command.
  const uint32_t pixelBytes = PIXMAN_FORMAT_BPP(format) / 8;
  const uint32_t pixels = pixelBytes == 4 ? dst.stride / 4 : pixelBytes == 2 ? dst.stride / 2 : dst.stride / pixelBytes;
  const int width = static_cast<int>(pixels);
  int height = 0;
  pixman_image_t* kept = Images().Get(format, dst.base, width, dst.stride, dst.blockEnd, &height);
  if (kept && width >= job.dstRight && height >= job.dstBottom) {
    image->Keep(kept);
    return;
  }
  image->Own(pixman_image_create_bits(format, job.dstRight, job.dstBottom, reinterpret_cast<uint32_t*>(dst.base),
                                      static_cast<int>(dst.stride)));
}

bool PlainCopy(const Job& job, const SourceRows& rows) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  if (cmd.dwType != HLX_CMD_BLIT || cmd.dwRotation || cmd.byRop3 || cmd.dwKeyMode || cmd.dwAlphaMode ||
      cmd.dwPatternFromSource)
    return false;
  pixman_format_code_t sf = PixmanFormat(cmd.dwSrcFormat), df = PixmanFormat(cmd.dwDstFormat);
  if (!sf || !df || !PixmanCanUse(rows.first, rows.stride) || !PixmanCanUse(job.dst.base, job.dst.stride)) return false;
  int w = job.dstRight - job.dstLeft, h = job.dstBottom - job.dstTop;
  Image src, dst;
  int top = 0;
  SourceImage(job, rows, sf, &src, &top);
  DestinationImage(job, df, &dst);
  if (!src.get() || !dst.get()) return false;
  pixman_image_composite32(PIXMAN_OP_SRC, src.get(), nullptr, dst.get(), cmd.sSrcRect.lLeft, top, 0, 0, job.dstLeft,
                           job.dstTop, w, h);
  return true;
}

// Rotation in tiles that stay in the first-level cache: each destination row of a tile
// is written in one run while its source pixels come down a column of the tile's source
// rows, so that neither side streams through memory a pixel per cache line.
constexpr int kRotateTile = 32;

template <class T>
inline T Load(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
inline void Store(uint8_t* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

template <class S, class D, class Conv>
void RotateTiled(const Job& job, const SourceRows& rows, Conv conv) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  const int fl = cmd.sDstRect.lLeft, ft = cmd.sDstRect.lTop;
  const int fw = cmd.sDstRect.lRight - fl, fh = cmd.sDstRect.lBottom - ft;
  const int sl = cmd.sSrcRect.lLeft, st = cmd.sSrcRect.lTop;
  const Plane& dst = job.dst;
  const size_t sstride = rows.stride;
  auto source = [&](int i, int j) { return rows.Row(st + j) + static_cast<size_t>(sl + i) * sizeof(S); };
  auto dstAt = [&](int x, int y) { return dst.base + static_cast<size_t>(y) * dst.stride + static_cast<size_t>(x) * sizeof(D); };
  if (cmd.dwRotation == HLX_ROTATE_180) {
    // Frame pixel (fl + i, ft + j) lands at (spanX - 1 - fl - i, spanY - 1 - ft - j): rows stay rows.
    for (int j = 0; j < fh; ++j) {
      const uint8_t* s = source(0, j);
      uint8_t* d = dstAt(job.spanX - 1 - fl, job.spanY - 1 - ft - j);
      for (int i = 0; i < fw; ++i, s += sizeof(S), d -= sizeof(D)) Store<D>(d, conv(Load<S>(s)));
    }
    return;
  }
  // 90: frame pixel (fl + i, ft + j) lands at (spanX - 1 - ft - j, fl + i); 270: at
  // (ft + j, spanY - 1 - fl - i). Either way frame column i is destination row i.
  const bool turn90 = cmd.dwRotation == HLX_ROTATE_90;
  const ptrdiff_t step = turn90 ? -static_cast<ptrdiff_t>(sizeof(D)) : static_cast<ptrdiff_t>(sizeof(D));
  for (int j0 = 0; j0 < fh; j0 += kRotateTile) {
    const int j1 = j0 + kRotateTile < fh ? j0 + kRotateTile : fh;
    for (int i0 = 0; i0 < fw; i0 += kRotateTile) {
      const int i1 = i0 + kRotateTile < fw ? i0 + kRotateTile : fw;
      for (int i = i0; i < i1; ++i) {
        const uint8_t* s = source(i, j0);
        uint8_t* d = turn90 ? dstAt(job.spanX - 1 - ft - j0, fl + i) : dstAt(ft + j0, job.spanY - 1 - fl - i);
        for (int j = j0; j < j1; ++j, s += sstride, d += step) Store<D>(d, conv(Load<S>(s)));
      }
    }
  }
}

// A rotated copy with nothing else to it, between formats of 16 or 32 bits a pixel.
bool TiledRotation(const Job& job, const SourceRows& rows) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  if (cmd.dwType != HLX_CMD_BLIT || !cmd.dwRotation || cmd.byRop3 || cmd.dwKeyMode || cmd.dwAlphaMode ||
      cmd.dwPatternFromSource)
    return false;
  const uint32_t sf = cmd.dwSrcFormat, df = cmd.dwDstFormat;
  if (!PixmanFormat(sf) || !PixmanFormat(df)) return false;
  if (sf == SVC_PIXEL_FORMAT_ARGB8888 && df == SVC_PIXEL_FORMAT_RGB565) {
    RotateTiled<uint32_t, uint16_t>(job, rows, [](uint32_t v) {
      return static_cast<uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F));
    });
  } else if (sf == df && job.src.bits == 32) {
    RotateTiled<uint32_t, uint32_t>(job, rows, [](uint32_t v) { return v; });
  } else if (sf == df) {
    RotateTiled<uint16_t, uint16_t>(job, rows, [](uint16_t v) { return v; });
  } else {
    auto conv = [sf, df](uint32_t v) { return FromArgb(df, ToArgb(sf, v)); };
    if (job.src.bits == 32 && job.dst.bits == 32) {
      RotateTiled<uint32_t, uint32_t>(job, rows, conv);
    } else if (job.src.bits == 32) {
      RotateTiled<uint32_t, uint16_t>(job, rows, [conv](uint32_t v) { return static_cast<uint16_t>(conv(v)); });
    } else if (job.dst.bits == 32) {
      RotateTiled<uint16_t, uint32_t>(job, rows, conv);
    } else {
      RotateTiled<uint16_t, uint16_t>(job, rows, [conv](uint16_t v) { return static_cast<uint16_t>(conv(v)); });
    }
  }
  return true;
}

void Blit(const Job& job) {
  const HLX_TRANSFER_COMMAND& cmd = job.cmd;
  const int fw = cmd.sDstRect.lRight - cmd.sDstRect.lLeft, fh = cmd.sDstRect.lBottom - cmd.sDstRect.lTop;
  if (fw == 0 || fh == 0) return;
  const bool hasSource = cmd.dwSrcValid != 0;
  SourceRows rows;
  if (hasSource) {
    rows = ReadSource(job);
    if (PlainCopy(job, rows) || TiledRotation(job, rows)) return;
  }
  const Plane& dst = job.dst;
  const Plane& src = job.src;
  const int fl = cmd.sDstRect.lLeft, ft = cmd.sDstRect.lTop;
  const int sl = cmd.sSrcRect.lLeft, st = cmd.sSrcRect.lTop;
  const int sw = cmd.sSrcRect.lRight - sl, sh = cmd.sSrcRect.lBottom - st;
  const bool pattern = cmd.dwPatternFromSource != 0;
  const bool paletted = cmd.dwType == HLX_CMD_PALETTE_BLIT;
  const uint32_t dmask = PixelMask(dst.bits);
  const uint32_t keyMask = cmd.dwKeyMask & 0xFFFFFF, key = cmd.dwKeyColour & keyMask;
  const uint8_t rop = cmd.byRop3;

  for (int j = 0; j < fh; ++j) {
    const uint8_t* srow = hasSource ? rows.Row(st + (pattern ? j % sh : j)) : nullptr;
    for (int i = 0; i < fw; ++i) {
      // The frame pixel (fl + i, ft + j) on the destination, as the rotation places it.
      int dx, dy;
      switch (cmd.dwRotation) {
        case HLX_ROTATE_90: dx = job.spanX - 1 - (ft + j); dy = fl + i; break;
        case HLX_ROTATE_270: dx = ft + j; dy = job.spanY - 1 - (fl + i); break;
        case HLX_ROTATE_180: dx = job.spanX - 1 - (fl + i); dy = job.spanY - 1 - (ft + j); break;
        default: dx = fl + i; dy = ft + j; break;
      }
      uint8_t* drow = dst.base + static_cast<size_t>(dy) * dst.stride;
      const uint32_t draw = ReadPixel(drow, dx, dst.bits);

      uint32_t sargb = 0xFF000000u;
      if (hasSource) {
        uint32_t sraw = ReadPixel(srow, sl + (pattern ? i % sw : i), src.bits);
        if (paletted) {
          std::memcpy(&sargb, job.palette + 4 * sraw, 4);
        } else {
          sargb = ToArgb(src.format, sraw);
        }
      }
      if (cmd.dwKeyMode == HLX_KEY_SOURCE && (sargb & keyMask) == key) continue;
      if (cmd.dwKeyMode == HLX_KEY_DEST && (ToArgb(dst.format, draw) & keyMask) != key) continue;

      uint32_t out;
      if (rop) {
        uint32_t s = hasSource && !pattern ? FromArgb(dst.format, sargb) : 0;
        uint32_t p = pattern ? FromArgb(dst.format, sargb) : 0;
        out = Rop3(rop, p, s, draw) & dmask;
      } else {
        out = FromArgb(dst.format, sargb);
      }
      if (cmd.dwAlphaMode) {
        uint32_t a = sargb >> 24;
        switch (cmd.dwAlphaMode) {
          case HLX_ALPHA_GLOBAL: a = cmd.byGlobalAlpha; break;
          case HLX_ALPHA_GLOBAL_PERPIXEL: a = (a * cmd.byGlobalAlpha + 127) / 255; break;
          default: break;
        }
        uint32_t colour = rop ? ToArgb(dst.format, out) : sargb;
        out = FromArgb(dst.format, Blend(colour, ToArgb(dst.format, draw), a,
                                         cmd.dwAlphaMode == HLX_ALPHA_PERPIXEL_PREMULT));
      }
      WritePixel(drow, dx, dst.bits, out);
    }
  }
}

}  // namespace

void Execute(const Job& job) {
  if (job.cmd.dwType == HLX_CMD_FILL) {
    Fill(job);
  } else {
    Blit(job);
  }
}

}  // namespace services
