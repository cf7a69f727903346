// The command bar: a strip across the top of a window's client area that shows the
// window's menu as a row of popup titles and, at the right, a close box.
//
// Pressing a title drops its menu down: a topmost popup window under the title that
// lists the items, greyed and checked as the menu says. It holds the mouse capture, so
// the next click goes to it wherever it lands: on an item it chooses the item, on
// another title it drops that one down, elsewhere it only closes the menu. While a menu
// is down the bar holds the keyboard focus, for Escape, the arrows and Return. Choosing
// an item closes the menu and posts WM_COMMAND (the item's id, code 0) to the bar's
// parent; the close box posts WM_CLOSE to it.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include <commctrl.h>

#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "kernel/strings.h"
#include "user/controls.h"
#include "user/resources.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr char16_t kBarClass[] = u"CommandBar";
constexpr char16_t kDropDownClass[] = u"DropDownMenu";

constexpr int kBarHeight = 26;  // the device's command bar
constexpr int kButtonTop = 2;
constexpr int kButtonBottom = kBarHeight - 2;
constexpr int kFirstButton = 2;
constexpr int kTitlePadding = 8;       // either side of a title's text
constexpr int kCloseBox = kButtonBottom - kButtonTop;  // square
constexpr int kCheckSpace = 18;        // left of an item's text, for its check mark
constexpr int kItemRightPadding = 12;
constexpr int kItemPadding = 3;        // above and below an item's text
constexpr int kSeparatorHeight = 7;
constexpr int kDropDownPadding = 2;    // inside the drop-down's border, top and bottom

struct Title {
  std::u16string text;
  int left = 0, right = 0;
};

struct CommandBar {
  HMENU menu = nullptr;
  std::vector<Title> titles;  // one per item of the menu bar
  bool closeBox = false;
  bool closePressed = false;
  int open = -1;  // the title whose menu is down
  int hot = -1;   // the highlighted item of that menu
  HWND dropDown = nullptr;
  HWND focusBefore = nullptr;  // where the focus goes back to when the menu closes
};

std::map<HWND, CommandBar>& Bars() {
  static auto& s = *new std::map<HWND, CommandBar>;
  return s;
}
// A drop-down's bar.
std::map<HWND, HWND>& DropDowns() {
  static auto& s = *new std::map<HWND, HWND>;
  return s;
}

CommandBar* BarOf(HWND hwnd) {
  auto it = Bars().find(hwnd);
  return it == Bars().end() ? nullptr : &it->second;
}

// Fails with ERROR_INVALID_WINDOW_HANDLE for a handle that is no command bar.
CommandBar* BarOrFail(HWND hwnd) {
  CommandBar* b = BarOf(hwnd);
  if (!b) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return b;
}

HWND BarOfDropDown(HWND dropDown) {
  auto it = DropDowns().find(dropDown);
  return it == DropDowns().end() ? nullptr : it->second;
}

// Text as the system font sets it, `&` markers taken out.
SIZE TextSize(const std::u16string& text) {
  SIZE size{0, 0};
  HDC dc = GetDC(nullptr);
  if (!dc) return size;
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(text.c_str()), -1, &r, DT_CALCRECT | DT_SINGLELINE);
  ReleaseDC(nullptr, dc);
  size.cx = r.right - r.left;
  size.cy = r.bottom - r.top;
  return size;
}

int LineHeight() {
  static int height = 0;
  if (!height) height = std::max<int>(TextSize(u"Ag").cy, 1);
  return height;
}

const std::vector<res::MenuItem>* BarItems(const CommandBar& b) { return res::MenuItems(b.menu); }

// The items of the menu under a title; null for a title that is a command itself.
const std::vector<res::MenuItem>* PopupItems(const CommandBar& b, int title) {
  const auto* items = BarItems(b);
  if (!items || title < 0 || static_cast<size_t>(title) >= items->size()) return nullptr;
  HMENU sub = (*items)[title].submenu;
  return sub ? res::MenuItems(sub) : nullptr;
}

bool Unavailable(const res::MenuItem& item) { return item.flags & (MF_GRAYED | MF_DISABLED); }
bool Selectable(const res::MenuItem& item) {
  return !(item.flags & MF_SEPARATOR) && !item.submenu && !Unavailable(item);
}

void LayOutTitles(CommandBar& b) {
  b.titles.clear();
  const auto* items = BarItems(b);
  if (!items) return;
  int x = kFirstButton;
  for (const auto& item : *items) {
    Title t;
    t.text = item.text;
    t.left = x;
    t.right = x + TextSize(item.text).cx + 2 * kTitlePadding;
    x = t.right;
    b.titles.push_back(std::move(t));
  }
}

RECT ClientRectOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return RECT{};
  RECT c = ClientArea(*w);
  return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

RECT CloseBoxRect(HWND bar) {
  RECT c = ClientRectOf(bar);
  return RECT{c.right - 2 - kCloseBox, kButtonTop, c.right - 2, kButtonBottom};
}

RECT TitleRect(const Title& t) { return RECT{t.left, kButtonTop, t.right, kButtonBottom}; }

int TitleAt(const CommandBar& b, POINT p) {
  for (size_t i = 0; i < b.titles.size(); ++i) {
    RECT r = TitleRect(b.titles[i]);
    if (PtInRect(&r, p)) return static_cast<int>(i);
  }
  return -1;
}

void Redraw(HWND hwnd) { Invalidate(hwnd, nullptr, true); }

// --- The drop-down ---

int ItemHeight(const res::MenuItem& item) {
  return (item.flags & MF_SEPARATOR) ? kSeparatorHeight : LineHeight() + 2 * kItemPadding;
}

// Each item's rectangle in the drop-down's client area.
std::vector<RECT> ItemRects(const std::vector<res::MenuItem>& items, int width) {
  std::vector<RECT> rects;
  int y = kDropDownPadding;
  for (const auto& item : items) {
    int h = ItemHeight(item);
    rects.push_back(RECT{0, y, width, y + h});
    y += h;
  }
  return rects;
}

SIZE DropDownClientSize(const std::vector<res::MenuItem>& items) {
  int width = 0, height = 2 * kDropDownPadding;
  for (const auto& item : items) {
    if (!(item.flags & MF_SEPARATOR)) {
      // A tab parts the text from its shortcut, which stands at the right.
      auto tab = item.text.find(u'\t');
      int text = TextSize(item.text.substr(0, tab)).cx;
      if (tab != std::u16string::npos) text += kCheckSpace + TextSize(item.text.substr(tab + 1)).cx;
      width = std::max(width, text);
    }
    height += ItemHeight(item);
  }
  return SIZE{kCheckSpace + width + kItemRightPadding, height};
}

int ItemAt(HWND dropDown, const std::vector<res::MenuItem>& items, POINT p) {
  RECT c = ClientRectOf(dropDown);
  if (!PtInRect(&c, p)) return -1;
  auto rects = ItemRects(items, c.right);
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], p)) return static_cast<int>(i);
  return -1;
}

void DrawCheck(HDC dc, int x, int middle) {
  // A tick of 2 x 2 dots: down to the right, then up.
  static const POINT kDots[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 0}, {5, -1}, {6, -2}};
  for (const auto& d : kDots) {
    RECT r{x + d.x, middle + d.y, x + d.x + 2, middle + d.y + 2};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_MENUTEXT + 1));
  }
}

void PaintDropDown(HWND dropDown) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(dropDown, &ps);
  if (!dc) return;
  HWND bar = BarOfDropDown(dropDown);
  CommandBar* b = BarOf(bar);
  const auto* items = b ? PopupItems(*b, b->open) : nullptr;
  RECT c = ClientRectOf(dropDown);
  FillRect(dc, &c, reinterpret_cast<HBRUSH>(COLOR_MENU + 1));
  if (items) {
    SetBkMode(dc, TRANSPARENT);
    auto rects = ItemRects(*items, c.right);
    for (size_t i = 0; i < items->size(); ++i) {
      const auto& item = (*items)[i];
      RECT r = rects[i];
      if (item.flags & MF_SEPARATOR) {
        RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 2};
        DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        continue;
      }
      bool hot = static_cast<int>(i) == b->hot && Selectable(item);
      if (hot) FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
      int ink = Unavailable(item) ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT;
      SetTextColor(dc, GetSysColor(ink));
      if (item.flags & MF_CHECKED) DrawCheck(dc, r.left + 5, (r.top + r.bottom) / 2 - 1);
      auto tab = item.text.find(u'\t');
      std::u16string label = item.text.substr(0, tab);
      RECT text{r.left + kCheckSpace, r.top, r.right - kItemRightPadding, r.bottom};
      DrawTextW(dc, reinterpret_cast<LPCWSTR>(label.c_str()), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
      if (tab != std::u16string::npos) {
        std::u16string shortcut = item.text.substr(tab + 1);
        DrawTextW(dc, reinterpret_cast<LPCWSTR>(shortcut.c_str()), -1, &text,
                  DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
      }
    }
  }
  EndPaint(dropDown, &ps);
}

// Closes the menu that is down, if any, and gives the focus back unless another menu of
// the bar takes over.
void CloseMenu(HWND bar, bool restoreFocus = true) {
  CommandBar* b = BarOf(bar);
  if (!b || b->open < 0) return;
  HWND dropDown = b->dropDown;
  HWND focusBefore = b->focusBefore;
  b->open = -1;
  b->hot = -1;
  b->dropDown = nullptr;
  b->focusBefore = nullptr;
  board::trace::Log("win", "command bar %p: menu closed", static_cast<void*>(bar));
  if (dropDown) {
    DropDowns().erase(dropDown);
    if (Windows().capture == dropDown) Windows().capture = nullptr;
    Destroy(dropDown);
  }
  if (restoreFocus && Windows().focus == bar && focusBefore && Find(focusBefore) &&
      Windows().active == TopLevelOf(focusBefore))
    MoveFocus(focusBefore);
  if (Find(bar)) Redraw(bar);
}

// Drops the menu of a title down under it.
void OpenMenu(HWND bar, int title) {
  CommandBar* b = BarOf(bar);
  if (!b || b->open == title) return;
  const auto* items = PopupItems(*b, title);
  if (!items) return;
  HWND focusBefore = b->open >= 0 ? b->focusBefore : Windows().focus;
  CloseMenu(bar, false);
  SIZE client = DropDownClientSize(*items);
  int width = client.cx + 2, height = client.cy + 2;  // and the border
  RECT barOnScreen = ClientOnScreen(bar);
  int x = barOnScreen.left + b->titles[title].left;
  int y = barOnScreen.top + kBarHeight;
  // Kept on the screen: pushed left from the right edge, never past the left.
  x = std::max(0, std::min(x, board::TheScreen().Width() - width));
  HWND dropDown = CreateWindowExW(WS_EX_TOPMOST, reinterpret_cast<LPCWSTR>(kDropDownClass), u"", WS_POPUP | WS_BORDER,
                                  x, y, width, height, TopLevelOf(bar), nullptr, nullptr, nullptr);
  if (!dropDown || !(b = BarOf(bar))) {
    if (Windows().focus == bar && focusBefore && Find(focusBefore)) MoveFocus(focusBefore);
    return;
  }
  DropDowns()[dropDown] = bar;
  b->open = title;
  b->hot = -1;
  b->dropDown = dropDown;
  b->focusBefore = focusBefore;
  board::trace::Log("win", "command bar %p: menu %d down", static_cast<void*>(bar), title);
  ShowWindow(dropDown, SW_SHOWNA);  // a menu takes no activation from its window
  Windows().capture = dropDown;
  if (Windows().active == TopLevelOf(bar)) MoveFocus(bar);
  Redraw(bar);
  if (Window* w = Find(dropDown); w && w->invalid) SendPaint(dropDown, "send");
}

// Chooses an item of the menu that is down, as a click on it does. False for an item
// that cannot be chosen; the menu then stays down.
bool Choose(HWND bar, int index) {
  CommandBar* b = BarOf(bar);
  const auto* items = b ? PopupItems(*b, b->open) : nullptr;
  if (!items || index < 0 || static_cast<size_t>(index) >= items->size()) return false;
  const res::MenuItem& item = (*items)[index];
  if (!Selectable(item)) return false;
  UINT id = item.id;
  Window* w = Find(bar);
  HWND parent = w ? w->parent : nullptr;
  CloseMenu(bar);
  board::trace::Log("win", "command bar %p: command %u", static_cast<void*>(bar), id);
  if (parent) Post(parent, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  return true;
}

// A press on a title: its menu drops down, or closes when it is the one down; a title
// that is a command itself is chosen at once.
void PressTitle(HWND bar, int title) {
  CommandBar* b = BarOf(bar);
  const auto* items = b ? BarItems(*b) : nullptr;
  if (!items || title < 0 || static_cast<size_t>(title) >= items->size()) return;
  const res::MenuItem& item = (*items)[title];
  if (Unavailable(item)) return;
  if (b->open == title) {
    CloseMenu(bar);
    return;
  }
  if (item.submenu) {
    OpenMenu(bar, title);
    return;
  }
  UINT id = item.id;
  CloseMenu(bar);
  if (Window* w = Find(bar); w && w->parent) Post(w->parent, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

POINT PointOf(LPARAM lParam) { return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))}; }

// A point of one window's client area in another's.
POINT Between(HWND from, HWND to, POINT p) {
  RECT a = ClientOnScreen(from), b = ClientOnScreen(to);
  return POINT{p.x + a.left - b.left, p.y + a.top - b.top};
}

void SetHot(HWND bar, int hot) {
  CommandBar* b = BarOf(bar);
  if (!b || b->hot == hot) return;
  b->hot = hot;
  if (b->dropDown) Redraw(b->dropDown);
}

LRESULT CALLBACK DropDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND bar = BarOfDropDown(hwnd);
  CommandBar* b = BarOf(bar);
  const auto* items = b ? PopupItems(*b, b->open) : nullptr;
  switch (msg) {
    case WM_PAINT:
      PaintDropDown(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEMOVE: {
      if (!items) return 0;
      POINT p = PointOf(lParam);
      int item = ItemAt(hwnd, *items, p);
      if (item >= 0) {
        SetHot(bar, Selectable((*items)[item]) ? item : -1);
        return 0;
      }
      // Over another title of the bar, that title's menu drops down instead.
      int title = TitleAt(*b, Between(hwnd, bar, p));
      if (title >= 0 && title != b->open && PopupItems(*b, title)) OpenMenu(bar, title);
      return 0;
    }
    case WM_LBUTTONDOWN: {
      if (!items) return 0;
      POINT p = PointOf(lParam);
      RECT c = ClientRectOf(hwnd);
      if (PtInRect(&c, p)) {
        int item = ItemAt(hwnd, *items, p);
        SetHot(bar, item >= 0 && Selectable((*items)[item]) ? item : -1);
        return 0;
      }
      int title = TitleAt(*b, Between(hwnd, bar, p));
      if (title >= 0) PressTitle(bar, title);
      else CloseMenu(bar);  // a click elsewhere only closes the menu
      return 0;
    }
    case WM_LBUTTONUP: {
      if (!items) return 0;
      int item = ItemAt(hwnd, *items, PointOf(lParam));
      if (item >= 0) Choose(bar, item);
      return 0;
    }
    case WM_DESTROY:
      if (bar && b && b->dropDown == hwnd) {
        // Destroyed from outside (its owner went): the bar forgets it.
        b->dropDown = nullptr;
        b->open = -1;
        b->hot = -1;
        if (Find(bar)) Redraw(bar);
      }
      DropDowns().erase(hwnd);
      if (Windows().capture == hwnd) Windows().capture = nullptr;
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// --- The bar ---

void DrawCloseBox(HDC dc, RECT box, bool pressed) {
  FillRect(dc, &box, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  DrawEdge(dc, &box, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
  // The cross: two diagonals of 2 x 2 dots.
  int size = 8;
  int x0 = (box.left + box.right - size) / 2 + (pressed ? 1 : 0);
  int y0 = (box.top + box.bottom - size) / 2 + (pressed ? 1 : 0);
  for (int i = 0; i < size - 1; ++i) {
    RECT down{x0 + i, y0 + i, x0 + i + 2, y0 + i + 2};
    RECT up{x0 + size - 2 - i, y0 + i, x0 + size - i, y0 + i + 2};
    FillRect(dc, &down, reinterpret_cast<HBRUSH>(COLOR_BTNTEXT + 1));
    FillRect(dc, &up, reinterpret_cast<HBRUSH>(COLOR_BTNTEXT + 1));
  }
}

void PaintBar(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (!dc) return;
  RECT c = ClientRectOf(bar);
  FillRect(dc, &c, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
  if (CommandBar* b = BarOf(bar)) {
    SetBkMode(dc, TRANSPARENT);
    const auto* items = BarItems(*b);
    for (size_t i = 0; i < b->titles.size(); ++i) {
      RECT r = TitleRect(b->titles[i]);
      bool open = static_cast<int>(i) == b->open;
      if (open) FillRect(dc, &r, reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1));
      bool greyed = items && i < items->size() && Unavailable((*items)[i]);
      SetTextColor(dc, GetSysColor(open ? COLOR_HIGHLIGHTTEXT : greyed ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
      DrawTextW(dc, reinterpret_cast<LPCWSTR>(b->titles[i].text.c_str()), -1, &r,
                DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    if (b->closeBox) DrawCloseBox(dc, CloseBoxRect(bar), b->closePressed);
  }
  EndPaint(bar, &ps);
}

void MoveHot(HWND bar, int direction) {
  CommandBar* b = BarOf(bar);
  const auto* items = b ? PopupItems(*b, b->open) : nullptr;
  if (!items || items->empty()) return;
  int n = static_cast<int>(items->size());
  int at = b->hot;
  for (int step = 0; step < n; ++step) {
    at = at < 0 ? (direction > 0 ? 0 : n - 1) : (at + direction + n) % n;
    if (Selectable((*items)[at])) {
      SetHot(bar, at);
      return;
    }
  }
}

void BarKey(HWND bar, WPARAM vk) {
  CommandBar* b = BarOf(bar);
  if (!b || b->open < 0) return;
  int count = static_cast<int>(b->titles.size());
  switch (vk) {
    case VK_ESCAPE: CloseMenu(bar); break;
    case VK_DOWN: MoveHot(bar, 1); break;
    case VK_UP: MoveHot(bar, -1); break;
    case VK_RETURN: Choose(bar, b->hot); break;
    case VK_LEFT:
    case VK_RIGHT:
      // The next title that has a menu, round the bar.
      for (int step = 1, at = b->open; step < count; ++step) {
        at = (at + (vk == VK_RIGHT ? 1 : -1) + count) % count;
        if (PopupItems(*b, at)) {
          OpenMenu(bar, at);
          break;
        }
      }
      break;
    default: break;
  }
}

void BarButtonDown(HWND bar, POINT p) {
  CommandBar* b = BarOf(bar);
  if (!b) return;
  int title = TitleAt(*b, p);
  if (title >= 0) {
    PressTitle(bar, title);
    return;
  }
  RECT box = CloseBoxRect(bar);
  if (b->closeBox && PtInRect(&box, p)) {
    CloseMenu(bar);
    if (!(b = BarOf(bar))) return;
    b->closePressed = true;
    Windows().capture = bar;
    Redraw(bar);
    return;
  }
  CloseMenu(bar);
}

void BarButtonUp(HWND bar, POINT p) {
  CommandBar* b = BarOf(bar);
  if (!b) return;
  if (b->closePressed) {
    b->closePressed = false;
    if (Windows().capture == bar) Windows().capture = nullptr;
    Redraw(bar);
    RECT box = CloseBoxRect(bar);
    Window* w = Find(bar);
    if (PtInRect(&box, p) && w && w->parent) {
      board::trace::Log("win", "command bar %p: close box", static_cast<void*>(bar));
      Post(w->parent, WM_CLOSE, 0, 0);
    }
    return;
  }
  // A press on a title dragged down onto an item and let go there chooses it.
  if (b->dropDown) {
    POINT inDropDown = Between(bar, b->dropDown, p);
    if (const auto* items = PopupItems(*b, b->open)) {
      int item = ItemAt(b->dropDown, *items, inDropDown);
      if (item >= 0) Choose(bar, item);
    }
  }
}

LRESULT CALLBACK CommandBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE:
      Bars()[hwnd] = CommandBar{};
      return 0;
    case WM_DESTROY: {
      CloseMenu(hwnd);
      CommandBar* b = BarOf(hwnd);
      HMENU menu = b ? b->menu : nullptr;
      if (Windows().capture == hwnd) Windows().capture = nullptr;
      Bars().erase(hwnd);
      if (menu) DestroyMenu(menu);
      return 0;
    }
    case WM_PAINT:
      PaintBar(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
    case WM_SYSCOLORCHANGE:
      Redraw(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
      BarButtonDown(hwnd, PointOf(lParam));
      return 0;
    case WM_LBUTTONUP:
      BarButtonUp(hwnd, PointOf(lParam));
      return 0;
    case WM_KEYDOWN:
      BarKey(hwnd, wParam);
      return 0;
    case WM_KILLFOCUS: {
      // The focus taken elsewhere while a menu is down (a dialog, another window) closes it.
      CommandBar* b = BarOf(hwnd);
      if (b && b->open >= 0 && reinterpret_cast<HWND>(wParam) != hwnd) {
        b->focusBefore = nullptr;
        CloseMenu(hwnd);
      }
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// --- Script actions ---

// A menu text for comparing: `&` markers out, case folded, the shortcut after a tab off.
std::u16string Plain(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text.substr(0, text.find(u'\t'))) {
    if (c == u'&') continue;
    out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
  }
  return out;
}

int FindByText(const std::vector<res::MenuItem>& items, std::u16string_view text) {
  std::u16string want = Plain(text);
  for (size_t i = 0; i < items.size(); ++i)
    if (!(items[i].flags & MF_SEPARATOR) && Plain(items[i].text) == want) return static_cast<int>(i);
  return -1;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && s.size() <= 9 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool Usable(HWND bar) {
  Window* w = Find(bar);
  if (!w || !IsShown(bar) || (w->style & WS_DISABLED)) return false;
  Window* top = Find(TopLevelOf(bar));
  return top && !(top->style & WS_DISABLED);  // a modal dialog has it
}

bool MenuAction(HWND bar, std::string_view spec) {
  CommandBar* b = BarOf(bar);
  const auto* items = b ? BarItems(*b) : nullptr;
  if (!items || !Usable(bar)) return false;
  int title = -1, item = -1;
  if (AllDigits(spec)) {
    UINT id = static_cast<UINT>(std::stoul(std::string(spec)));
    for (size_t t = 0; t < items->size() && title < 0; ++t) {
      const auto& top = (*items)[t];
      if (!top.submenu) {
        if (!(top.flags & MF_SEPARATOR) && top.id == id) title = static_cast<int>(t);
        continue;
      }
      if (const auto* sub = res::MenuItems(top.submenu))
        for (size_t i = 0; i < sub->size(); ++i)
          if (!(*sub)[i].submenu && !((*sub)[i].flags & MF_SEPARATOR) && (*sub)[i].id == id) {
            title = static_cast<int>(t);
            item = static_cast<int>(i);
            break;
          }
    }
  } else {
    std::u16string text = kernel::Utf8ToUtf16(std::string(spec));
    auto slash = text.find(u'/');
    title = FindByText(*items, std::u16string_view(text).substr(0, slash));
    if (title < 0) return false;
    if (slash != std::u16string::npos) {
      const auto* sub = PopupItems(*b, title);
      if (!sub) return false;
      item = FindByText(*sub, std::u16string_view(text).substr(slash + 1));
      if (item < 0) return false;
    }
  }
  if (title < 0) return false;
  if (Unavailable((*items)[title])) return false;
  if (item < 0) {
    if ((*items)[title].submenu) return false;  // a popup title is no command
    PressTitle(bar, title);
    return true;
  }
  if (!Selectable((*PopupItems(*b, title))[item])) return false;
  // As a user: drop the menu down, then click the item.
  if (b->open != title) PressTitle(bar, title);
  return Choose(bar, item);
}

std::string BarValue(HWND bar) {
  CommandBar* b = BarOf(bar);
  if (!b) return "";
  std::string out = "menu";
  for (const auto& t : b->titles) {
    std::u16string plain;
    for (char16_t c : t.text)
      if (c != u'&') plain.push_back(c);
    out += " \"" + kernel::Utf16ToUtf8(plain) + "\"";
  }
  if (b->open >= 0) out += " open " + std::to_string(b->open);
  return out;
}

}  // namespace

void RegisterCommandBarClasses() {
  Bars().clear();
  DropDowns().clear();
  SystemClass bar;
  bar.name = kBarClass;
  bar.proc = CommandBarProc;
  RegisterSystemClass(bar);
  SystemClass dropDown;
  dropDown.name = kDropDownClass;
  dropDown.proc = DropDownProc;
  RegisterSystemClass(dropDown);
  ControlActions a;
  a.value = BarValue;
  a.menu = MenuAction;
  SetControlActions(kBarClass, a);
}

}  // namespace user

using namespace user;

HWND WINAPI CommandBar_Create(HINSTANCE hInst, HWND hwndParent, int idCmdBar) {
  if (user::Enter("CommandBar_Create")) return nullptr;
  if (!FindOrFail(hwndParent)) return nullptr;
  RECT parent = ClientRectOf(hwndParent);
  HWND bar = CreateWindowExW(0, reinterpret_cast<LPCWSTR>(kBarClass), u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0,
                             0, parent.right, kBarHeight, hwndParent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(idCmdBar)), hInst, nullptr);
  board::trace::Log("win", "CommandBar_Create(%p, %d) = %p", static_cast<void*>(hwndParent), idCmdBar,
                    static_cast<void*>(bar));
  return bar;
}

BOOL WINAPI CommandBar_InsertMenubar(HWND hwndCB, HINSTANCE hInst, WORD idMenu, WORD iButton) {
  if (user::Enter("CommandBar_InsertMenubar")) return FALSE;
  if (!BarOrFail(hwndCB)) return FALSE;
  HMENU menu = LoadMenuW(hInst, MAKEINTRESOURCEW(idMenu));
  board::trace::Log("win", "CommandBar_InsertMenubar(%p, %u, %u) = %p", static_cast<void*>(hwndCB), idMenu, iButton,
                    static_cast<void*>(menu));
  if (!menu) return FALSE;  // LoadMenuW has said why
  CommandBar* b = BarOf(hwndCB);
  CloseMenu(hwndCB);
  if (b->menu) DestroyMenu(b->menu);
  b->menu = menu;
  LayOutTitles(*b);
  Redraw(hwndCB);
  return TRUE;
}

HMENU WINAPI CommandBar_GetMenu(HWND hwndCB, WORD iButton) {
  if (user::Enter("CommandBar_GetMenu")) return nullptr;
  (void)iButton;  // the menu bar is the bar's only button
  CommandBar* b = BarOrFail(hwndCB);
  return b ? b->menu : nullptr;
}

BOOL WINAPI CommandBar_AddAdornments(HWND hwndCB, DWORD dwFlags, DWORD dwReserved) {
  if (user::Enter("CommandBar_AddAdornments")) return FALSE;
  CommandBar* b = BarOrFail(hwndCB);
  if (!b) return FALSE;
  if (dwFlags != 0 || dwReserved != 0) {
    // Only the close box is built: no OK or help button.
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  b->closeBox = true;
  Redraw(hwndCB);
  return TRUE;
}

int WINAPI CommandBar_Height(HWND hwndCB) {
  if (user::Enter("CommandBar_Height")) return 0;
  if (!BarOrFail(hwndCB)) return 0;
  Window* w = Find(hwndCB);
  return w->rect.bottom - w->rect.top;
}

BOOL WINAPI CommandBar_Show(HWND hwndCB, BOOL fShow) {
  if (user::Enter("CommandBar_Show")) return FALSE;
  if (!BarOrFail(hwndCB)) return FALSE;
  if (!fShow) CloseMenu(hwndCB);
  ShowWindow(hwndCB, fShow ? SW_SHOWNORMAL : SW_HIDE);
  return TRUE;
}
