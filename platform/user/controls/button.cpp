// BUTTON: push buttons (plain and default) and owner-drawn buttons.
//
// A button is pressed while the left button is held on it (or Space is down while it
// has the focus) and clicks when released inside it: BN_CLICKED to the parent. State
// changes are painted at once, as the user expects to see the press; an owner-drawn
// button asks its parent with WM_DRAWITEM, saying what changed (ODA_SELECT, ODA_FOCUS).
#include <map>

#include "user/controls.h"
#include "controls/common.h"
#include "window_manager.h"

namespace user {
namespace {

using namespace controls;

struct Button {
  bool pushed = false;    // drawn pressed (BST_PUSHED)
  bool tracking = false;  // the mouse button went down on it and is still held
  bool spaceDown = false;
  HFONT font = nullptr;
};

std::map<HWND, Button>& Buttons() {
  static auto& s = *new std::map<HWND, Button>;
  return s;
}

Button* Get(HWND hwnd) {
  auto it = Buttons().find(hwnd);
  return it == Buttons().end() ? nullptr : &it->second;
}

DWORD TypeOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? (w->style & 0x0F) : 0;
}

UINT StateBits(HWND hwnd, const Button& b) {
  UINT s = 0;
  if (b.pushed) s |= ODS_SELECTED;
  if (HasFocus(hwnd)) s |= ODS_FOCUS;
  if (!Enabled(hwnd)) s |= ODS_DISABLED;
  return s;
}

void DrawPush(HWND hwnd, HDC dc, const Button& b) {
  RECT r = ClientRect(hwnd);
  FillSys(dc, r, COLOR_BTNFACE);
  if (TypeOf(hwnd) == BS_DEFPUSHBUTTON) {
    // The default button carries a dark frame around its edge.
    for (RECT side : {RECT{r.left, r.top, r.right, r.top + 1}, RECT{r.left, r.bottom - 1, r.right, r.bottom},
                      RECT{r.left, r.top, r.left + 1, r.bottom}, RECT{r.right - 1, r.top, r.right, r.bottom}})
      FillSys(dc, side, COLOR_WINDOWFRAME);
    InflateRect(&r, -1, -1);
  }
  RECT edge = r;
  DrawEdge(dc, &edge, b.pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  RECT text = r;
  if (b.pushed) OffsetRect(&text, 1, 1);
  Window* w = Find(hwnd);
  if (w) DrawLine(dc, w->text, text, DT_CENTER | DT_VCENTER, Enabled(hwnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
  if (HasFocus(hwnd)) {
    RECT focus = r;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(dc, &focus);
  }
}

void Draw(HWND hwnd, HDC dc, UINT action) {
  Button* b = Get(hwnd);
  if (!b) return;
  if (TypeOf(hwnd) != BS_OWNERDRAW) {
    DrawPush(hwnd, dc, *b);
    return;
  }
  Window* w = Find(hwnd);
  if (!w || !w->parent) return;
  DRAWITEMSTRUCT dis{};
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(w->id);
  dis.itemAction = action;
  dis.itemState = StateBits(hwnd, *b);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = ClientRect(hwnd);
  CallProc(w->parent, WM_DRAWITEM, static_cast<WPARAM>(w->id), reinterpret_cast<LPARAM>(&dis), "send");
}

// Paints a change now, when the button is on the screen.
void Redraw(HWND hwnd, UINT action) {
  Button* b = Get(hwnd);
  if (!b) return;
  ControlDC dc(hwnd, b->font);
  if (dc) Draw(hwnd, dc.get(), action);
}

void SetPushed(HWND hwnd, bool pushed) {
  Button* b = Get(hwnd);
  if (!b || b->pushed == pushed) return;
  b->pushed = pushed;
  Redraw(hwnd, ODA_SELECT);
}

bool Inside(HWND hwnd, POINT p) {
  RECT r = ClientRect(hwnd);
  return PtInRect(&r, p) != FALSE;
}

void Press(HWND hwnd) {
  if (!HasFocus(hwnd)) SetFocus(hwnd);
  Button* b = Get(hwnd);
  if (!b) return;
  b->tracking = true;
  SetCapture(hwnd);
  SetPushed(hwnd, true);
}

// Ends a press; a release inside the button clicks it.
void Release(HWND hwnd, bool inside) {
  Button* b = Get(hwnd);
  if (!b || !b->tracking) return;
  b->tracking = false;
  SetPushed(hwnd, false);
  if (GetCapture() == hwnd) ReleaseCapture();
  if (inside) Notify(hwnd, BN_CLICKED);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      Buttons()[hwnd] = Button{};
      return 0;
    case WM_DESTROY:
      Buttons().erase(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        Button* b = Get(hwnd);
        HGDIOBJ old = b && b->font ? SelectObject(dc, b->font) : nullptr;
        Draw(hwnd, dc, ODA_DRAWENTIRE);
        if (old) SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the face covers the whole button
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (Enabled(hwnd)) Press(hwnd);
      return 0;
    case WM_MOUSEMOVE:
      if (Button* b = Get(hwnd); b && b->tracking) SetPushed(hwnd, Inside(hwnd, PointOf(lParam)));
      return 0;
    case WM_LBUTTONUP:
      Release(hwnd, Inside(hwnd, PointOf(lParam)));
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-press: the press ends without a click.
      Release(hwnd, false);
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && Enabled(hwnd)) {
        if (Button* b = Get(hwnd); b && !b->tracking && !b->spaceDown) {
          b->spaceDown = true;
          SetPushed(hwnd, true);
        }
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        if (Button* b = Get(hwnd); b && b->spaceDown) {
          b->spaceDown = false;
          SetPushed(hwnd, false);
          Notify(hwnd, BN_CLICKED);
        }
      }
      return 0;
    case WM_SETFOCUS:
      Redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_KILLFOCUS:
      if (Button* b = Get(hwnd)) {
        b->spaceDown = false;
        if (b->tracking) Release(hwnd, false);
        else SetPushed(hwnd, false);
      }
      Redraw(hwnd, ODA_FOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam) {
        if (Button* b = Get(hwnd)) {
          b->spaceDown = false;
          if (b->tracking) Release(hwnd, false);
          else SetPushed(hwnd, false);
        }
      }
      Redraw(hwnd, ODA_DRAWENTIRE);
      return 0;
    case WM_SETTEXT: {
      LRESULT r = DefWindowProcW(hwnd, msg, wParam, lParam);
      Redraw(hwnd, ODA_DRAWENTIRE);
      return r;
    }
    case WM_SETFONT:
      if (Button* b = Get(hwnd)) b->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) Redraw(hwnd, ODA_DRAWENTIRE);
      return 0;
    case WM_GETFONT: {
      Button* b = Get(hwnd);
      return reinterpret_cast<LRESULT>(b ? b->font : nullptr);
    }
    case WM_GETDLGCODE:
      switch (TypeOf(hwnd)) {
        case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
        case BS_PUSHBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
        default: return DLGC_BUTTON;
      }
    case BM_GETSTATE: {
      Button* b = Get(hwnd);
      return (b && b->pushed ? BST_PUSHED : 0) | (HasFocus(hwnd) ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE:
      if (Window* w = Find(hwnd)) w->style = (w->style & ~0x0Ful) | (wParam & 0x0F);
      if (lParam) Redraw(hwnd, ODA_DRAWENTIRE);
      return 0;
    case BM_CLICK:
      // What a click of the mouse on it does.
      if (Enabled(hwnd)) {
        Press(hwnd);
        Release(hwnd, true);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterButtons() {
  Buttons().clear();
  RegisterSystemClass({u"BUTTON", ButtonProc, 0, CS_DBLCLKS, nullptr});
}

}  // namespace user
