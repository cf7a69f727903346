// The default window procedure, CallWindowProcW, and window procedures as 32-bit values.
#include <algorithm>
#include <vector>

#include "gdi/dc.h"
#include "calls.h"
#include "kernel/strings.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr WPARAM kScClose = 0xF060;
// GetWindowLongW(GWL_WNDPROC) must give a procedure as a LONG; host pointers do not fit,
// so it gives an index into this table with the high word set, a value no code address
// has. The table only grows, so a value stays good for the whole process.
constexpr uint32_t kTokenBase = 0xFFFF0000u;

std::vector<WNDPROC>& Procs() {
  static std::vector<WNDPROC>& procs = *new std::vector<WNDPROC>;
  return procs;
}

LRESULT EraseBackground(HWND hwnd, HDC hdc) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  uint32_t rgb;
  if (!w->cls->background) return 0;  // no class brush: the window paints its own background
  if (!gdi::BrushColour(w->cls->background, &rgb)) return gdi::IsBrush(w->cls->background) ? 1 : 0;
  RECT c = ClientArea(*w);
  RECT all{0, 0, c.right - c.left, c.bottom - c.top};
  FillRect(hdc, &all, w->cls->background);
  return 1;
}

}  // namespace

LONG ProcToken(WNDPROC proc) {
  auto& procs = Procs();
  auto it = std::find(procs.begin(), procs.end(), proc);
  size_t index = static_cast<size_t>(it - procs.begin());
  if (it == procs.end()) {
    if (procs.size() >= 0xFFFF) return 0;
    procs.push_back(proc);
  }
  return static_cast<LONG>(kTokenBase | static_cast<uint32_t>(index));
}

WNDPROC ProcFromToken(LONG token) {
  uint32_t v = static_cast<uint32_t>(token);
  if ((v & 0xFFFF0000u) != kTokenBase) return nullptr;
  size_t index = v & 0xFFFF;
  return index < Procs().size() ? Procs()[index] : nullptr;
}

bool IsProcToken(WNDPROC proc) {
  // A token cast to a pointer, sign-extended from 32 bits.
  intptr_t v = reinterpret_cast<intptr_t>(proc);
  return v >= static_cast<intptr_t>(static_cast<int32_t>(kTokenBase)) && v < 0;
}

}  // namespace user

using namespace user;

LRESULT WINAPI DefWindowProcW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Enter("DefWindowProcW")) return 0;
  Window* w = Find(hWnd);
  if (!w) return 0;
  switch (Msg) {
    case WM_CLOSE:
      Destroy(hWnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      if (BeginPaint(hWnd, &ps)) EndPaint(hWnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return EraseBackground(hWnd, reinterpret_cast<HDC>(wParam));
    case WM_SETTEXT:
      w->text = std::u16string(kernel::Wide(reinterpret_cast<LPCWSTR>(lParam)));
      InvalidateFrame(hWnd);  // the caption shows the title
      return TRUE;
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      if (!out || wParam == 0) return 0;
      size_t n = std::min<size_t>(w->text.size(), wParam - 1);
      std::copy_n(w->text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && Windows().active == hWnd) MoveFocus(hWnd);
      return 0;
    case WM_WINDOWPOSCHANGED: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
      if (!pos) return 0;
      UINT flags = pos->flags;  // read now: the handlers below may move the window again
      if (!(flags & SWP_NOMOVE)) {
        RECT c = ClientArea(*w);
        CallProc(hWnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + c.left, w->rect.top + c.top), "send");
      }
      if (!(flags & SWP_NOSIZE) && (w = Find(hWnd))) {
        RECT c = ClientArea(*w);
        CallProc(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(c.right - c.left, c.bottom - c.top), "send");
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == kScClose) CallProc(hWnd, WM_CLOSE, 0, 0, "send");
      return 0;
    default:
      return 0;
  }
}

LRESULT WINAPI CallWindowProcW(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Enter("CallWindowProcW")) return 0;
  WNDPROC proc = lpPrevWndFunc;
  if (IsProcToken(proc)) proc = ProcFromToken(static_cast<LONG>(reinterpret_cast<intptr_t>(proc)));
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return proc(hWnd, Msg, wParam, lParam);
}
