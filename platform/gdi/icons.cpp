// Icons: a colour picture and a mask, drawn as the device does, (screen AND mask) XOR
// colour, so the mask's set pixels let the screen show through and colour pixels there
// invert it. Icons are not GDI objects: they live until DestroyIcon.
#include <map>

#include <windows.h>

#include "kernel/entry.h"
#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"

namespace gdi {
namespace {

constexpr uintptr_t kIconBase = 0x00A40000;

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> colour;
  std::vector<uint8_t> mask;
};

struct IconState {
  std::map<uintptr_t, Icon> icons;
  uintptr_t next = kIconBase;
};

IconState& State() {
  static IconState& s = *new IconState;
  return s;
}

}  // namespace

void ResetIcons() { State() = IconState{}; }

namespace {

const Icon* Find(HICON icon) {
  auto& s = State();
  auto it = s.icons.find(reinterpret_cast<uintptr_t>(icon));
  return it == s.icons.end() ? nullptr : &it->second;
}

}  // namespace

HICON CreateIconFromPixels(int width, int height, const std::vector<uint32_t>& colour,
                           const std::vector<uint8_t>& mask) {
  size_t n = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
  if (n == 0 || width > kMaxBitmapSide || height > kMaxBitmapSide || colour.size() < n || mask.size() < n) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Icon icon;
  icon.width = width;
  icon.height = height;
  icon.colour.assign(colour.begin(), colour.begin() + static_cast<ptrdiff_t>(n));
  icon.mask.assign(mask.begin(), mask.begin() + static_cast<ptrdiff_t>(n));
  auto& s = State();
  uintptr_t v = s.next++;
  s.icons[v] = std::move(icon);
  return reinterpret_cast<HICON>(v);
}

bool IconSize(HICON icon, SIZE* out) {
  const Icon* i = Find(icon);
  if (!i) return false;
  *out = SIZE{i->width, i->height};
  return true;
}

}  // namespace gdi

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                       HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  if (gdi::Enter("DrawIconEx")) return FALSE;
  (void)istepIfAniCur;
  (void)hbrFlickerFreeDraw;
  gdi::DcTarget t;
  const gdi::Icon* icon = gdi::Find(hIcon);
  if (!icon || !gdi::ResolveDC(hdc, &t)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (cxWidth < 0 || cyWidth < 0 || cxWidth > gdi::kMaxBitmapSide || cyWidth > gdi::kMaxBitmapSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Zero: the icon's own size. Any other size is reached by taking the nearest pixel.
  int w = cxWidth ? cxWidth : icon->width, h = cyWidth ? cyWidth : icon->height;
  bool useMask = diFlags & DI_MASK, useImage = diFlags & DI_IMAGE;
  if (!useMask && !useImage) useMask = useImage = true;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      long long sx = static_cast<long long>(t.origin.x) + xLeft + i, sy = static_cast<long long>(t.origin.y) + yTop + j;
      if (sx < -(1 << 30) || sx > (1 << 30) || sy < -(1 << 30) || sy > (1 << 30)) continue;
      if (!gdi::Visible(t, static_cast<int>(sx), static_cast<int>(sy))) continue;
      size_t k = static_cast<size_t>(j * icon->height / h) * icon->width + static_cast<size_t>(i * icon->width / w);
      uint32_t d = 0;
      gdi::GetSurfacePixel(t, static_cast<int>(sx), static_cast<int>(sy), &d);
      if (useMask) d &= icon->mask[k] ? 0xFFFFFF : 0;
      if (useImage) d ^= icon->colour[k];
      gdi::PutSurfacePixel(t, static_cast<int>(sx), static_cast<int>(sy), d);
    }
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC hDC, int X, int Y, HICON hIcon) { return DrawIconEx(hDC, X, Y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL WINAPI DestroyIcon(HICON hIcon) {
  if (gdi::Enter("DestroyIcon")) return FALSE;
  if (!gdi::State().icons.erase(reinterpret_cast<uintptr_t>(hIcon))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  board::trace::Log("gdi", "DestroyIcon(%p)", static_cast<void*>(hIcon));
  return TRUE;
}
