// GDI objects: stock objects, solid brushes and pens, system colours.
//
// Stock objects have fixed handles and can never be deleted. Objects a program makes
// live in one table until DeleteObject; a handle is never reused within a session, so
// a stale handle is refused rather than naming some other object.
#include <cstdint>
#include <map>

#include <windows.h>

#include "board/faults.h"
#include "board/trace.h"
#include "gdi/dc.h"

namespace gdi {
namespace {

constexpr uintptr_t kStockBase = 0x00A10000;
constexpr uintptr_t kSysColourBase = 0x00A30000;
constexpr uintptr_t kMadeBase = 0x00A20000;
constexpr DWORD kSysColourFlag = 0x40000000;  // the device's form of a system colour index

struct Object {
  DWORD kind = 0;  // OBJ_BRUSH, OBJ_PEN, OBJ_FONT
  uint32_t rgb = 0;
  bool hollow = false;
  bool stock = false;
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
};

// The device's default colour scheme, by system colour index.
const uint32_t kSysColours[] = {
    0xC0C0C0,  // COLOR_SCROLLBAR
    0x3A6EA5,  // COLOR_BACKGROUND: the desktop
    0x000080,  // COLOR_ACTIVECAPTION
    0x808080,  // COLOR_INACTIVECAPTION
    0xC0C0C0,  // COLOR_MENU
    0xFFFFFF,  // COLOR_WINDOW
    0x000000,  // COLOR_WINDOWFRAME
    0x000000,  // COLOR_MENUTEXT
    0x000000,  // COLOR_WINDOWTEXT
    0xFFFFFF,  // COLOR_CAPTIONTEXT
    0xC0C0C0,  // COLOR_ACTIVEBORDER
    0xC0C0C0,  // COLOR_INACTIVEBORDER
    0x808080,  // COLOR_APPWORKSPACE
    0x000080,  // COLOR_HIGHLIGHT
    0xFFFFFF,  // COLOR_HIGHLIGHTTEXT
    0xC0C0C0,  // COLOR_BTNFACE
    0x808080,  // COLOR_BTNSHADOW
    0x808080,  // COLOR_GRAYTEXT
    0x000000,  // COLOR_BTNTEXT
    0xC0C0C0,  // COLOR_INACTIVECAPTIONTEXT
    0xFFFFFF,  // COLOR_BTNHIGHLIGHT
    0x000000,  // COLOR_3DDKSHADOW
    0xDFDFDF,  // COLOR_3DLIGHT
    0x000000,  // COLOR_INFOTEXT
    0xFFFFE1,  // COLOR_INFOBK
    0xC0C0C0,  // COLOR_STATIC
    0x000000,  // COLOR_STATICTEXT
};
constexpr int kSysColourCount = sizeof kSysColours / sizeof kSysColours[0];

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

// A system colour index from its plain or flagged form, or -1.
int SysColourIndex(DWORD value) {
  DWORD index = value & ~kSysColourFlag;
  return index < static_cast<DWORD>(kSysColourCount) ? static_cast<int>(index) : -1;
}

bool Lookup(const void* h, Object* out) {
  uintptr_t v = Value(h);
  if (v >= kStockBase && v < kStockBase + 0x100) {
    for (const auto& s : kStock)
      if (v == kStockBase + static_cast<uintptr_t>(s.index)) {
        *out = Object{s.kind, s.rgb, s.hollow, true};
        return true;
      }
    return false;
  }
  if (v >= kSysColourBase && v < kSysColourBase + kSysColourCount) {
    *out = Object{OBJ_BRUSH, kSysColours[v - kSysColourBase], false, true};
    return true;
  }
  auto& s = State();
  auto it = s.made.find(v);
  if (it == s.made.end()) return false;
  *out = it->second;
  return true;
}

HGDIOBJ Make(const Object& o) {
  auto& s = State();
  uintptr_t v = s.next++;
  s.made[v] = o;
  return reinterpret_cast<HGDIOBJ>(v);
}

}  // namespace

bool BrushColour(HBRUSH brush, uint32_t* rgb) {
  Object o;
  if (Lookup(brush, &o)) {
    if (o.kind != OBJ_BRUSH || o.hollow) return false;
    *rgb = o.rgb;
    return true;
  }
  // A class background given as a system colour index plus one.
  uintptr_t v = Value(brush);
  if (v == 0 || v > 0xFFFFFFFFu) return false;
  int index = SysColourIndex(static_cast<DWORD>(v) - 1);
  if (index < 0 || (static_cast<DWORD>(v) & ~kSysColourFlag) == 0) return false;
  *rgb = kSysColours[index];
  return true;
}

bool IsBrush(HBRUSH brush) {
  Object o;
  return Lookup(brush, &o) && o.kind == OBJ_BRUSH;
}

DWORD ObjectKind(HGDIOBJ obj) {
  Object o;
  return Lookup(obj, &o) ? o.kind : 0;
}

}  // namespace gdi

using gdi::State;

HGDIOBJ WINAPI GetStockObject(int fnObject) {
  for (const auto& s : gdi::kStock)
    if (s.index == fnObject) return reinterpret_cast<HGDIOBJ>(gdi::kStockBase + static_cast<uintptr_t>(fnObject));
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

HBRUSH WINAPI CreateSolidBrush(COLORREF crColor) {
  uint32_t code;
  if (board::faults::Faulted("CreateSolidBrush", &code, ERROR_NOT_ENOUGH_MEMORY)) {
    SetLastError(code);
    return nullptr;
  }
  HBRUSH h = static_cast<HBRUSH>(gdi::Make({OBJ_BRUSH, gdi::ColorRefToRgb(crColor & 0xFFFFFF), false, false}));
  board::trace::Log("gdi", "CreateSolidBrush(0x%06X) = %p", crColor, static_cast<void*>(h));
  return h;
}

HPEN WINAPI CreatePen(int fnPenStyle, int nWidth, COLORREF crColor) {
  uint32_t code;
  if (board::faults::Faulted("CreatePen", &code, ERROR_NOT_ENOUGH_MEMORY)) {
    SetLastError(code);
    return nullptr;
  }
  (void)nWidth;
  HPEN h = static_cast<HPEN>(
      gdi::Make({OBJ_PEN, gdi::ColorRefToRgb(crColor & 0xFFFFFF), fnPenStyle == PS_NULL, false}));
  board::trace::Log("gdi", "CreatePen(%d, %d, 0x%06X) = %p", fnPenStyle, nWidth, crColor, static_cast<void*>(h));
  return h;
}

DWORD WINAPI GetObjectType(HGDIOBJ h) {
  if (gdi::IsDC(static_cast<HDC>(h))) return OBJ_DC;
  DWORD kind = gdi::ObjectKind(h);
  if (!kind) SetLastError(ERROR_INVALID_HANDLE);
  return kind;
}

BOOL WINAPI DeleteObject(HGDIOBJ hObject) {
  gdi::Object o;
  if (!gdi::Lookup(hObject, &o)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (o.stock) return TRUE;  // stock objects outlive every program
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

DWORD WINAPI GetSysColor(int nIndex) {
  int index = nIndex < 0 ? -1 : gdi::SysColourIndex(static_cast<DWORD>(nIndex));
  return index < 0 ? 0 : gdi::RgbToColorRef(gdi::kSysColours[index]);
}

HBRUSH WINAPI GetSysColorBrush(int nIndex) {
  int index = nIndex < 0 ? -1 : gdi::SysColourIndex(static_cast<DWORD>(nIndex));
  if (index < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return reinterpret_cast<HBRUSH>(gdi::kSysColourBase + static_cast<uintptr_t>(index));
}
