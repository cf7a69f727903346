// Bitmaps and icons from the resources: LoadBitmapW makes a GDI bitmap of a DIB;
// LoadIconW picks the best image of an icon group and makes a GDI icon of it, which
// keeps the only copy of its pixels until DestroyIcon.
#include <cstdint>
#include <bit>

#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "kernel/entry.h"
#include "resource_reader.h"
#include "window_manager.h"

namespace user::res {
namespace {

constexpr DWORD kBiRgb = 0;
constexpr DWORD kBiBitfields = 3;
constexpr int kMaxSide = 0x8000;

// One colour channel of a packed pixel, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m) : mask(m) {
    if (!m) return;
    shift = std::countr_zero(m);
    max = m >> shift;
  }
  bool Contiguous() const { return !mask || (max & (max + 1)) == 0; }
  uint32_t Of(uint32_t pixel) const { return max ? (((pixel & mask) >> shift) * 255 + max / 2) / max : 0; }
};

}  // namespace

DWORD DecodeDib(Bytes data, bool icon, Picture* out) {
  *out = Picture{};
  if (data.size() >= 4 && data[0] == 0x89 && data[1] == 'P' && data[2] == 'N' && data[3] == 'G')
    return ERROR_NOT_SUPPORTED;  // icon images stored as PNG are not read
  Reader r(data);
  uint32_t headerSize = r.Dword();
  int32_t width = static_cast<int32_t>(r.Dword());
  int32_t height = static_cast<int32_t>(r.Dword());
  WORD planes = r.Word();
  WORD bits = r.Word();
  uint32_t compression = r.Dword();
  r.Dword();  // image size
  r.Dword();  // resolution
  r.Dword();
  uint32_t coloursUsed = r.Dword();
  if (!r.ok()) return ERROR_INVALID_DATA;
  if (headerSize < 40 || headerSize > data.size()) return ERROR_INVALID_DATA;
  // The most negative height has no positive twin: no picture is that tall anyway.
  if (height == INT32_MIN) return ERROR_INVALID_DATA;
  bool topDown = height < 0;
  if (icon) {
    if (topDown || height % 2) return ERROR_INVALID_DATA;
    height /= 2;
  }
  if (topDown) height = -height;
  if (planes != 1 || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return ERROR_INVALID_DATA;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return ERROR_INVALID_DATA;
  bool fields = compression == kBiBitfields;
  if (compression != kBiRgb && !(fields && (bits == 16 || bits == 32))) return ERROR_NOT_SUPPORTED;

  // Masks: in a larger header, or as three DWORDs after the plain one.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) masks[0] = 0xFF0000, masks[1] = 0x00FF00, masks[2] = 0x0000FF;
  Reader after(data, 40);
  if (fields) {
    for (auto& m : masks) m = after.Dword();
    if (!after.ok()) return ERROR_INVALID_DATA;
  }
  Channel red(masks[0]), green(masks[1]), blue(masks[2]);
  if (!red.Contiguous() || !green.Contiguous() || !blue.Contiguous()) return ERROR_INVALID_DATA;
  size_t tableAt = headerSize + (fields && headerSize == 40 ? 12 : 0);

  size_t tableSize = 0;
  if (bits <= 8) {
    size_t full = size_t{1} << bits;
    tableSize = coloursUsed ? coloursUsed : full;
    if (tableSize > full) return ERROR_INVALID_DATA;
  } else {
    tableSize = coloursUsed;  // a table a deep bitmap does not use
  }
  if (tableSize > (data.size() - std::min(tableAt, data.size())) / 4) return ERROR_INVALID_DATA;
  Reader table(data, tableAt);
  std::vector<uint32_t> palette(bits <= 8 ? tableSize : 0);
  for (auto& c : palette) {
    uint8_t b = table.Byte(), g = table.Byte(), rr = table.Byte();
    table.Byte();
    c = uint32_t{rr} << 16 | uint32_t{g} << 8 | b;
  }
  size_t pixelsAt = tableAt + tableSize * 4;

  size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  size_t maskStride = icon ? (static_cast<size_t>(width) + 31) / 32 * 4 : 0;
  size_t need = (stride + maskStride) * static_cast<size_t>(height);
  if (pixelsAt > data.size() || need > data.size() - pixelsAt) return ERROR_INVALID_DATA;
  Bytes rows = data.subspan(pixelsAt, stride * static_cast<size_t>(height));
  Bytes maskRows = data.subspan(pixelsAt + rows.size(), maskStride * static_cast<size_t>(height));

  out->width = width;
  out->height = height;
  out->bitsPerPixel = bits;
  out->rgb.resize(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    // Rows are stored bottom-up unless the height was negative.
    const uint8_t* row = rows.data() + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t rgb;
      if (bits <= 8) {
        size_t bitPos = static_cast<size_t>(x) * bits;
        unsigned index = (row[bitPos / 8] >> (8 - bits - bitPos % 8)) & ((1u << bits) - 1);
        if (index >= palette.size()) return ERROR_INVALID_DATA;  // no such colour in the table
        rgb = palette[index];
      } else if (bits == 24) {
        const uint8_t* p = row + x * 3;
        rgb = uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
      } else {
        const uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
        uint32_t px = bits == 16 ? uint32_t{p[0]} | uint32_t{p[1]} << 8
                                 : uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
        rgb = red.Of(px) << 16 | green.Of(px) << 8 | blue.Of(px);
      }
      out->rgb[static_cast<size_t>(y) * width + x] = rgb;
    }
  }
  if (icon) {
    out->opaque.resize(out->rgb.size());
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = maskRows.data() + static_cast<size_t>(height - 1 - y) * maskStride;
      for (int x = 0; x < width; ++x)
        out->opaque[static_cast<size_t>(y) * width + x] = !((row[x / 8] >> (7 - x % 8)) & 1);
    }
  }
  return 0;
}

DWORD ParseIconGroup(Bytes data, std::vector<IconImageInfo>* images) {
  images->clear();
  Reader r(data);
  WORD reserved = r.Word();
  WORD type = r.Word();
  WORD count = r.Word();
  if (!r.ok() || reserved != 0 || type != 1) return ERROR_INVALID_DATA;
  if (count == 0) return ERROR_INVALID_DATA;
  for (WORD i = 0; i < count; ++i) {
    IconImageInfo info;
    BYTE w = r.Byte(), h = r.Byte(), colours = r.Byte();
    r.Byte();
    r.Word();  // planes
    WORD bits = r.Word();
    info.bytes = r.Dword();
    info.id = r.Word();
    info.width = w ? w : 256;
    info.height = h ? h : 256;
    // Older groups give only a colour count.
    info.bitsPerPixel = bits ? bits : colours == 2 ? 1 : colours == 16 ? 4 : 8;
    images->push_back(info);
  }
  return r.ok() ? 0 : ERROR_INVALID_DATA;
}

const IconImageInfo* ChooseIconImage(const std::vector<IconImageInfo>& images, int cx, int cy) {
  // How far a size is from the one wanted: exact first, then the nearest larger (scaled
  // down it still looks right), then the nearest smaller.
  auto distance = [cx, cy](const IconImageInfo& i) {
    int d = (i.width - cx) + (i.height - cy);
    return d >= 0 ? d : 0x10000 - d;
  };
  const IconImageInfo* best = nullptr;
  for (const auto& i : images)
    if (!best || distance(i) < distance(*best) ||
        (distance(i) == distance(*best) && i.bitsPerPixel > best->bitsPerPixel))
      best = &i;
  return best;
}

}  // namespace user::res

using namespace user::res;

HBITMAP WINAPI LoadBitmapW(HINSTANCE hInstance, LPCWSTR lpBitmapName) {
  if (user::Enter("LoadBitmapW")) return nullptr;
  DWORD error = 0;
  const Entry* e = Find(hInstance, lpBitmapName, RT_BITMAP, &error);
  Picture picture;
  if (e) error = DecodeDib(e->data, false, &picture);
  if (!e || error) {
    board::trace::Log("win", "LoadBitmapW(%s) fails (error %u)", user::Narrow(lpBitmapName).c_str(), error);
    SetLastError(error);
    return nullptr;
  }
  return gdi::CreateBitmapFromPixels(picture.width, picture.height, picture.bitsPerPixel, picture.rgb);
}

HICON WINAPI LoadIconW(HINSTANCE hInstance, LPCWSTR lpIconName) {
  if (user::Enter("LoadIconW")) return nullptr;
  DWORD error = 0;
  const Entry* group = Find(hInstance, lpIconName, RT_GROUP_ICON, &error);
  std::vector<IconImageInfo> images;
  const Entry* image = nullptr;
  Picture picture;
  if (group) error = ParseIconGroup(group->data, &images);
  if (group && !error) {
    const IconImageInfo* choice = ChooseIconImage(images, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON));
    image = Find(hInstance, MAKEINTRESOURCEW(choice->id), RT_ICON, &error);
    if (!image) error = ERROR_RESOURCE_DATA_NOT_FOUND;  // the group names an image that is not there
    else error = DecodeDib(image->data, true, &picture);
  }
  if (error) {
    board::trace::Log("win", "LoadIconW(%s) fails (error %u)", user::Narrow(lpIconName).c_str(), error);
    SetLastError(error);
    return nullptr;
  }
  std::vector<uint8_t> mask(picture.opaque.size());
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = picture.opaque[i] ? 0 : 1;
  return gdi::CreateIconFromPixels(picture.width, picture.height, picture.rgb, mask);
}
