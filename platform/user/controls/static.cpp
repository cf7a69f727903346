// The STATIC control: a text (left, centred or right, `&` marking a mnemonic unless
// SS_NOPREFIX) or an icon (SS_ICON). With SS_NOTIFY a click tells the parent.
//
// An icon static takes the icon's size when it gets one, as on the device: a template's
// box for it only gives its top-left corner.
#include <map>
#include <string>

#include "gdi/dc.h"
#include "kernel/strings.h"
#include "user/controls.h"
#include "window_manager.h"

namespace user {
namespace {

struct StaticState {
  HICON icon = nullptr;
  HFONT font = nullptr;
};

std::map<HWND, StaticState>& States() {
  static auto& s = *new std::map<HWND, StaticState>;
  return s;
}

DWORD Kind(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? (w->style & 0x1F) : SS_LEFT;
}

void FitToIcon(HWND hwnd, HICON icon) {
  SIZE size{};
  if (!Find(hwnd) || !gdi::IconSize(icon, &size)) return;
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

HICON SetIcon(HWND hwnd, HICON icon) {
  auto& st = States()[hwnd];
  HICON old = st.icon;
  st.icon = icon;
  if (Kind(hwnd) == SS_ICON) FitToIcon(hwnd, icon);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  Window* w = Find(hwnd);
  RECT r{};
  GetClientRect(hwnd, &r);
  // The parent may choose the colours and background, as for any static.
  HWND parent = w ? w->parent : nullptr;
  HBRUSH brush = parent ? reinterpret_cast<HBRUSH>(
                              CallProc(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                       reinterpret_cast<LPARAM>(hwnd), "send"))
                        : nullptr;
  if (!(w = Find(hwnd))) {
    EndPaint(hwnd, &ps);
    return;
  }
  if (!brush) {
    brush = GetSysColorBrush(COLOR_STATIC);
    SetTextColor(dc, GetSysColor((w->style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_STATICTEXT));
  }
  FillRect(dc, &r, brush);
  const StaticState& st = States()[hwnd];
  if (Kind(hwnd) == SS_ICON) {
    if (st.icon) DrawIconEx(dc, 0, 0, st.icon, 0, 0, 0, nullptr, DI_NORMAL);
  } else if (!w->text.empty()) {
    UINT format = DT_TOP;
    switch (Kind(hwnd)) {
      case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
      case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
      case SS_LEFTNOWORDWRAP: format |= DT_LEFT; break;
      default: format |= DT_LEFT | DT_WORDBREAK; break;
    }
    if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = st.font ? SelectObject(dc, st.font) : nullptr;
    std::u16string text = w->text;  // the window may change while it draws
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), static_cast<int>(text.size()), &r, format);
    if (oldFont) SelectObject(dc, oldFont);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      States()[hwnd] = StaticState{};
      const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      if (Kind(hwnd) != SS_ICON || !cs) return 0;
      // The icon is named by the window text: an ordinal (0xFFFF, id) as templates give
      // it, or a resource name. The text itself shows nothing.
      LPCWSTR name = cs->lpszName;
      HICON icon = nullptr;
      if (name && name[0] == 0xFFFF) icon = LoadIconW(cs->hInstance, MAKEINTRESOURCEW(name[1]));
      else if (name && name[0]) icon = LoadIconW(cs->hInstance, name);
      if (Window* w = Find(hwnd)) w->text.clear();
      if (icon) SetIcon(hwnd, icon);
      return 0;
    }
    case WM_DESTROY:
      States().erase(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // painted with the text
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_SETFONT:
      States()[hwnd].font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(States()[hwnd].font);
    case STM_SETICON:
      return reinterpret_cast<LRESULT>(SetIcon(hwnd, reinterpret_cast<HICON>(wParam)));
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(States()[hwnd].icon);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case WM_LBUTTONDOWN:
      if (Window* w = Find(hwnd); w && (w->style & SS_NOTIFY) && w->parent)
        CallProc(w->parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(w->id), STN_CLICKED),
                 reinterpret_cast<LPARAM>(hwnd), "send");
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::string Value(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return {};
  if (Kind(hwnd) == SS_ICON) return States()[hwnd].icon ? "icon" : "no icon";
  return "text \"" + kernel::Utf16ToUtf8(w->text) + "\"";
}

}  // namespace

void RegisterStaticControl() {
  States().clear();
  SystemClass c;
  c.name = u"STATIC";
  c.proc = StaticProc;
  RegisterSystemClass(c);
  ControlActions actions;
  actions.value = Value;
  SetControlActions(u"STATIC", actions);
}

}  // namespace user
