// System colours. They belong to the whole board, not to one program: SetSysColors keeps
// the table in the registry, so the next program on the board starts with it, and tells
// the windows of the running one through the window core.
#include <array>
#include <optional>

#include <windows.h>

#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "gdi/dc.h"
#include "syscolours.h"
#include "window_host.h"
#include "kernel/registry.h"

namespace gdi {
namespace {

// The device's default colour scheme, 0x00RRGGBB by system colour index.
constexpr std::array<uint32_t, kSysColourCount> kDefaults = {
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

// Where the table is kept: one COLORREF a colour, in index order.
constexpr std::u16string_view kKey = u"System\\GWE";
constexpr std::u16string_view kValue = u"SysColor";

struct SysColourState {
  std::optional<std::array<uint32_t, kSysColourCount>> table;  // read at first use in a session
};

SysColourState& State() {
  static SysColourState& s = *new SysColourState;
  return s;
}

}  // namespace

void ResetSysColours() { State().table.reset(); }

namespace {

std::array<uint32_t, kSysColourCount>& Table() {
  auto& s = State();
  if (s.table) return *s.table;
  s.table = kDefaults;
  // A stored table that is short (an older, smaller one) sets what it holds.
  if (auto v = kernel::registry::Read(HKEY_LOCAL_MACHINE, kKey, kValue); v && v->type == REG_BINARY) {
    size_t n = std::min<size_t>(v->data.size() / 4, kSysColourCount);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* p = &v->data[i * 4];
      COLORREF c = p[0] | (p[1] << 8) | (p[2] << 16);
      (*s.table)[i] = ColorRefToRgb(c);
    }
  }
  return *s.table;
}

void Store(const std::array<uint32_t, kSysColourCount>& table) {
  kernel::registry::Value v;
  v.type = REG_BINARY;
  for (uint32_t rgb : table) {
    COLORREF c = RgbToColorRef(rgb);
    for (int b = 0; b < 4; ++b) v.data.push_back(static_cast<uint8_t>(c >> (8 * b)));
  }
  kernel::registry::Write(HKEY_LOCAL_MACHINE, kKey, kValue, v);
}

}  // namespace

uint32_t SysColour(int index) { return Table()[static_cast<size_t>(index)]; }

}  // namespace gdi

DWORD WINAPI GetSysColor(int nIndex) {
  if (gdi::Enter("GetSysColor")) return 0;
  int index = nIndex < 0 ? -1 : gdi::SysColourIndex(static_cast<DWORD>(nIndex));
  return index < 0 ? 0 : gdi::RgbToColorRef(gdi::SysColour(index));
}

BOOL WINAPI SetSysColors(int cElements, const INT* lpaElements, const COLORREF* lpaRgbValues) {
  if (gdi::Enter("SetSysColors")) return FALSE;
  if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // All or nothing: one bad index leaves every colour as it was.
  auto table = gdi::Table();
  for (int i = 0; i < cElements; ++i) {
    int index = lpaElements[i] < 0 ? -1 : gdi::SysColourIndex(static_cast<DWORD>(lpaElements[i]));
    if (index < 0) {
      board::trace::Log("gdi", "SetSysColors: no system colour %d", lpaElements[i]);
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    table[static_cast<size_t>(index)] = gdi::ColorRefToRgb(lpaRgbValues[i] & 0xFFFFFF);
  }
  gdi::Table() = table;
  gdi::Store(table);
  board::trace::Log("gdi", "SetSysColors(%d)", cElements);
  if (gdi::WindowHost* host = gdi::Host()) host->SysColoursChanged();
  return TRUE;
}
