// The mouse (the board's touch screen): the left button and moves at screen points
// become WM_LBUTTONDOWN/WM_LBUTTONUP/WM_MOUSEMOVE for the window under the point, in
// its client coordinates.
//
// The window under a point is the topmost shown top-level window containing it, then
// its topmost shown child containing it, and so on down. A disabled window takes
// nothing: a press on a top-level window disabled by its modal dialog goes nowhere, and
// one on a disabled control goes to the control's parent. While a window has the
// capture, every mouse message goes to it. A press on an inactive top-level window
// activates it first. A press on a window's frame (caption, close box, border) reaches
// no client: the frame gets the click when the button is released on the same part.
#include <optional>

#include "board/trace.h"
#include "user/frame.h"
#include "window_manager.h"

namespace user {
namespace {

struct FramePress {
  HWND hwnd;
  FramePart part;
};

struct MouseState {
  std::optional<FramePress> framePress;  // the button went down on a frame and is held
};

MouseState& State() {
  static MouseState& s = *new MouseState;
  return s;
}

bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

bool Enabled(const Window& w) { return !(w.style & WS_DISABLED); }

struct Hit {
  HWND hwnd = nullptr;
  FramePart part = FramePart::Client;
};

Hit HitTest(POINT pt) {
  auto& s = Windows();
  for (HWND top : s.topLevel) {
    Window* w = Find(top);
    if (!w || w->destroying || !IsShown(top) || !Contains(WindowOnScreen(top), pt)) continue;
    if (!Enabled(*w)) return {};
    HWND at = top;
    // Down through the children, within each one's client area.
    while (Contains(ClientOnScreen(at), pt)) {
      Window* parent = Find(at);
      HWND next = nullptr;
      bool blocked = false;
      for (HWND c : parent->children) {
        Window* child = Find(c);
        if (!child || child->destroying || !(child->style & WS_VISIBLE) || !Contains(WindowOnScreen(c), pt)) continue;
        if (Enabled(*child)) next = c;
        else blocked = true;  // the parent takes what lands on its disabled control
        break;
      }
      if (!next || blocked) break;
      at = next;
    }
    return {at, FrameHit(at, pt)};
  }
  return {};
}

const char* EventName(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: return "down";
    case WM_LBUTTONUP: return "up";
    default: return "move";
  }
}

}  // namespace

void ResetMouse() { State() = MouseState{}; }

HWND WindowAtPoint(POINT screen) {
  Hit h = HitTest(screen);
  return h.part == FramePart::Client ? h.hwnd : nullptr;
}

void PostMouse(UINT message, POINT screen) {
  if (message != WM_MOUSEMOVE) SetKeyNow(VK_LBUTTON, message == WM_LBUTTONDOWN);
  MoveCursor(screen);
  InputEvent e;
  e.kind = InputEvent::Kind::Mouse;
  e.message = message;
  WPARAM buttons = 0;
  if (KeyIsDownNow(VK_LBUTTON)) buttons |= MK_LBUTTON;
  if (KeyIsDownNow(VK_SHIFT)) buttons |= MK_SHIFT;
  if (KeyIsDownNow(VK_CONTROL)) buttons |= MK_CONTROL;
  e.wParam = buttons;
  e.pt = screen;
  QueueInput(e);
}

bool RouteMouse(const InputEvent& e, MSG* out) {
  auto& s = State();
  auto& w = Windows();
  if (w.capture && !Find(w.capture)) w.capture = nullptr;
  HWND target = w.capture;
  if (!target) {
    if (s.framePress) {
      // The frame tracks the button until it is released; nothing reaches a client meanwhile.
      if (e.message == WM_LBUTTONUP) {
        FramePress press = *s.framePress;
        s.framePress.reset();
        Hit h = HitTest(e.pt);
        if (h.hwnd == press.hwnd && h.part == press.part) FrameClick(press.hwnd, press.part);
      }
      return false;
    }
    Hit h = HitTest(e.pt);
    if (!h.hwnd) {
      if (e.message != WM_MOUSEMOVE)
        board::trace::Log("msg", "mouse %s at (%d, %d): no window takes it", EventName(e.message), e.pt.x, e.pt.y);
      return false;
    }
    if (e.message == WM_LBUTTONDOWN) {
      HWND top = TopLevelOf(h.hwnd);
      if (w.active != top) Activate(top);
      if (!Find(h.hwnd)) return false;  // activating it destroyed it
      if (h.part != FramePart::Client) {
        s.framePress = FramePress{h.hwnd, h.part};
        return false;
      }
    } else if (h.part != FramePart::Client) {
      return false;
    }
    target = h.hwnd;
  }
  RECT client = ClientOnScreen(target);
  int x = e.pt.x - client.left, y = e.pt.y - client.top;
  LPARAM at = MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(x)), static_cast<WORD>(static_cast<SHORT>(y)));
  *out = MSG{target, e.message, e.wParam, at, e.time, e.pt};
  if (e.message != WM_MOUSEMOVE)
    board::trace::Log("msg", "mouse %s at (%d, %d) to %p (%d, %d)", EventName(e.message), e.pt.x, e.pt.y,
                      static_cast<void*>(target), x, y);
  return true;
}

}  // namespace user
