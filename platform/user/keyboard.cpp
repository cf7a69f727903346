// The keyboard: keys from the board become key messages for the focus window (else the
// active window), TranslateMessage makes their characters, and the key state follows.
//
// A key pressed while Alt is down comes as WM_SYSKEYDOWN/WM_SYSKEYUP with the context bit
// (29) set, and its character as WM_SYSCHAR. Alt released alone gives WM_SYSKEYUP; after
// another key it gives WM_KEYUP, so that an Alt+key chord leaves no stray system key.
//
// Two states are kept: the keys as they are now (GetAsyncKeyState, and whether Alt, Ctrl
// and Shift are held when a key is queued) and the keys as of the messages the program
// has taken from its queue (GetKeyState): the low bit of the latter toggles on every
// press of a key, for every key, as on the device.
#include "board/trace.h"
#include "calls.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr LPARAM kContextBit = LPARAM{1} << 29;
constexpr LPARAM kPreviousBit = LPARAM{1} << 30;
constexpr LPARAM kTransitionBit = LPARAM{1} << 31;

struct KeyboardState {
  uint8_t taken[256] = {};  // as of the last key message taken: 0x80 down, 0x01 toggled
  uint8_t now[256] = {};    // as the keys are now: 0x80 down
  bool altAlone = false;    // Alt is held and no other key went down since it was pressed
};

KeyboardState& State() {
  static KeyboardState& s = *new KeyboardState;
  return s;
}

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// The character a key gives with the modifiers as taken, as TranslateMessage makes it;
// 0 for none. The US layout.
WCHAR CharOf(uint32_t vk) {
  bool shift = KeyIsDown(VK_SHIFT);
  bool ctrl = KeyIsDown(VK_CONTROL);
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<WCHAR>(vk - 'A' + 1);  // Ctrl+A is 0x01
    return static_cast<WCHAR>(shift ? vk : vk + ('a' - 'A'));
  }
  if (vk >= '0' && vk <= '9') return static_cast<WCHAR>(vk);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 0x08;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 0x1B;
    case VK_OEM_1: return shift ? u':' : u';';
    case VK_OEM_PLUS: return shift ? u'+' : u'=';
    case VK_OEM_COMMA: return shift ? u'<' : u',';
    case VK_OEM_MINUS: return shift ? u'_' : u'-';
    case VK_OEM_PERIOD: return shift ? u'>' : u'.';
    case VK_OEM_2: return shift ? u'?' : u'/';
    default: return 0;
  }
}

}  // namespace

void ResetKeyboard() { State() = KeyboardState{}; }

bool KeyIsDown(uint32_t vk) { return State().taken[vk & 0xFF] & 0x80; }

bool KeyIsDownNow(uint32_t vk) { return State().now[vk & 0xFF] & 0x80; }

void SetKeyNow(uint32_t vk, bool down) {
  if (down) State().now[vk & 0xFF] |= 0x80;
  else State().now[vk & 0xFF] &= static_cast<uint8_t>(~0x80);
}

void KeyTaken(const MSG& m) {
  bool button = m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP;
  if (!IsKeyMessage(m.message) && !button) return;
  auto& keys = State().taken;
  uint8_t vk = button ? VK_LBUTTON : static_cast<uint8_t>(m.wParam);
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN || m.message == WM_LBUTTONDOWN) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
  } else {
    keys[vk] &= static_cast<uint8_t>(~0x80);
  }
}

void PostKey(uint32_t vk, bool down) {
  vk &= 0xFF;
  if (BoxKey(vk, down)) return;
  auto& s = State();
  bool wasDown = KeyIsDownNow(vk);
  bool altWasDown = KeyIsDownNow(VK_MENU);
  SetKeyNow(vk, down);

  bool system;
  LPARAM lParam = 1;  // repeat count
  if (vk == VK_MENU) {
    if (down && !wasDown) s.altAlone = true;
    system = down || s.altAlone;
    if (down) lParam |= kContextBit;
  } else {
    if (down && altWasDown) s.altAlone = false;
    system = altWasDown;
    if (altWasDown) lParam |= kContextBit;
  }
  if (wasDown) lParam |= kPreviousBit;
  if (!down) lParam |= kPreviousBit | kTransitionBit;

  InputEvent e;
  e.kind = InputEvent::Kind::Key;
  e.message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  e.wParam = vk;
  e.lParam = lParam;
  e.pt = CursorPos();
  QueueInput(e);
}

bool RouteKey(const InputEvent& e, MSG* out) {
  auto& w = Windows();
  HWND target = w.focus && Find(w.focus) ? w.focus : w.active;
  if (!target || !Find(target)) {
    board::trace::Log("msg", "key 0x%02X %s: no window has the focus", static_cast<unsigned>(e.wParam),
                      MessageName(e.message).c_str());
    return false;
  }
  *out = MSG{target, e.message, e.wParam, e.lParam, e.time, e.pt};
  board::trace::Log("msg", "key %s 0x%02X to %p", MessageName(e.message).c_str(), static_cast<unsigned>(e.wParam),
                    static_cast<void*>(target));
  return true;
}

}  // namespace user

using namespace user;

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (user::Enter("TranslateMessage")) return FALSE;
  if (!lpMsg || !IsKeyMessage(lpMsg->message)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN || lpMsg->message == WM_SYSKEYDOWN)
    if (WCHAR c = CharOf(static_cast<uint32_t>(lpMsg->wParam)))
      Post(lpMsg->hwnd, lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, c, lpMsg->lParam);
  return TRUE;
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (user::Enter("GetKeyState")) return 0;
  uint8_t k = State().taken[nVirtKey & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (user::Enter("GetAsyncKeyState")) return 0;
  return static_cast<SHORT>(KeyIsDownNow(static_cast<uint32_t>(vKey)) ? 0x8000 : 0);
}
