// GDI objects: stock objects, solid brushes and pens, fonts and bitmaps.
//
// Stock objects have fixed handles and can never be deleted. Objects a program makes
// live in one table until DeleteObject; a handle is never reused within a session, so
// a stale handle is refused rather than naming some other object.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include <windows.h>

#include "kernel/entry.h"
#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "syscolours.h"

namespace gdi {
namespace {

constexpr uintptr_t kStockBase = 0x00A10000;
constexpr uintptr_t kSysColourBase = 0x00A30000;
constexpr uintptr_t kMadeBase = 0x00A20000;
constexpr int kDefaultBitmapIndex = 0x80;  // not reachable through GetStockObject

struct Object {
  DWORD kind = 0;  // OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_BITMAP
  uint32_t rgb = 0;
  bool hollow = false;
  bool stock = false;
  int penStyle = PS_SOLID;
  int penWidth = 1;
  FontSpec font;
  std::shared_ptr<Bitmap> bitmap;
};

struct Stock {
  int index;
  DWORD kind;
  uint32_t rgb;
  bool hollow;
};

const Stock kStock[] = {
    {WHITE_BRUSH, OBJ_BRUSH, 0xFFFFFF, false},  {LTGRAY_BRUSH, OBJ_BRUSH, 0xC0C0C0, false},
    {GRAY_BRUSH, OBJ_BRUSH, 0x808080, false},   {DKGRAY_BRUSH, OBJ_BRUSH, 0x404040, false},
    {BLACK_BRUSH, OBJ_BRUSH, 0x000000, false},  {NULL_BRUSH, OBJ_BRUSH, 0, true},
    {WHITE_PEN, OBJ_PEN, 0xFFFFFF, false},      {BLACK_PEN, OBJ_PEN, 0x000000, false},
    {NULL_PEN, OBJ_PEN, 0, true},               {SYSTEM_FONT, OBJ_FONT, 0, false},
    {DEFAULT_GUI_FONT, OBJ_FONT, 0, false},
};

std::shared_ptr<Bitmap> DefaultBitmapPixels() {
  static const auto one = [] {
    auto b = std::make_shared<Bitmap>();
    b->width = b->height = 1;
    b->bitsPerPixel = 1;
    b->pixels.assign(1, 0);
    return b;
  }();
  return one;
}

struct ObjectState {
  std::map<uintptr_t, Object> made;
  uintptr_t next = kMadeBase;
};

ObjectState& State() {
  static ObjectState& s = *new ObjectState;
  return s;
}

}  // namespace

void ResetObjects() { State() = ObjectState{}; }

namespace {


uintptr_t Value(const void* h) { return reinterpret_cast<uintptr_t>(h); }

const Object* Lookup(const void* h, Object* scratch) {
  uintptr_t v = Value(h);
  if (v >= kStockBase && v < kStockBase + 0x100) {
    if (v == kStockBase + kDefaultBitmapIndex) {
      *scratch = Object{};
      scratch->kind = OBJ_BITMAP;
      scratch->stock = true;
      scratch->bitmap = DefaultBitmapPixels();
      return scratch;
    }
    for (const auto& s : kStock)
      if (v == kStockBase + static_cast<uintptr_t>(s.index)) {
        *scratch = Object{};
        scratch->kind = s.kind;
        scratch->rgb = s.rgb;
        scratch->hollow = s.hollow;
        scratch->stock = true;
        if (s.kind == OBJ_FONT) scratch->font.height = 0;  // the system font
        return scratch;
      }
    return nullptr;
  }
  if (v >= kSysColourBase && v < kSysColourBase + kSysColourCount) {
    *scratch = Object{};
    scratch->kind = OBJ_BRUSH;
    scratch->rgb = SysColour(static_cast<int>(v - kSysColourBase));
    scratch->stock = true;
    return scratch;
  }
  auto& s = State();
  auto it = s.made.find(v);
  return it == s.made.end() ? nullptr : &it->second;
}

HGDIOBJ Make(Object o) {
  auto& s = State();
  uintptr_t v = s.next++;
  s.made[v] = std::move(o);
  return reinterpret_cast<HGDIOBJ>(v);
}



// Bytes a row of a device bitmap takes: whole 16-bit words.
LONG DeviceRowBytes(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 15) / 16) * 2; }
// Bytes a row of a DIB takes: whole 32-bit words.
LONG DibRowBytes(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

}  // namespace

bool BrushColour(HBRUSH brush, uint32_t* rgb) {
  Object scratch;
  if (const Object* o = Lookup(brush, &scratch)) {
    if (o->kind != OBJ_BRUSH || o->hollow) return false;
    *rgb = o->rgb;
    return true;
  }
  // A class background given as a system colour index plus one.
  uintptr_t v = Value(brush);
  if (v == 0 || v > 0xFFFFFFFFu) return false;
  int index = SysColourIndex(static_cast<DWORD>(v) - 1);
  if (index < 0 || (static_cast<DWORD>(v) & ~kSysColourFlag) == 0) return false;
  *rgb = SysColour(index);
  return true;
}

bool IsBrush(HBRUSH brush) {
  Object scratch;
  const Object* o = Lookup(brush, &scratch);
  return o && o->kind == OBJ_BRUSH;
}

DWORD ObjectKind(HGDIOBJ obj) {
  Object scratch;
  const Object* o = Lookup(obj, &scratch);
  return o ? o->kind : 0;
}

HGDIOBJ DefaultBitmap() { return reinterpret_cast<HGDIOBJ>(kStockBase + kDefaultBitmapIndex); }

std::shared_ptr<Bitmap> BitmapOf(HBITMAP bitmap) {
  Object scratch;
  const Object* o = Lookup(bitmap, &scratch);
  return o && o->kind == OBJ_BITMAP ? o->bitmap : nullptr;
}

bool FontOf(HGDIOBJ font, FontSpec* out) {
  Object scratch;
  const Object* o = Lookup(font, &scratch);
  if (!o || o->kind != OBJ_FONT) return false;
  *out = o->font;
  return true;
}

HBITMAP MakeBitmap(std::shared_ptr<Bitmap> pixels) {
  Object o;
  o.kind = OBJ_BITMAP;
  o.bitmap = std::move(pixels);
  return static_cast<HBITMAP>(Make(std::move(o)));
}

HBITMAP CreateBitmapFromPixels(int width, int height, int bitsPerPixel, const std::vector<uint32_t>& pixels) {
  static const int kDepths[] = {1, 4, 8, 16, 24, 32};
  bool depthKnown = std::find(std::begin(kDepths), std::end(kDepths), bitsPerPixel) != std::end(kDepths);
  if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || !depthKnown ||
      pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<Bitmap>();
  b->width = width;
  b->height = height;
  b->bitsPerPixel = bitsPerPixel;
  b->pixels.assign(pixels.begin(), pixels.begin() + static_cast<ptrdiff_t>(width) * height);
  for (auto& p : b->pixels) p &= 0xFFFFFF;
  if (bitsPerPixel == 16)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) b->Set(x, y, b->Get(x, y));
  return MakeBitmap(std::move(b));
}

}  // namespace gdi

using gdi::State;

HGDIOBJ WINAPI GetStockObject(int fnObject) {
  if (gdi::Enter("GetStockObject")) return nullptr;
  for (const auto& s : gdi::kStock)
    if (s.index == fnObject) return reinterpret_cast<HGDIOBJ>(gdi::kStockBase + static_cast<uintptr_t>(fnObject));
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF crColor) {
  if (gdi::Enter("CreateSolidBrush")) return nullptr;
  gdi::Object o;
  o.kind = OBJ_BRUSH;
  o.rgb = gdi::ColorRefToRgb(crColor & 0xFFFFFF);
  HBRUSH h = static_cast<HBRUSH>(gdi::Make(o));
  board::trace::Log("gdi", "CreateSolidBrush(0x%06X) = %p", crColor, static_cast<void*>(h));
  return h;
}

HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF crColor) {
  if (gdi::Enter("CreatePen")) return nullptr;
  gdi::Object o;
  o.kind = OBJ_PEN;
  o.rgb = gdi::ColorRefToRgb(crColor & 0xFFFFFF);
  o.hollow = fnPenStyle == PS_NULL;
  o.penStyle = fnPenStyle;
  o.penWidth = nWidth;
  HPEN h = static_cast<HPEN>(gdi::Make(o));
  board::trace::Log("gdi", "CreatePen(%d, %d, 0x%06X) = %p", fnPenStyle, nWidth, crColor, static_cast<void*>(h));
  return h;
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* lplf) {
  if (gdi::Enter("CreateFontIndirectW")) return nullptr;
  if (!lplf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  gdi::Object o;
  o.kind = OBJ_FONT;
  o.font.height = lplf->lfHeight;
  o.font.weight = lplf->lfWeight;
  o.font.italic = lplf->lfItalic != 0;
  o.font.underline = lplf->lfUnderline != 0;
  // The face name need not be terminated within its field.
  std::copy(lplf->lfFaceName, lplf->lfFaceName + LF_FACESIZE - 1, o.font.face);
  HFONT h = static_cast<HFONT>(gdi::Make(o));
  board::trace::Log("gdi", "CreateFontIndirectW(height %d, weight %d) = %p", static_cast<int>(lplf->lfHeight),
                    static_cast<int>(lplf->lfWeight), static_cast<void*>(h));
  return h;
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight) {
  if (gdi::Enter("CreateCompatibleBitmap")) return nullptr;
  if (!gdi::IsDC(hdc)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (nWidth <= 0 || nHeight <= 0 || nWidth > gdi::kMaxBitmapSide || nHeight > gdi::kMaxBitmapSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Every DC here stands for the board's display, so a compatible bitmap has its depth.
  int depth = board::TheScreen().Format() == board::PixelFormat::RGB565 ? 16 : 32;
  std::vector<uint32_t> black(static_cast<size_t>(nWidth) * static_cast<size_t>(nHeight), 0);
  HBITMAP h = gdi::CreateBitmapFromPixels(nWidth, nHeight, depth, black);
  board::trace::Log("gdi", "CreateCompatibleBitmap(%p, %d, %d) = %p", static_cast<void*>(hdc), nWidth, nHeight,
                    static_cast<void*>(h));
  return h;
}

HBITMAP WINAPI CreateDIBSection(HDC hdc, const BITMAPINFO* pbmi, UINT iUsage, void** ppvBits, HANDLE hSection,
                                DWORD dwOffset) {
  if (gdi::Enter("CreateDIBSection")) return nullptr;
  (void)hdc;
  (void)dwOffset;
  if (ppvBits) *ppvBits = nullptr;
  // Only what the pixels can be handed out for as they are kept: 32-bit uncompressed.
  if (!pbmi || iUsage != DIB_RGB_COLORS || hSection || pbmi->bmiHeader.biBitCount != 32 ||
      pbmi->bmiHeader.biCompression != BI_RGB || pbmi->bmiHeader.biWidth <= 0 || pbmi->bmiHeader.biHeight == 0 ||
      pbmi->bmiHeader.biWidth > gdi::kMaxBitmapSide || pbmi->bmiHeader.biHeight > gdi::kMaxBitmapSide ||
      pbmi->bmiHeader.biHeight < -gdi::kMaxBitmapSide) {
    board::trace::Log("gdi", "CreateDIBSection: not a 32-bit uncompressed bitmap");
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_shared<gdi::Bitmap>();
  b->width = pbmi->bmiHeader.biWidth;
  b->height = pbmi->bmiHeader.biHeight < 0 ? -pbmi->bmiHeader.biHeight : pbmi->bmiHeader.biHeight;
  b->bottomUp = pbmi->bmiHeader.biHeight > 0;
  b->dibSection = true;
  b->bitsPerPixel = 32;
  b->pixels.assign(static_cast<size_t>(b->width) * static_cast<size_t>(b->height), 0);
  if (ppvBits) *ppvBits = b->pixels.data();
  HBITMAP h = gdi::MakeBitmap(std::move(b));
  board::trace::Log("gdi", "CreateDIBSection(%d x %d) = %p", static_cast<int>(pbmi->bmiHeader.biWidth),
                    static_cast<int>(pbmi->bmiHeader.biHeight), static_cast<void*>(h));
  return h;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  if (gdi::Enter("GetObjectType")) return 0;
  if (gdi::IsDC(static_cast<HDC>(h))) {
    gdi::DcState st;
    gdi::GetDcState(static_cast<HDC>(h), &st);
    return st.bitmap ? OBJ_MEMDC : OBJ_DC;
  }
  DWORD kind = gdi::ObjectKind(h);
  if (!kind) SetLastError(ERROR_INVALID_HANDLE);
  return kind;
}

int WINAPI GetObjectW(HGDIOBJ hgdiobj, int cbBuffer, LPVOID lpvObject) {
  if (gdi::Enter("GetObjectW")) return 0;
  gdi::Object scratch;
  const gdi::Object* o = gdi::Lookup(hgdiobj, &scratch);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Copies at most what the caller has room for; with no buffer, says how much is needed.
  auto give = [&](const void* data, int size) {
    if (!lpvObject) return size;
    if (cbBuffer <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    int n = std::min(cbBuffer, size);
    std::memcpy(lpvObject, data, static_cast<size_t>(n));
    return n;
  };
  switch (o->kind) {
    case OBJ_BITMAP: {
      const gdi::Bitmap& b = *o->bitmap;
      BITMAP bm{};
      bm.bmWidth = b.width;
      bm.bmHeight = b.height;
      bm.bmWidthBytes =
          b.dibSection ? gdi::DibRowBytes(b.width, b.bitsPerPixel) : gdi::DeviceRowBytes(b.width, b.bitsPerPixel);
      bm.bmPlanes = 1;
      bm.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
      bm.bmBits = b.dibSection ? const_cast<uint32_t*>(b.pixels.data()) : nullptr;
      return give(&bm, sizeof bm);
    }
    case OBJ_BRUSH: {
      LOGBRUSH lb{};
      lb.lbStyle = o->hollow ? BS_NULL : BS_SOLID;
      lb.lbColor = o->hollow ? 0 : gdi::RgbToColorRef(o->rgb);
      return give(&lb, sizeof lb);
    }
    case OBJ_PEN: {
      LOGPEN lp{};
      lp.lopnStyle = static_cast<UINT>(o->hollow ? PS_NULL : o->penStyle);
      lp.lopnWidth.x = o->penWidth;
      lp.lopnColor = gdi::RgbToColorRef(o->rgb);
      return give(&lp, sizeof lp);
    }
    default: {
      LOGFONTW lf{};
      lf.lfHeight = o->font.height;
      lf.lfWeight = o->font.weight;
      lf.lfItalic = o->font.italic;
      lf.lfUnderline = o->font.underline;
      std::copy(std::begin(o->font.face), std::end(o->font.face), lf.lfFaceName);
      return give(&lf, sizeof lf);
    }
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ hObject) {
  if (gdi::Enter("DeleteObject")) return FALSE;
  gdi::Object scratch;
  const gdi::Object* o = gdi::Lookup(hObject, &scratch);
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o->stock) return TRUE;  // stock objects outlive every program
  if (gdi::ObjectSelected(hObject)) {
    // Still selected into a DC: deleting it would leave the DC drawing with nothing.
    board::trace::Log("gdi", "DeleteObject(%p): still selected into a DC", hObject);
    SetLastError(ERROR_BUSY);
    return FALSE;
  }
  State().made.erase(gdi::Value(hObject));
  board::trace::Log("gdi", "DeleteObject(%p)", hObject);
  return TRUE;
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  if (gdi::Enter("GetSysColorBrush")) return nullptr;
  int index = nIndex < 0 ? -1 : gdi::SysColourIndex(static_cast<DWORD>(nIndex));
  if (index < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HBRUSH>(gdi::kSysColourBase + static_cast<uintptr_t>(index));
}
