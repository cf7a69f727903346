// COMBOBOX with a drop-down list (CBS_DROPDOWNLIST): a face that shows the selected
// entry beside an arrow button, and a list that drops down over the other windows
// when the face is clicked.
//
// The dropped list is a top-level pop-up of class "ComboLBox" that lives while it is
// open; the combo box keeps the entries and holds the mouse capture while the list is
// down, so every click, in the list or elsewhere, comes to the combo box first.
#include <algorithm>
#include <map>

#include "board/screen.h"
#include "kernel/strings.h"
#include "user/controls.h"
#include "controls/common.h"
#include "controls/list_box.h"
#include "window_manager.h"

namespace user {
namespace {

using namespace controls;

constexpr int kFacePadding = 3;  // above and below the face's text

struct Combo {
  ListModel model;
  HFONT font = nullptr;
  int listHeight = 0;  // the dropped list's window
  HWND popup = nullptr;
  bool dropped = false;
  int selAtOpen = -1;
  bool openingPress = false;  // the press that dropped the list is still held
  bool pressInList = false;
};

std::map<HWND, Combo>& Combos() {
  static auto& s = *new std::map<HWND, Combo>;
  return s;
}

Combo* Get(HWND hwnd) {
  auto it = Combos().find(hwnd);
  return it == Combos().end() ? nullptr : &it->second;
}

HWND ComboOfPopup(HWND popup) {
  for (auto& [hwnd, c] : Combos())
    if (c.popup == popup) return hwnd;
  return nullptr;
}

DWORD StyleOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}

int ArrowWidth() { return GetSystemMetrics(SM_CXVSCROLL) + 4; }

void Repaint(HWND hwnd) {
  Invalidate(hwnd, nullptr, false);
  if (Combo* c = Get(hwnd); c && c->popup) Invalidate(c->popup, nullptr, false);
}

// The face is one line high; the height the window was created with is that of the
// face and the dropped list together.
void Measure(HWND hwnd, Combo& c, int requestedHeight) {
  Window* w = Find(hwnd);
  if (!w) return;
  FontMeasure f = MeasureFont(hwnd, c.font);
  c.model.itemHeight = f.height;
  RECT client = ClientArea(*w);
  int frame = (w->rect.bottom - w->rect.top) - (client.bottom - client.top);
  int face = f.height + 2 * kFacePadding + frame;
  int list = std::max(requestedHeight - face, f.height + 2);
  if (!(StyleOf(hwnd) & CBS_NOINTEGRALHEIGHT)) list = std::max(1, (list - 2) / f.height) * f.height + 2;
  c.listHeight = list;
  w->rect.bottom = w->rect.top + face;
  c.model.area = SIZE{std::max<LONG>(0, w->rect.right - w->rect.left - 2), list - 2};
  c.model.SetTop(c.model.top);
}

void PaintFace(HWND hwnd, HDC dc, const Combo& c) {
  RECT r = ClientRect(hwnd);
  bool enabled = Enabled(hwnd);
  RECT button{std::max(r.left, r.right - ArrowWidth()), r.top, r.right, r.bottom};
  FillSys(dc, RECT{r.left, r.top, button.left, r.bottom}, enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  DrawArrowBox(dc, button, Arrow::Down, enabled, c.dropped);
  RECT text{r.left + 2, r.top + 2, button.left - 2, r.bottom - 2};
  bool highlighted = HasFocus(hwnd) && !c.dropped && enabled;
  if (highlighted) FillSys(dc, text, COLOR_HIGHLIGHT);
  if (c.model.Valid(c.model.sel)) {
    RECT t{text.left + 2, text.top, text.right, text.bottom};
    DrawLine(dc, c.model.items[static_cast<size_t>(c.model.sel)].text, t, DT_LEFT | DT_VCENTER,
             highlighted ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
  }
  if (highlighted) DrawFocusRect(dc, &text);
}

void Open(HWND hwnd) {
  Combo* c = Get(hwnd);
  if (!c || c->dropped || !Enabled(hwnd)) return;
  Notify(hwnd, CBN_DROPDOWN);  // the parent may fill the list now
  if (!(c = Get(hwnd)) || c->dropped) return;
  RECT face = WindowOnScreen(hwnd);
  int width = face.right - face.left;
  int y = face.bottom;
  // Below the face when it fits on the screen, above it otherwise.
  if (y + c->listHeight > board::TheScreen().Height() && face.top - c->listHeight >= 0) y = face.top - c->listHeight;
  Window* w = Find(hwnd);
  HWND popup = CreateWindowExW(WS_EX_TOPMOST, u"ComboLBox", u"", WS_POPUP | WS_BORDER | (StyleOf(hwnd) & WS_VSCROLL),
                               face.left, y, width, c->listHeight, hwnd, nullptr, w ? w->instance : nullptr, nullptr);
  if (!(c = Get(hwnd))) {
    if (popup) Destroy(popup);
    return;
  }
  if (!popup) return;
  c->popup = popup;
  c->dropped = true;
  c->selAtOpen = c->model.sel;
  c->openingPress = false;
  c->pressInList = false;
  RECT area = ClientRect(popup);
  c->model.area = SIZE{area.right, area.bottom};
  c->model.vScroll = (StyleOf(hwnd) & WS_VSCROLL) != 0;
  c->model.EnsureVisible(c->model.sel);
  ShowWindow(popup, SW_SHOWNA);
  SetCapture(hwnd);
  Repaint(hwnd);
}

// Puts the list away, keeping the entry it shows (accept) or the one selected before.
void Close(HWND hwnd, bool accept) {
  Combo* c = Get(hwnd);
  if (!c || !c->dropped) return;
  c->dropped = false;
  c->openingPress = c->pressInList = false;
  if (!accept) c->model.sel = c->selAtOpen;
  bool changed = c->model.sel != c->selAtOpen;
  HWND popup = c->popup;
  c->popup = nullptr;
  if (popup && Find(popup)) Destroy(popup);
  if (GetCapture() == hwnd) ReleaseCapture();
  Repaint(hwnd);
  Notify(hwnd, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
  Notify(hwnd, CBN_CLOSEUP);
  if (changed) Notify(hwnd, CBN_SELCHANGE);
}

// A point of the combo box's client area in the dropped list's client area.
POINT InList(HWND hwnd, HWND popup, POINT p) {
  RECT from = ClientOnScreen(hwnd), to = ClientOnScreen(popup);
  return POINT{p.x + from.left - to.left, p.y + from.top - to.top};
}

void Highlight(HWND hwnd, int index) {
  Combo* c = Get(hwnd);
  if (!c || !c->model.Valid(index) || c->model.sel == index) return;
  c->model.sel = index;
  c->model.EnsureVisible(index);
  Repaint(hwnd);
}

void ButtonDown(HWND hwnd, POINT p) {
  Combo* c = Get(hwnd);
  if (!c || !Enabled(hwnd)) return;
  if (!c->dropped) {
    if (!HasFocus(hwnd)) SetFocus(hwnd);
    Open(hwnd);
    if ((c = Get(hwnd)) && c->dropped) c->openingPress = true;
    return;
  }
  POINT q = InList(hwnd, c->popup, p);
  RECT list = ClientRect(c->popup);
  if (!PtInRect(&list, q)) {
    Close(hwnd, false);  // a click on the face or anywhere else puts the list away
    return;
  }
  if (c->model.ScrollClick(q)) {
    Repaint(hwnd);
    return;
  }
  c->pressInList = true;
  Highlight(hwnd, c->model.ItemAt(q));
}

void ButtonUp(HWND hwnd, POINT p) {
  Combo* c = Get(hwnd);
  if (!c || !c->dropped) return;
  POINT q = InList(hwnd, c->popup, p);
  int index = c->model.ItemAt(q);
  if (index >= 0 && (c->pressInList || c->openingPress)) {
    c->model.sel = index;
    Close(hwnd, true);
    return;
  }
  // Released on the face: the list stays down for a click on an entry.
  c->openingPress = c->pressInList = false;
}

void Key(HWND hwnd, WPARAM vk) {
  Combo* c = Get(hwnd);
  if (!c || !Enabled(hwnd)) return;
  if (vk == VK_F4) {
    if (c->dropped) Close(hwnd, true);
    else Open(hwnd);
    return;
  }
  if (c->dropped) {
    if (vk == VK_RETURN) Close(hwnd, true);
    else if (vk == VK_ESCAPE) Close(hwnd, false);
    else Highlight(hwnd, c->model.KeyTarget(vk));
    return;
  }
  int target = c->model.KeyTarget(vk);
  if (target < 0 || target == c->model.sel) return;
  c->model.sel = target;
  Repaint(hwnd);
  Notify(hwnd, CBN_SELCHANGE);
}

// The list box message a combo box message stands for: the combo box answers these as
// its list does. 0 for the combo box's own.
UINT ListTwin(UINT msg) {
  switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETCURSEL: return LB_GETCURSEL;
    case CB_SETCURSEL: return LB_SETCURSEL;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    default: return 0;
  }
}

LRESULT ListMessage(HWND hwnd, Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (UINT twin = ListTwin(msg)) {
    // An index that names no entry leaves none selected.
    if (msg == CB_SETCURSEL && !c.model.Valid(static_cast<int>(static_cast<INT_PTR>(wParam))))
      wParam = static_cast<WPARAM>(-1);
    LRESULT r = 0;
    bool changed = false;
    ListModelMessage(c.model, twin, wParam, lParam, &r, &changed);
    if (changed) Repaint(hwnd);
    if ((msg == CB_ADDSTRING || msg == CB_INSERTSTRING) && r == CB_ERRSPACE) Notify(hwnd, CBN_ERRSPACE);
    return r;
  }
  switch (msg) {
    case CB_SHOWDROPDOWN:
      if (wParam) Open(hwnd);
      else Close(hwnd, true);
      return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!lParam) return CB_ERR;
      RECT face = WindowOnScreen(hwnd);
      *reinterpret_cast<RECT*>(lParam) = RECT{face.left, face.top, face.right, face.bottom + c.listHeight};
      return TRUE;
    }
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

LRESULT CALLBACK ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    Combo& c = Combos()[hwnd] = Combo{};
    c.model.sorted = (StyleOf(hwnd) & CBS_SORT) != 0;
    Window* w = Find(hwnd);
    Measure(hwnd, c, w ? w->rect.bottom - w->rect.top : 0);
    return 0;
  }
  Combo* c = Get(hwnd);
  if (!c) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY: {
      HWND popup = c->popup;
      Combos().erase(hwnd);
      if (popup && Find(popup)) Destroy(popup);
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        HGDIOBJ old = c->font ? SelectObject(dc, c->font) : nullptr;
        PaintFace(hwnd, dc, *c);
        if (old) SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      ButtonDown(hwnd, PointOf(lParam));
      return 0;
    case WM_MOUSEMOVE:
      if (c->dropped) {
        POINT q = InList(hwnd, c->popup, PointOf(lParam));
        Highlight(hwnd, c->model.ItemAt(q));
      }
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, PointOf(lParam));
      return 0;
    case WM_CAPTURECHANGED:
      if (c->dropped && GetCapture() != hwnd) Close(hwnd, false);
      return 0;
    case WM_KEYDOWN:
      Key(hwnd, wParam);
      return 0;
    case WM_SYSKEYDOWN:
      // Alt with an arrow opens or closes the list.
      if (wParam == VK_DOWN || wParam == VK_UP) {
        Key(hwnd, VK_F4);
        return 0;
      }
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS:
      Repaint(hwnd);
      Notify(hwnd, CBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Close(hwnd, false);
      Repaint(hwnd);
      Notify(hwnd, CBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      if (!wParam) Close(hwnd, false);
      Repaint(hwnd);
      return 0;
    case WM_SETFONT: {
      c->font = reinterpret_cast<HFONT>(wParam);
      Window* w = Find(hwnd);
      if (w) Measure(hwnd, *c, (w->rect.bottom - w->rect.top) + c->listHeight);
      if (lParam) Repaint(hwnd);
      return 0;
    }
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c->font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c->dropped ? DLGC_WANTALLKEYS : 0);
    case WM_GETTEXT: {
      auto* out = reinterpret_cast<WCHAR*>(lParam);
      if (!out || wParam == 0) return 0;
      std::u16string text = c->model.Valid(c->model.sel) ? c->model.items[static_cast<size_t>(c->model.sel)].text : u"";
      size_t n = std::min<size_t>(text.size(), wParam - 1);
      std::copy_n(text.data(), n, out);
      out[n] = 0;
      return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
      return c->model.Valid(c->model.sel) ? static_cast<LRESULT>(c->model.items[static_cast<size_t>(c->model.sel)].text.size()) : 0;
    case WM_SETTEXT: return CB_ERR;  // the face shows an entry of the list, never a text of its own
    default: return ListMessage(hwnd, *c, msg, wParam, lParam);
  }
}

LRESULT CALLBACK DroppedListProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      HWND combo = ComboOfPopup(hwnd);
      if (Combo* c = Get(combo); dc && c) {
        HGDIOBJ old = c->font ? SelectObject(dc, c->font) : nullptr;
        c->model.Paint(dc, true, false);
        if (old) SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::string ComboValue(HWND hwnd) {
  Combo* c = Get(hwnd);
  return c ? ListValue(c->model) : "";
}

int ComboFind(HWND hwnd, std::u16string_view text) {
  Combo* c = Get(hwnd);
  return c ? c->model.IndexOf(text) : -1;
}

bool ComboSelect(HWND hwnd, int index) {
  Combo* c = Get(hwnd);
  if (!c || !c->model.Valid(index) || !Enabled(hwnd)) return false;
  // As a user does: a click on the face, then one on the entry.
  if (!HasFocus(hwnd)) SetFocus(hwnd);
  Open(hwnd);
  if (!(c = Get(hwnd)) || !c->dropped || !c->model.Valid(index)) return false;
  c->model.sel = index;
  Close(hwnd, true);
  return true;
}

}  // namespace

void RegisterComboBoxes() {
  Combos().clear();
  RegisterSystemClass({u"COMBOBOX", ComboProc, 0, CS_DBLCLKS, nullptr});
  RegisterSystemClass({u"ComboLBox", DroppedListProc, 0, 0, nullptr});
  ControlActions actions;
  actions.value = ComboValue;
  actions.findItem = ComboFind;
  actions.select = ComboSelect;
  SetControlActions(u"COMBOBOX", actions);
}

}  // namespace user
