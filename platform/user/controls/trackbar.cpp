// The trackbar ("msctls_trackbar32"): a thumb that slides along a channel over a range
// of positions, driven by keys, clicks beside the thumb and drags of it. Each move is
// told to the parent as WM_HSCROLL (horizontal) or WM_VSCROLL (vertical) with the
// trackbar in lParam; the position rides in the high word of wParam only for the two
// thumb codes, as programs read it with TBM_GETPOS otherwise.
//
// A vertical trackbar has its minimum at the top.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <commctrl.h>

#include "board/trace.h"
#include "user/controls.h"
#include "window_manager.h"

namespace user {
namespace {

// Geometry, in pixels. "Along" runs with the channel, "across" at right angles to it.
constexpr int kThumbBreadth = 11;  // the thumb's size along the channel (odd: it has a middle)
constexpr int kEndMargin = kThumbBreadth / 2 + 2;  // from the control's end to the thumb's extreme middle
constexpr int kSideMargin = 2;
constexpr int kTickLength = 3;
constexpr int kTickSpace = kTickLength + 1;
constexpr int kChannelBreadth = 4;
constexpr int kMinThumbLength = 4;

struct Trackbar {
  int min = 0;
  int max = 100;
  int pos = 0;
  int line = 1;
  int page = -1;  // -1: a fifth of the range, until a program sets it
  int ticFreq = 1;
  int thumbLength = 0;  // 0: as long as the control allows
  bool dragging = false;
  int grab = 0;  // where along the thumb the drag took it, from its middle
  bool paging = false;  // a click beside the thumb waits for its release
};

std::map<HWND, Trackbar>& Trackbars() {
  static auto& s = *new std::map<HWND, Trackbar>;
  return s;
}

Trackbar* Of(HWND hwnd) {
  auto it = Trackbars().find(hwnd);
  return it == Trackbars().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}

bool IsVertical(HWND hwnd) { return (StyleOf(hwnd) & TBS_VERT) != 0; }

// Held to the range: raised to the minimum, then lowered to the maximum, so that in a
// range set upside down (the control keeps it as given) the maximum wins.
int Clamp(const Trackbar& t, int pos) { return std::min(std::max(pos, t.min), t.max); }

int PageOf(const Trackbar& t) {
  return t.page >= 0 ? t.page : static_cast<int>(std::max(1L, (static_cast<long>(t.max) - t.min) / 5));
}

struct Layout {
  int along = 0;  // the control's length along the channel
  int lo = 0, hi = 0;  // the thumb's middle at the minimum and at the maximum
  int thumbStart = 0, thumbEnd = 0;  // across
  bool ticksBefore = false, ticksAfter = false;  // above/left of the thumb, below/right
};

Layout LayoutOf(HWND hwnd, const Trackbar& t) {
  Layout l;
  Window* w = Find(hwnd);
  if (!w) return l;
  RECT c = ClientArea(*w);
  int width = c.right - c.left, height = c.bottom - c.top;
  DWORD style = w->style;
  bool vertical = style & TBS_VERT;
  l.along = vertical ? height : width;
  int across = vertical ? width : height;
  l.lo = kEndMargin;
  l.hi = std::max(l.lo, l.along - 1 - kEndMargin);
  if (!(style & TBS_NOTICKS)) {
    l.ticksBefore = (style & (TBS_BOTH | TBS_TOP)) != 0;  // TBS_TOP and TBS_LEFT are one bit
    l.ticksAfter = (style & TBS_BOTH) || !(style & TBS_TOP);
  }
  int start = kSideMargin + (l.ticksBefore ? kTickSpace : 0);
  int end = across - kSideMargin - (l.ticksAfter ? kTickSpace : 0);
  if (end - start < kMinThumbLength) end = start + kMinThumbLength;
  if ((style & TBS_FIXEDLENGTH) && t.thumbLength > 0 && t.thumbLength < end - start) {
    start += (end - start - t.thumbLength) / 2;
    end = start + t.thumbLength;
  }
  l.thumbStart = start;
  l.thumbEnd = end;
  return l;
}

// Rounded to the nearest pixel or position, so that a position and its pixel map back.
int MiddleOf(const Layout& l, const Trackbar& t, int pos) {
  long span = static_cast<long>(t.max) - t.min;
  if (span <= 0) return l.lo;
  long num = static_cast<long>(pos - t.min) * (l.hi - l.lo);
  return l.lo + static_cast<int>((2 * num + span) / (2 * span));
}

int PosAt(const Layout& l, const Trackbar& t, int along) {
  long span = static_cast<long>(t.max) - t.min;
  long pixels = l.hi - l.lo;
  if (span <= 0 || pixels <= 0) return t.min;
  long num = static_cast<long>(std::clamp(along, l.lo, l.hi) - l.lo) * span;
  return Clamp(t, t.min + static_cast<int>((2 * num + pixels) / (2 * pixels)));
}

// A rectangle given along and across, in client coordinates of the orientation.
RECT Oriented(bool vertical, int along0, int along1, int across0, int across1) {
  return vertical ? RECT{across0, along0, across1, along1} : RECT{along0, across0, along1, across1};
}

RECT ThumbRect(HWND hwnd, const Trackbar& t) {
  Layout l = LayoutOf(hwnd, t);
  int middle = MiddleOf(l, t, t.pos);
  return Oriented(IsVertical(hwnd), middle - kThumbBreadth / 2, middle + kThumbBreadth / 2 + 1, l.thumbStart,
                  l.thumbEnd);
}

void Redraw(HWND hwnd) { Invalidate(hwnd, nullptr, true); }

void Paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  Trackbar* t = Of(hwnd);
  Window* w = Find(hwnd);
  if (t && w) {
    DWORD style = w->style;
    bool vertical = style & TBS_VERT;
    RECT c = ClientArea(*w);
    RECT all{0, 0, c.right - c.left, c.bottom - c.top};
    FillRect(dc, &all, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    Layout l = LayoutOf(hwnd, *t);
    // The channel: a sunken groove with the window colour inside, under the thumb's path.
    int middleAcross = (l.thumbStart + l.thumbEnd) / 2;
    RECT channel = Oriented(vertical, l.lo - 2, l.hi + 3, middleAcross - kChannelBreadth / 2,
                            middleAcross + kChannelBreadth / 2);
    FillRect(dc, &channel, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
    DrawEdge(dc, &channel, BDR_SUNKENOUTER, BF_RECT);
    // Ticks: every frequency step with TBS_AUTOTICKS, else at the two ends only.
    if ((l.ticksBefore || l.ticksAfter) && t->max > t->min) {
      int step = (style & TBS_AUTOTICKS) ? std::max(1, t->ticFreq) : t->max - t->min;
      auto tick = [&](int pos) {
        int at = MiddleOf(l, *t, pos);
        HBRUSH ink = reinterpret_cast<HBRUSH>(COLOR_BTNTEXT + 1);
        if (l.ticksBefore) {
          RECT r = Oriented(vertical, at, at + 1, l.thumbStart - 1 - kTickLength, l.thumbStart - 1);
          FillRect(dc, &r, ink);
        }
        if (l.ticksAfter) {
          RECT r = Oriented(vertical, at, at + 1, l.thumbEnd + 1, l.thumbEnd + 1 + kTickLength);
          FillRect(dc, &r, ink);
        }
      };
      for (long p = t->min; p < t->max; p += step) tick(static_cast<int>(p));
      tick(t->max);
    }
    // The thumb: a raised block.
    RECT thumb = ThumbRect(hwnd, *t);
    FillRect(dc, &thumb, reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
    if (Windows().focus == hwnd) DrawFocusRect(dc, &all);
  }
  EndPaint(hwnd, &ps);
}

// Tells the parent; the parent may do anything meanwhile, the trackbar's end included.
void Notify(HWND hwnd, int code) {
  Window* w = Find(hwnd);
  Trackbar* t = Of(hwnd);
  if (!w || !t || !w->parent) return;
  int pos = t->pos;
  bool vertical = w->style & TBS_VERT;
  WORD high = (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) ? static_cast<WORD>(pos) : 0;
  board::trace::Log("win", "trackbar %p %s code %d pos %d", static_cast<void*>(hwnd), vertical ? "WM_VSCROLL" : "WM_HSCROLL",
                    code, pos);
  CallProc(w->parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, high), reinterpret_cast<LPARAM>(hwnd),
           "send");
}

// Moves the thumb (clamped) and repaints when it moved. False when it did not.
bool MoveTo(HWND hwnd, int pos) {
  Trackbar* t = Of(hwnd);
  if (!t) return false;
  pos = Clamp(*t, pos);
  if (pos == t->pos) return false;
  t->pos = pos;
  Redraw(hwnd);
  return true;
}

// A key or a click: the move, then its code to the parent.
void Step(HWND hwnd, int code) {
  Trackbar* t = Of(hwnd);
  if (!t) return;
  int to = t->pos;
  switch (code) {
    case TB_LINEUP: to -= t->line; break;
    case TB_LINEDOWN: to += t->line; break;
    case TB_PAGEUP: to -= PageOf(*t); break;
    case TB_PAGEDOWN: to += PageOf(*t); break;
    case TB_TOP: to = t->min; break;
    case TB_BOTTOM: to = t->max; break;
    default: break;
  }
  MoveTo(hwnd, to);
  Notify(hwnd, code);
}

int KeyCode(WPARAM vk) {
  switch (vk) {
    case VK_LEFT:
    case VK_UP: return TB_LINEUP;
    case VK_RIGHT:
    case VK_DOWN: return TB_LINEDOWN;
    case VK_PRIOR: return TB_PAGEUP;
    case VK_NEXT: return TB_PAGEDOWN;
    case VK_HOME: return TB_TOP;
    case VK_END: return TB_BOTTOM;
    default: return -1;
  }
}

// Clicks bring the keyboard to the trackbar, as they do to the window it sits in.
void TakeFocus(HWND hwnd) {
  HWND top = TopLevelOf(hwnd);
  if (Windows().active != top) Activate(top);
  if (Find(hwnd)) MoveFocus(hwnd);
}

// The drag: the thumb follows, telling each new position, and tells the last on release.
void DragTo(HWND hwnd, int pos) {
  if (MoveTo(hwnd, pos)) Notify(hwnd, TB_THUMBTRACK);
}

void EndDrag(HWND hwnd) {
  Trackbar* t = Of(hwnd);
  if (!t || !t->dragging) return;
  t->dragging = false;
  Notify(hwnd, TB_THUMBPOSITION);
  Notify(hwnd, TB_ENDTRACK);
}

int AlongOf(HWND hwnd, LPARAM lParam) {
  int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
  return IsVertical(hwnd) ? y : x;
}

void ButtonDown(HWND hwnd, LPARAM lParam) {
  TakeFocus(hwnd);
  Trackbar* t = Of(hwnd);
  if (!t || t->dragging || t->paging) return;
  POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  RECT thumb = ThumbRect(hwnd, *t);
  Layout l = LayoutOf(hwnd, *t);
  int middle = MiddleOf(l, *t, t->pos);
  int along = AlongOf(hwnd, lParam);
  Windows().capture = hwnd;
  if (PtInRect(&thumb, p)) {
    t->dragging = true;
    t->grab = along - middle;
    return;
  }
  t->paging = true;
  Step(hwnd, along < middle ? TB_PAGEUP : TB_PAGEDOWN);
}

void MouseMove(HWND hwnd, LPARAM lParam) {
  Trackbar* t = Of(hwnd);
  if (!t || !t->dragging) return;
  Layout l = LayoutOf(hwnd, *t);
  DragTo(hwnd, PosAt(l, *t, AlongOf(hwnd, lParam) - t->grab));
}

void Release(HWND hwnd) {
  if (Windows().capture == hwnd) Windows().capture = nullptr;
}

void ButtonUp(HWND hwnd, LPARAM lParam) {
  Trackbar* t = Of(hwnd);
  if (!t) return;
  if (t->dragging) {
    MouseMove(hwnd, lParam);
    EndDrag(hwnd);
  } else if (t->paging) {
    t->paging = false;
    Notify(hwnd, TB_ENDTRACK);
  }
  Release(hwnd);
}

LRESULT TrackbarMessage(HWND hwnd, Trackbar& t, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto redrawIf = [&](WPARAM redraw) {
    if (redraw) Redraw(hwnd);
  };
  switch (msg) {
    case TBM_GETPOS: return t.pos;
    case TBM_GETRANGEMIN: return t.min;
    case TBM_GETRANGEMAX: return t.max;
    case TBM_SETPOS:
      t.pos = Clamp(t, static_cast<int>(lParam));
      redrawIf(wParam);
      return 0;
    case TBM_SETRANGE:
      t.min = static_cast<short>(LOWORD(lParam));
      t.max = static_cast<short>(HIWORD(lParam));
      t.pos = Clamp(t, t.pos);
      redrawIf(wParam);
      return 0;
    case TBM_SETRANGEMIN:
      t.min = static_cast<int>(lParam);
      t.pos = Clamp(t, t.pos);
      redrawIf(wParam);
      return 0;
    case TBM_SETRANGEMAX:
      t.max = static_cast<int>(lParam);
      t.pos = Clamp(t, t.pos);
      redrawIf(wParam);
      return 0;
    case TBM_SETTICFREQ:
      t.ticFreq = std::max(1, static_cast<int>(wParam));
      Redraw(hwnd);
      return 0;
    case TBM_SETPAGESIZE: {
      int previous = PageOf(t);
      // -1 goes back to the default, a fifth of the range.
      t.page = static_cast<int>(lParam) == -1 ? -1 : std::max(0, static_cast<int>(lParam));
      return previous;
    }
    case TBM_GETPAGESIZE: return PageOf(t);
    case TBM_SETLINESIZE: {
      int previous = t.line;
      t.line = std::max(0, static_cast<int>(lParam));
      return previous;
    }
    case TBM_GETLINESIZE: return t.line;
    case TBM_SETTHUMBLENGTH:
      t.thumbLength = std::max(0, static_cast<int>(wParam));
      Redraw(hwnd);
      return 0;
    case TBM_GETTHUMBLENGTH: {
      Layout l = LayoutOf(hwnd, t);
      return l.thumbEnd - l.thumbStart;
    }
    default: return 0;  // what this trackbar does not keep: ticks set by hand, selections
  }
}

LRESULT CALLBACK TrackbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    Trackbars()[hwnd] = Trackbar{};
    return 0;
  }
  Trackbar* t = Of(hwnd);
  if (!t) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (msg >= TBM_GETPOS && msg <= TBM_GETTHUMBLENGTH) return TrackbarMessage(hwnd, *t, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY:
      Release(hwnd);
      Trackbars().erase(hwnd);
      return 0;
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the paint fills it all
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SIZE:
    case WM_SYSCOLORCHANGE:
      Redraw(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;  // the arrows move the thumb, not the dialog's focus
    case WM_KEYDOWN:
      if (int code = KeyCode(wParam); code >= 0) Step(hwnd, code);
      return 0;
    case WM_KEYUP:
      if (KeyCode(wParam) >= 0) Notify(hwnd, TB_ENDTRACK);
      return 0;
    case WM_LBUTTONDOWN:
      ButtonDown(hwnd, lParam);
      return 0;
    case WM_MOUSEMOVE:
      MouseMove(hwnd, lParam);
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd, lParam);
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-drag: the drag ends where the thumb is.
      if (t->dragging) EndDrag(hwnd);
      if ((t = Of(hwnd)) && t->paging) {
        t->paging = false;
        Notify(hwnd, TB_ENDTRACK);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

// Script actions.
std::string Value(HWND hwnd) {
  Trackbar* t = Of(hwnd);
  if (!t) return "";
  char text[64];
  std::snprintf(text, sizeof text, "pos %d range %d..%d", t->pos, t->min, t->max);
  return text;
}

bool Slide(HWND hwnd, int pos) {
  Window* w = Find(hwnd);
  Trackbar* t = Of(hwnd);
  if (!w || !t || (w->style & WS_DISABLED) || !IsShown(hwnd) || pos < t->min || pos > t->max) return false;
  if (t->dragging || t->paging) return false;  // the mouse holds it
  // As a user's drag: press on the thumb, move it to the position, let go.
  TakeFocus(hwnd);
  if (!(t = Of(hwnd))) return false;
  t->dragging = true;
  t->grab = 0;
  DragTo(hwnd, pos);
  EndDrag(hwnd);
  return true;
}

}  // namespace

void RegisterTrackbarClass() {
  Trackbars().clear();
  SystemClass c;
  c.name = TRACKBAR_CLASSW;
  c.proc = TrackbarProc;
  RegisterSystemClass(c);
  ControlActions a;
  a.value = Value;
  a.slide = Slide;
  SetControlActions(TRACKBAR_CLASSW, a);
}

}  // namespace user
