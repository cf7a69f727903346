// Windows: creation and destruction, showing, geometry, texts, window longs and lookup.
#include <algorithm>
#include <cstring>

#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "kernel/strings.h"
#include "user/frame.h"
#include "window_manager.h"

namespace user {
namespace {

// The far edge of a window, kept within range for any position and size.
LONG Edge(int from, int size) { return static_cast<LONG>(std::min<int64_t>(int64_t{from} + size, INT32_MAX)); }


// Where a new top-level window goes: top of its band, topmost windows above the rest.
void InsertTopLevel(HWND hwnd, bool topmost) {
  // A window that is not topmost skips the leading run of topmost windows and lands just below
  // them; a topmost one goes to the very front. For example, with {T(topmost), A, B}, inserting C
  // gives {T, C, A, B}.
  auto& order = Windows().topLevel;
  auto it = order.begin();
  if (!topmost)
    while (it != order.end() && Find(*it) && (Find(*it)->exStyle & WS_EX_TOPMOST)) ++it;
  order.insert(it, hwnd);
}

// WM_SIZE carries the client's width and height. WM_MOVE carries the client origin in the same
// coordinates as rect (parent client, or screen). A window at (10, 20) whose client starts at (1,
// 1) within it reports (11, 21).
void SendSizeAndMove(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  RECT c = ClientArea(*w);
  int cx = c.right - c.left, cy = c.bottom - c.top;
  POINT origin{w->rect.left + c.left, w->rect.top + c.top};
  CallProc(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(cx, cy), "send");
  CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y), "send");
}

// Tells a window where it now is and what changed; the default handling of the message
// sends WM_MOVE and WM_SIZE for a move and a new size.
void SendPosChanged(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return;
  // The WINDOWPOS lives on this stack frame only for the call and always names no insert-after
  // window.
  WINDOWPOS pos{hwnd, nullptr, static_cast<int>(w->rect.left), static_cast<int>(w->rect.top),
                static_cast<int>(w->rect.right - w->rect.left), static_cast<int>(w->rect.bottom - w->rect.top), flags};
  CallProc(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos), "send");
}

// A show or hide that changes neither place, size nor z-order.
constexpr UINT kShownOrHidden = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER;

// Shows or hides without the checks of the public call. A window shown is activated
// before it hears of its new state; a window hidden hears of it before another is
// activated.
void SetShown(HWND hwnd, bool show, bool activate) {
  Window* w = Find(hwnd);
  if (!w) return;
  bool was = (w->style & WS_VISIBLE) != 0;
  // Only a top-level window is activated; a child shown with activate set is not.
  bool activates = show && activate && !w->parent;
  if (show && !was) {
    // WM_SHOWWINDOW goes out while the style still says hidden. The procedure may destroy the
    // window, so it is looked up again.
    CallProc(hwnd, WM_SHOWWINDOW, TRUE, 0, "send");
    if (!(w = Find(hwnd))) return;
    w->style |= WS_VISIBLE;
    // The window's screen rectangle enters the update regions of its tree, but only when every
    // ancestor is visible too.
    if (IsShown(hwnd)) InvalidateTree(hwnd, WindowOnScreen(hwnd), true);
    if (activates) Activate(hwnd);
    SendPosChanged(hwnd, SWP_SHOWWINDOW | kShownOrHidden | (activates ? 0 : SWP_NOACTIVATE));
    return;
  }
  if (!show && was) {
    CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0, "send");
    if (!(w = Find(hwnd))) return;
    // Visibility and the area are taken before WS_VISIBLE is cleared, because afterwards IsShown
    // would report false and the uncovered area would not be exposed.
    bool shown = IsShown(hwnd);
    RECT area = WindowOnScreen(hwnd);
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (shown) Expose(hwnd, area);
    SendPosChanged(hwnd, SWP_HIDEWINDOW | kShownOrHidden | SWP_NOACTIVATE);
    auto& s = Windows();
    // Activation passes on only after the hidden window has heard WM_WINDOWPOSCHANGED, and the
    // focus is dropped if it was inside the hidden subtree.
    if (s.active == hwnd) Activate(NextToActivate(hwnd));
    if (s.focus && IsDescendant(hwnd, s.focus)) MoveFocus(nullptr);
    return;
  }
  // Reached when the state does not change: hiding a hidden window does nothing, while showing a
  // shown top-level window with activate set still activates it.
  if (activates) Activate(hwnd);
}

// WM_DESTROY goes to the parent before its children, depth first. The destroying flag is set first
// so that DestroyWindow called from inside returns at once. The child list is copied because a
// procedure may change it.
void SendDestroy(HWND hwnd) {
  if (Window* w = Find(hwnd)) w->destroying = true;
  CallProc(hwnd, WM_DESTROY, 0, 0, "send");
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) SendDestroy(c);
}

// Removes children before their parent. Each window's timers are killed, it is unlinked from its
// parent or the z-order, its class count drops, and active, focus and capture are cleared if they
// pointed at it. The Window is then freed.
void Remove(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::vector<HWND> children = w->children;
  for (HWND c : children) Remove(c);
  if (!(w = Find(hwnd))) return;
  KillWindowTimers(hwnd);
  auto& s = Windows();
  if (w->parent) {
    if (Window* p = Find(w->parent)) std::erase(p->children, hwnd);
  } else {
    std::erase(s.topLevel, hwnd);
  }
  if (w->cls) --w->cls->windows;
  if (s.active == hwnd) s.active = nullptr;
  if (s.focus == hwnd) s.focus = nullptr;
  if (s.capture == hwnd) s.capture = nullptr;
  s.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
}

// Returns a pointer for a named field (only GWL_USERDATA). Otherwise it returns null and sets
// *extra when index is a byte offset with a whole LONG inside the extra bytes. With 8 extra bytes,
// offsets 0 to 4 are accepted and 5 is not, since 5 + 4 > 8. Offsets need not be multiples of 4.
LONG* LongSlot(Window& w, int index, std::vector<uint8_t>** extra) {
  *extra = nullptr;
  switch (index) {
    case GWL_USERDATA: return &w.userData;
    default: break;
  }
  if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w.extra.size()) *extra = &w.extra;
  return nullptr;
}

bool NameMatches(const Window& w, LPCWSTR nameOrAtom) {
  // An atom compares with the class atom, and a name compares with the class name without regard
  // to case.
  if (IS_INTRESOURCE(nameOrAtom)) return w.cls->atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
  return kernel::EqualsNoCase(w.cls->name, kernel::Wide(nameOrAtom));
}

}  // namespace

WindowState& Windows() {
  static WindowState& s = *new WindowState;
  return s;
}

// The handle value is the map key; null or an unknown handle gives null.
Window* Find(HWND hwnd) {
  auto& m = Windows().windows;
  auto it = m.find(reinterpret_cast<uintptr_t>(hwnd));
  return it == m.end() ? nullptr : it->second.get();
}

Window* FindOrFail(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Climbs parent links to the top-level window. It gives null if any link leads to a handle that is
// no longer a window.
HWND TopLevelOf(HWND hwnd) {
  Window* w = Find(hwnd);
  while (w && w->parent) {
    hwnd = w->parent;
    w = Find(hwnd);
  }
  return w ? hwnd : nullptr;
}

// A window counts as its own descendant here; IsChild excludes that case itself.
bool IsDescendant(HWND ancestor, HWND hwnd) {
  for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
    if (hwnd == ancestor) return true;
    hwnd = w->parent;
  }
  return false;
}

// A window is shown only when it and every ancestor have WS_VISIBLE and the chain reaches a
// top-level window.
bool IsShown(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return false;
  for (; w; w = Find(w->parent)) {
    if (!(w->style & WS_VISIBLE)) return false;
    if (!w->parent) return true;
  }
  return false;  // a parent that is gone
}

// The client area in window-relative coordinates: the border in from each side, with the caption
// height added at the top. It is clamped so it never inverts: a 4-pixel-wide window with a 3-pixel
// border gives left 3, right 3, width 0.
RECT ClientArea(const Window& w) {
  int width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  FrameLayout f = LayOutFrame(w.style, w.exStyle, width, height);
  RECT c{f.border, f.border + (f.caption.bottom - f.caption.top), width - f.border, height - f.border};
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

RECT WindowOnScreen(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return RECT{};
  RECT r = w->rect;
  // A child's rectangle is offset by its parent's client origin on the screen, which recurses up
  // to the top-level window.
  if (w->parent) {
    RECT p = ClientOnScreen(w->parent);
    OffsetRect(&r, p.left, p.top);
  }
  return r;
}

RECT ClientOnScreen(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return RECT{};
  RECT outer = WindowOnScreen(hwnd);
  RECT c = ClientArea(*w);
  OffsetRect(&c, outer.left, outer.top);
  return c;
}

// Starts from the client area on the screen, clips it to each ancestor's client area, subtracts
// shown siblings above at every level, subtracts shown top-level windows above, and clips to the
// screen.
std::vector<RECT> VisibleClient(HWND hwnd) {
  std::vector<RECT> parts;
  if (!IsShown(hwnd)) return parts;
  parts.push_back(ClientOnScreen(hwnd));
  Window* w = Find(hwnd);
  // IsShown has already checked that every ancestor exists, so Find on each parent here cannot
  // give null.
  for (HWND p = w->parent; p; p = Find(p)->parent) gdi::IntersectList(&parts, ClientOnScreen(p));
  // Children do not paint over siblings above them (the parent's list is topmost first),
  // so overlapping controls show in their stacking order whichever repaints last.
  for (HWND c = hwnd; Find(c)->parent; c = Find(c)->parent)
    for (HWND sibling : Find(Find(c)->parent)->children) {
      // Siblings after c in the list lie below it, so they do not cut into it.
      if (sibling == c) break;
      if (IsShown(sibling)) gdi::SubtractFromList(&parts, WindowOnScreen(sibling));
    }
  HWND top = TopLevelOf(hwnd);
  // topLevel runs topmost first, so only the windows ahead of this window's top-level one can
  // cover it.
  for (HWND above : Windows().topLevel) {
    if (above == top) break;
    if (IsShown(above)) gdi::SubtractFromList(&parts, WindowOnScreen(above));
  }
  gdi::IntersectList(&parts, RECT{0, 0, board::TheScreen().Width(), board::TheScreen().Height()});
  return parts;
}

// Reading proc before the call means that nothing of w is touched after the procedure runs, since
// it may destroy the window. The message name is built only when "msg" tracing is on.
LRESULT CallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, const char* how) {
  Window* w = FindOrFail(hwnd);
  if (!w) return 0;
  WNDPROC proc = w->proc;
  if (board::trace::Enabled("msg"))
    board::trace::Log("msg", "%s %s to %p (0x%lx, 0x%lx)", how, MessageName(msg).c_str(), static_cast<void*>(hwnd),
                      static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
  return proc(hwnd, msg, wParam, lParam);
}

// Works in this order: owned windows are destroyed, the window is hidden, activation and focus
// move away, WM_DESTROY goes out top-down, then the memory is freed bottom-up.
BOOL Destroy(HWND hwnd) {
  Window* w = FindOrFail(hwnd);
  if (!w) return FALSE;
  // A nested call returns TRUE without repeating any step.
  if (w->destroying) return TRUE;  // already on its way (DestroyWindow from WM_DESTROY)
  w->destroying = true;
  bool topLevel = !w->parent;
  board::trace::Log("win", "DestroyWindow(%p)", static_cast<void*>(hwnd));
  auto& s = Windows();
  // Owned windows go first.
  std::vector<HWND> owned;
  // The owned windows are collected first because each Destroy changes topLevel.
  for (HWND t : s.topLevel)
    if (Find(t) && Find(t)->owner == hwnd) owned.push_back(t);
  for (HWND o : owned) Destroy(o);

  // A visible child is hidden as ShowWindow hides it, so it hears WM_SHOWWINDOW first;
  // a top-level window is only moved out of sight.
  if ((w = Find(hwnd)) && (w->style & WS_VISIBLE) && !topLevel) CallProc(hwnd, WM_SHOWWINDOW, FALSE, 0, "send");
  // A top-level window skips WM_SHOWWINDOW, but it still loses WS_VISIBLE, exposes what it covered
  // and hears WM_WINDOWPOSCHANGED with SWP_HIDEWINDOW.
  if ((w = Find(hwnd)) && (w->style & WS_VISIBLE)) {
    bool shown = IsShown(hwnd);
    RECT area = WindowOnScreen(hwnd);
    w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    if (shown) Expose(hwnd, area);
    SendPosChanged(hwnd, SWP_HIDEWINDOW | kShownOrHidden | SWP_NOACTIVATE);
  }
  if (s.active == hwnd) Activate(NextToActivate(hwnd));
  if (s.focus && IsDescendant(hwnd, s.focus)) MoveFocus(nullptr);
  SendDestroy(hwnd);
  // Removal waits until every WM_DESTROY has been sent, so a child's procedure can still reach its
  // parent while it is being destroyed.
  Remove(hwnd);
  if (topLevel) PublishWindows();
  return TRUE;
}

// Moves a top-level window to the front of its band. Where windows that covered it now lie below
// it, the overlap is invalidated in its tree so it repaints there. A child gives no change.
void BringToTop(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w || w->parent) return;
  auto& order = Windows().topLevel;
  auto at = std::find(order.begin(), order.end(), hwnd);
  if (at == order.end()) return;
  // What covered it comes into view.
  std::vector<HWND> above(order.begin(), at);
  // The handles that were above are copied before the order changes.
  std::erase(order, hwnd);
  InsertTopLevel(hwnd, (w->exStyle & WS_EX_TOPMOST) != 0);
  if (!IsShown(hwnd)) return;
  RECT mine = WindowOnScreen(hwnd);
  for (HWND a : above) {
    // A window still above it, such as a topmost one over a window that is not topmost, still
    // covers it and is skipped.
    if (std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), hwnd)) continue;
    RECT overlap;
    if (IsShown(a) && gdi::Intersect(mine, WindowOnScreen(a), &overlap)) InvalidateTree(hwnd, overlap, true);
  }
}

}  // namespace user

using namespace user;

HWND WINAPI CreateWindowExW(DWORD dwExStyle, LPCWSTR lpClassName, LPCWSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
  if (user::Enter("CreateWindowExW")) return nullptr;
  auto cls = FindClass(lpClassName, hInstance);
  if (!cls) {
    board::trace::Log("win", "CreateWindowExW(%s): no such class", Narrow(lpClassName).c_str());
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  bool child = (dwStyle & WS_CHILD) != 0;
  // An unknown parent handle fails the call even for a top-level window, where it would name the
  // owner.
  if (hWndParent && !Find(hWndParent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (child && !hWndParent) {
    SetLastError(ERROR_TLW_WITH_WSCHILD);
    return nullptr;
  }
  auto& s = Windows();
  auto owned = std::make_unique<Window>();
  Window& w = *owned;
  // Each new window takes the handle 4 above the last one given out.
  w.handle = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  w.cls = cls;
  w.proc = cls->proc;
  // WS_VISIBLE is held back so the window stays hidden through WM_CREATE; SetShown applies it at
  // the end.
  w.style = dwStyle & ~static_cast<DWORD>(WS_VISIBLE);  // shown once created
  w.exStyle = dwExStyle;
  w.instance = hInstance;
  w.text = lpWindowName ? std::u16string(kernel::Wide(lpWindowName)) : std::u16string();
  w.extra.assign(static_cast<size_t>(cls->wndExtra), 0);
  if (child) {
    w.parent = hWndParent;
    // For a child, hMenu carries its control id.
    w.id = reinterpret_cast<UINT_PTR>(hMenu);
  } else {
    // The owner is the top-level ancestor of the given window, so passing a child makes its
    // top-level window the owner.
    w.owner = hWndParent ? TopLevelOf(hWndParent) : nullptr;
  }
  // Default places: a top-level window takes the screen above the shell's taskbar (the
  // device's work area), a child the parent's corner.
  const int kTaskbarHeight = 26;
  int sw = board::TheScreen().Width(), sh = std::max(board::TheScreen().Height() - kTaskbarHeight, 0);
  // A default X places the window at (0, 0) whatever Y holds.
  if (X == CW_USEDEFAULT) X = 0, Y = 0;  // the position's y goes with its x
  if (Y == CW_USEDEFAULT) Y = 0;
  // On a 240 by 320 screen the work height is 294, so a default top-level window at (0, 0) gets
  // 240 by 294, and one at X 40 gets width 200. Children default to zero size.
  if (nWidth == CW_USEDEFAULT) nWidth = child ? 0 : std::max(sw - X, 0);
  if (nHeight == CW_USEDEFAULT) nHeight = child ? 0 : std::max(sh - Y, 0);
  nWidth = std::max(nWidth, 0);
  nHeight = std::max(nHeight, 0);
  w.rect = RECT{X, Y, Edge(X, nWidth), Edge(Y, nHeight)};
  HWND hwnd = w.handle;
  // The class count rises before WM_CREATE; Remove lowers it again.
  ++cls->windows;
  s.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(owned));
  // A new child goes below its older siblings: the first made is the topmost, and
  // painting, the mouse and a dialog's tab order follow the order they were made in.
  if (child) Find(hWndParent)->children.push_back(hwnd);
  else InsertTopLevel(hwnd, (dwExStyle & WS_EX_TOPMOST) != 0);

  board::trace::Log("win", "CreateWindowExW(%s, %s, %s, %s, %d, %d, %d, %d, %p) = %p", ExStyleText(dwExStyle).c_str(),
                    Narrow(lpClassName).c_str(), Narrow(lpWindowName).c_str(), StyleText(dwStyle).c_str(), X, Y,
                    nWidth, nHeight, static_cast<void*>(hWndParent), static_cast<void*>(hwnd));

  // The structure carries the style as requested, WS_VISIBLE included, and the position and size
  // after the defaults were applied.
  CREATESTRUCTW cs{};
  cs.lpCreateParams = lpParam;
  cs.hInstance = hInstance;
  cs.hMenu = hMenu;
  cs.hwndParent = hWndParent;
  cs.cx = nWidth;
  cs.cy = nHeight;
  cs.x = X;
  cs.y = Y;
  cs.style = static_cast<LONG>(dwStyle);
  cs.lpszName = lpWindowName;
  cs.lpszClass = lpClassName;
  cs.dwExStyle = dwExStyle;
  // A result of -1 destroys the window, which sends WM_DESTROY before the call gives null.
  if (CallProc(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), "send") == -1) {
    board::trace::Log("win", "CreateWindowExW: WM_CREATE refused the window %p", static_cast<void*>(hwnd));
    if (Find(hwnd)) Destroy(hwnd);
    return nullptr;
  }
  if (!Find(hwnd)) return nullptr;  // the procedure destroyed it while it was being created
  // WM_SIZE and WM_MOVE come after WM_CREATE and before the window is shown.
  SendSizeAndMove(hwnd);
  if ((dwStyle & WS_VISIBLE) && Find(hwnd)) SetShown(hwnd, true, true);
  if (!child) PublishWindows();
  // Any procedure called since WM_CREATE may have destroyed the window; then the result is null.
  return Find(hwnd) ? hwnd : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  if (user::Enter("DestroyWindow")) return FALSE;
  return Destroy(hWnd);
}

BOOL WINAPI IsWindow(HWND hWnd) {
  if (user::Enter("IsWindow")) return FALSE;
  // A window of another program on the board also counts.
  return Find(hWnd) || IsForeignWindow(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND hWnd) {
  if (user::Enter("IsWindowVisible")) return FALSE;
  return IsShown(hWnd) ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  if (user::Enter("ShowWindow")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  // The result is the window's own WS_VISIBLE bit from before the call, not whether its ancestors
  // let it be seen.
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  board::trace::Log("win", "ShowWindow(%p, %d)", static_cast<void*>(hWnd), nCmdShow);
  switch (nCmdShow) {
    case SW_HIDE:
    case SW_MINIMIZE:  // the device has no minimised state: the window goes out of sight
      SetShown(hWnd, false, false);
      break;
    case SW_SHOWNORMAL:
    case SW_SHOW:
    case SW_RESTORE:
      SetShown(hWnd, true, true);
      break;
    case SW_SHOWNA:
      SetShown(hWnd, true, false);
      break;
    default:
      // For an unknown command nothing changes, but the previous state is still returned.
      SetLastError(ERROR_INVALID_PARAMETER);
      break;
  }
  return was;
}

BOOL WINAPI MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint) {
  if (user::Enter("MoveWindow")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  bool shown = IsShown(hWnd);
  RECT before = WindowOnScreen(hWnd);
  RECT old = w->rect;
  w->rect = RECT{X, Y, Edge(X, std::max(nWidth, 0)), Edge(Y, std::max(nHeight, 0))};
  // The old area is exposed even when it did not change; the new one is invalidated only with
  // bRepaint.
  if (shown) {
    Expose(hWnd, before);
    if (bRepaint) InvalidateTree(hWnd, WindowOnScreen(hWnd), true);
  }
  bool sized = (old.right - old.left) != (w->rect.right - w->rect.left) ||
               (old.bottom - old.top) != (w->rect.bottom - w->rect.top);
  bool moved = old.left != w->rect.left || old.top != w->rect.top;
  // WM_WINDOWPOSCHANGED is sent even when nothing changed, with both SWP_NOSIZE and SWP_NOMOVE
  // set.
  SendPosChanged(hWnd, SWP_NOZORDER | SWP_NOACTIVATE | (sized ? 0 : SWP_NOSIZE) | (moved ? 0 : SWP_NOMOVE));
  return TRUE;
}

HWND WINAPI GetParent(HWND hWnd) {
  if (user::Enter("GetParent")) return nullptr;
  Window* w = FindOrFail(hWnd);
  if (!w) return nullptr;
  if (w->parent) return w->parent;
  // A child gives its parent and a popup its owner; an overlapped window, owned or not, gives
  // null.
  return (w->style & WS_POPUP) ? w->owner : nullptr;  // an owned overlapped window has no parent
}

BOOL WINAPI IsChild(HWND hWndParent, HWND hWnd) {
  if (user::Enter("IsChild")) return FALSE;
  // A window is never its own child, and hWndParent must be a window of this program.
  return hWndParent != hWnd && Find(hWndParent) && IsDescendant(hWndParent, hWnd) ? TRUE : FALSE;
}

BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT lpRect) {
  if (user::Enter("GetWindowRect")) return FALSE;
  if (!FindOrFail(hWnd)) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *lpRect = WindowOnScreen(hWnd);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
  if (user::Enter("GetClientRect")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The client rectangle is always reported with its origin at (0, 0).
  RECT c = ClientArea(*w);
  *lpRect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT lpPoint) {
  if (user::Enter("ClientToScreen")) return FALSE;
  if (!FindOrFail(hWnd) || !lpPoint) return FALSE;
  RECT c = ClientOnScreen(hWnd);
  // With the client origin at (5, 30) on the screen, the point (10, 10) becomes (15, 40);
  // ScreenToClient undoes this.
  lpPoint->x += c.left;
  lpPoint->y += c.top;
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT lpPoint) {
  if (user::Enter("ScreenToClient")) return FALSE;
  if (!FindOrFail(hWnd) || !lpPoint) return FALSE;
  RECT c = ClientOnScreen(hWnd);
  lpPoint->x -= c.left;
  lpPoint->y -= c.top;
  return TRUE;
}

BOOL WINAPI SetWindowTextW(HWND hWnd, LPCWSTR lpString) {
  if (user::Enter("SetWindowTextW")) return FALSE;
  if (!FindOrFail(hWnd)) return FALSE;
  // The window's procedure stores the text, and the result is whatever WM_SETTEXT returns. The
  // windows are published even when the procedure refuses.
  BOOL set = CallProc(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpString), "send") ? TRUE : FALSE;
  PublishWindows();  // another program may look for the new title
  return set;
}

int WINAPI GetWindowTextW(HWND hWnd, LPWSTR lpString, int nMaxCount) {
  if (user::Enter("GetWindowTextW")) return 0;
  if (!FindOrFail(hWnd)) return 0;
  if (!lpString || nMaxCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The count returned is whatever the procedure's WM_GETTEXT gives.
  return static_cast<int>(
      CallProc(hWnd, WM_GETTEXT, static_cast<WPARAM>(nMaxCount), reinterpret_cast<LPARAM>(lpString), "send"));
}

LONG WINAPI GetWindowLongW(HWND hWnd, int nIndex) {
  if (user::Enter("GetWindowLongW")) return 0;
  Window* w = FindOrFail(hWnd);
  if (!w) return 0;
  switch (nIndex) {
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_WNDPROC: return ProcToken(w->proc);
    case GWL_ID: return static_cast<LONG>(w->id);
    default: break;
  }
  std::vector<uint8_t>* extra;
  if (LONG* slot = LongSlot(*w, nIndex, &extra)) return *slot;
  if (extra) {
    LONG v;
    std::memcpy(&v, extra->data() + nIndex, sizeof v);
    return v;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

LONG WINAPI SetWindowLongW(HWND hWnd, int nIndex, LONG dwNewLong) {
  if (user::Enter("SetWindowLongW")) return 0;
  Window* w = FindOrFail(hWnd);
  if (!w) return 0;
  LONG old = 0;
  switch (nIndex) {
    case GWL_STYLE:
      old = static_cast<LONG>(w->style);
      w->style = static_cast<DWORD>(dwNewLong);
      return old;
    case GWL_EXSTYLE:
      old = static_cast<LONG>(w->exStyle);
      w->exStyle = static_cast<DWORD>(dwNewLong);
      return old;
    case GWL_ID:
      old = static_cast<LONG>(w->id);
      // The id is stored as the 32-bit value zero-extended, so -1 becomes 0xFFFFFFFF.
      w->id = static_cast<UINT_PTR>(static_cast<DWORD>(dwNewLong));
      return old;
    case GWL_WNDPROC: {
      // On this host a procedure does not fit in a LONG: only the values that
      // GetWindowLongW(GWL_WNDPROC) hands out can be put back.
      old = ProcToken(w->proc);
      if (dwNewLong == 0) return old;  // no procedure: the window keeps its own
      WNDPROC proc = ProcFromToken(dwNewLong);
      if (!proc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
      }
      w->proc = proc;
      return old;
    }
    default: break;
  }
  std::vector<uint8_t>* extra;
  if (LONG* slot = LongSlot(*w, nIndex, &extra)) {
    old = *slot;
    *slot = dwNewLong;
    return old;
  }
  if (extra) {
    std::memcpy(&old, extra->data() + nIndex, sizeof old);
    std::memcpy(extra->data() + nIndex, &dwNewLong, sizeof dwNewLong);
    return old;
  }
  SetLastError(ERROR_INVALID_INDEX);
  return 0;
}

HWND WINAPI FindWindowW(LPCWSTR lpClassName, LPCWSTR lpWindowName) {
  if (user::Enter("FindWindowW")) return nullptr;
  for (HWND h : Windows().topLevel) {
    Window* w = Find(h);
    if (!w || w->destroying) continue;
    if (lpClassName && !NameMatches(*w, lpClassName)) continue;
    if (lpWindowName && !kernel::EqualsNoCase(w->text, kernel::Wide(lpWindowName))) continue;
    return h;
  }
  return FindForeignWindow(lpClassName, lpWindowName);
}

BOOL WINAPI EnableWindow(HWND hWnd, BOOL bEnable) {
  if (user::Enter("EnableWindow")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  // A change happens only when the state differs: wasDisabled TRUE with bEnable TRUE enables the
  // window. WM_ENABLE is sent only on a change.
  if (static_cast<bool>(wasDisabled) == static_cast<bool>(bEnable)) {
    if (bEnable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    // Disabling takes the focus from the window or any of its descendants.
    if (!bEnable && Windows().focus && IsDescendant(hWnd, Windows().focus)) MoveFocus(nullptr);
    CallProc(hWnd, WM_ENABLE, bEnable ? TRUE : FALSE, 0, "send");
  }
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hWnd) {
  if (user::Enter("IsWindowEnabled")) return FALSE;
  Window* w = Find(hWnd);
  // An unknown handle gives FALSE without setting an error.
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL WINAPI SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags) {
  if (user::Enter("SetWindowPos")) return FALSE;
  Window* w = FindOrFail(hWnd);
  if (!w) return FALSE;
  board::trace::Log("win", "SetWindowPos(%p, %d, %d, %d, %d, 0x%X)", static_cast<void*>(hWnd), X, Y, cx, cy, uFlags);
  // Z-order applies only to top-level windows; it is ignored for a child, as is an ordinary window
  // handle given as hWndInsertAfter.
  if (!(uFlags & SWP_NOZORDER) && !w->parent) {
    auto bits = reinterpret_cast<intptr_t>(hWndInsertAfter);
    if (hWndInsertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
    if (hWndInsertAfter == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    // The values 0, -1 and -2 are HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST. The topmost flag is
    // updated first, so BringToTop places the window in its new band.
    if (bits == 0 || bits == -1 || bits == -2) {
      BringToTop(hWnd);
    } else if (hWndInsertAfter == HWND_BOTTOM) {
      auto& order = Windows().topLevel;
      std::erase(order, hWnd);
      // The window goes to the end of the order, and its area is exposed so the windows it covered
      // repaint.
      order.push_back(hWnd);
      if (IsShown(hWnd)) Expose(hWnd, WindowOnScreen(hWnd));
    }
  }
  // Moving in the order can reach procedures through painting, so the window is looked up again.
  if (!(w = Find(hWnd))) return FALSE;
  RECT old = w->rect;
  RECT next = old;
  // A move keeps the old size, and a resize keeps the position just worked out: from
  // {10,10,50,50}, moving to (0, 0) without SWP_NOSIZE and cx 20 gives {0,0,20,40}.
  if (!(uFlags & SWP_NOMOVE)) next = RECT{X, Y, Edge(X, old.right - old.left), Edge(Y, old.bottom - old.top)};
  if (!(uFlags & SWP_NOSIZE))
    next = RECT{next.left, next.top, Edge(next.left, std::max(cx, 0)), Edge(next.top, std::max(cy, 0))};
  bool moved = next.left != old.left || next.top != old.top;
  bool sized = (next.right - next.left) != (old.right - old.left) || (next.bottom - next.top) != (old.bottom - old.top);
  if (moved || sized) {
    bool shown = IsShown(hWnd);
    RECT before = WindowOnScreen(hWnd);
    w->rect = next;
    if (shown) {
      Expose(hWnd, before);
      if (!(uFlags & SWP_NOREDRAW)) InvalidateTree(hWnd, WindowOnScreen(hWnd), true);
    }
    // Of the caller's flags only SWP_NOZORDER, SWP_NOACTIVATE and SWP_NOREDRAW are passed on.
    SendPosChanged(hWnd, (uFlags & (SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW)) | (sized ? 0 : SWP_NOSIZE) |
                             (moved ? 0 : SWP_NOMOVE));
  }
  bool activate = !(uFlags & SWP_NOACTIVATE);
  // Showing or hiding comes after the move. Without either flag, a shown top-level window is
  // activated unless SWP_NOACTIVATE is set.
  if (uFlags & SWP_SHOWWINDOW) SetShown(hWnd, true, activate);
  else if (uFlags & SWP_HIDEWINDOW) SetShown(hWnd, false, false);
  else if (activate && Find(hWnd) && !Find(hWnd)->parent && IsShown(hWnd)) Activate(hWnd);
  return TRUE;
}
