// The message queue of the board's one thread.
//
// Messages come out in the order Win32 gives them: posted messages, then input (keys),
// then WM_QUIT, then WM_PAINT for a window with something to repaint, then WM_TIMER.
// WM_PAINT and WM_TIMER are not queued: they are made when nothing else is waiting, so
// a window has at most one WM_PAINT and a timer at most one WM_TIMER pending.
#include <deque>

#include "board/clock.h"
#include "board/trace.h"
#include "user/window_manager.h"

namespace user {
namespace {

constexpr size_t kQueueLimit = 10000;  // as Win32's posted-message quota
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

struct QueueState {
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quit = false;
  int quitCode = 0;
  uint8_t keys[256] = {};   // as of the last key message taken: 0x80 down, 0x01 toggled
  uint8_t async[256] = {};  // as the keys are now
};

QueueState& State() {
  static QueueState& s = *new QueueState;
  return s;
}

MSG Make(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hwnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = static_cast<DWORD>(board::Now());
  m.pt = CursorPos();
  return m;
}

bool TakeFrom(std::deque<MSG>& queue, const MessageFilter& f, bool remove, MSG* msg) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(f, it->hwnd, it->message)) continue;
    *msg = *it;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

void KeyTaken(const MSG& m) {
  auto& keys = State().keys;
  uint8_t vk = static_cast<uint8_t>(m.wParam);
  if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
    if (!(keys[vk] & 0x80)) keys[vk] ^= 0x01;
    keys[vk] |= 0x80;
  } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
    keys[vk] &= static_cast<uint8_t>(~0x80);
  }
}

// Checks a retrieval's window filter: null, -1 (thread messages) or a window.
bool FilterValid(HWND hwnd) { return !hwnd || hwnd == kThreadOnly || Find(hwnd); }

bool IsKeyMessage(UINT m) { return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP; }

// The character a key gives, as TranslateMessage makes WM_CHAR; 0 for none.
WCHAR CharOf(uint32_t vk) {
  bool shift = State().keys[VK_SHIFT] & 0x80;
  if (vk >= 'A' && vk <= 'Z') return static_cast<WCHAR>(shift ? vk : vk + ('a' - 'A'));
  if (vk >= '0' && vk <= '9') return static_cast<WCHAR>(vk);
  switch (vk) {
    case VK_SPACE: return u' ';
    case VK_RETURN: return u'\r';
    case VK_BACK: return 0x08;
    case VK_TAB: return u'\t';
    case VK_ESCAPE: return 0x1B;
    default: return 0;
  }
}

}  // namespace

void ResetQueue() { State() = QueueState{}; }

bool Matches(const MessageFilter& f, HWND hwnd, UINT msg) {
  if (msg == WM_QUIT) return true;
  if (f.hwnd == kThreadOnly) {
    if (hwnd) return false;
  } else if (f.hwnd && hwnd != f.hwnd && !IsDescendant(f.hwnd, hwnd)) {
    return false;
  }
  return (f.min == 0 && f.max == 0) || (msg >= f.min && msg <= f.max);
}

bool Retrieve(MSG* msg, const MessageFilter& f, bool remove) {
  auto& s = State();
  if (TakeFrom(s.posted, f, remove, msg)) return true;
  if (TakeFrom(s.input, f, remove, msg)) {
    if (remove) KeyTaken(*msg);
    return true;
  }
  if (s.quit) {
    *msg = Make(nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0);
    if (remove) s.quit = false;
    return true;
  }
  if (f.hwnd != kThreadOnly && Matches(f, nullptr, WM_PAINT) ) {
    if (HWND h = NextToPaint(f.hwnd)) {
      *msg = Make(h, WM_PAINT, 0, 0);
      return true;
    }
  }
  if (TakeTimer(f, remove, msg)) {
    msg->time = static_cast<DWORD>(board::Now());
    msg->pt = CursorPos();
    return true;
  }
  return false;
}

bool Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = State();
  if (s.posted.size() >= kQueueLimit) return false;
  s.posted.push_back(Make(hwnd, msg, wParam, lParam));
  if (board::trace::Enabled("msg"))
    board::trace::Log("msg", "post %s to %p (0x%lx, 0x%lx)", MessageName(msg).c_str(), static_cast<void*>(hwnd),
                      static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
  return true;
}

void PostKey(uint32_t vk, bool down) {
  vk &= 0xFF;
  if (BoxKey(vk, down)) return;
  auto& s = State();
  auto& w = Windows();
  HWND target = w.focus ? w.focus : w.active;
  bool wasDown = s.async[vk] & 0x80;
  if (down) s.async[vk] |= 0x80;
  else s.async[vk] &= static_cast<uint8_t>(~0x80);
  if (!target) {
    board::trace::Log("msg", "key 0x%02X %s: no window has the focus", vk, down ? "down" : "up");
    return;
  }
  LPARAM lParam = 1;  // repeat count
  if (wasDown) lParam |= LPARAM{1} << 30;
  if (!down) lParam |= (LPARAM{1} << 30) | (LPARAM{1} << 31);
  s.input.push_back(Make(target, down ? WM_KEYDOWN : WM_KEYUP, vk, lParam));
  board::trace::Log("msg", "key %s 0x%02X to %p", down ? "WM_KEYDOWN" : "WM_KEYUP", vk, static_cast<void*>(target));
}

}  // namespace user

using namespace user;

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (kernel::Enter("PostMessageW")) return FALSE;
  if (hWnd && !FindOrFail(hWnd)) return FALSE;
  if (!user::Post(hWnd, Msg, wParam, lParam)) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return TRUE;
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (kernel::Enter("SendMessageW")) return 0;
  return CallProc(hWnd, Msg, wParam, lParam, "send");
}

void WINAPI PostQuitMessage(int nExitCode) {
  board::Enter("PostQuitMessage");
  auto& s = State();
  s.quit = true;
  s.quitCode = nExitCode;
  board::trace::Log("msg", "PostQuitMessage(%d)", nExitCode);
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (kernel::Enter("GetMessageW")) return -1;
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (!FilterValid(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return -1;
  }
  MessageFilter f{hWnd, wMsgFilterMin, wMsgFilterMax};
  MSG m{};
  bool got = false;
  // An input point that waits: the virtual clock jumps to the next event, the real
  // clock sleeps until it.
  board::WaitUntil([&] { return got = Retrieve(&m, f, true); }, std::nullopt, board::WaitKind::Input);
  if (!got) {
    // Only a stall handler that returns gets here: nothing will ever come.
    SetLastError(ERROR_TIMEOUT);
    return -1;
  }
  *lpMsg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (kernel::Enter("PeekMessageW")) return FALSE;
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!FilterValid(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MessageFilter f{hWnd, wMsgFilterMin, wMsgFilterMax};
  bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  MSG m{};
  bool got = false;
  // An input point that does not wait: what is due runs, then the queue is looked at.
  board::WaitUntil([&] { return got = Retrieve(&m, f, remove); }, board::Now(), board::WaitKind::Input);
  if (!got) return FALSE;
  *lpMsg = m;
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (kernel::Enter("TranslateMessage")) return FALSE;
  if (!lpMsg || !IsKeyMessage(lpMsg->message)) return FALSE;
  if (lpMsg->message == WM_KEYDOWN)
    if (WCHAR c = CharOf(static_cast<uint32_t>(lpMsg->wParam)))
      State().posted.push_back(Make(lpMsg->hwnd, WM_CHAR, c, lpMsg->lParam));
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (kernel::Enter("DispatchMessageW")) return 0;
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const MSG& m = *lpMsg;
  if (m.message == WM_TIMER && m.lParam) {
    // Only a procedure that was given to SetTimer for this timer is ever called.
    if (IsTimerProc(m.hwnd, m.wParam, m.lParam)) {
      board::trace::Log("msg", "dispatch WM_TIMER %lu to its TIMERPROC", static_cast<unsigned long>(m.wParam));
      reinterpret_cast<TIMERPROC>(m.lParam)(m.hwnd, WM_TIMER, m.wParam, static_cast<DWORD>(board::Now()));
      return 0;
    }
  }
  if (!m.hwnd) return 0;
  if (!FindOrFail(m.hwnd)) return 0;
  if (m.message == WM_PAINT) {
    SendPaint(m.hwnd, "dispatch");
    return 0;
  }
  return CallProc(m.hwnd, m.message, m.wParam, m.lParam, "dispatch");
}

SHORT WINAPI GetKeyState(int nVirtKey) {
  if (kernel::Enter("GetKeyState")) return 0;
  uint8_t k = State().keys[nVirtKey & 0xFF];
  return static_cast<SHORT>(((k & 0x80) ? 0x8000 : 0) | (k & 0x01));
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
  if (kernel::Enter("GetAsyncKeyState")) return 0;
  return static_cast<SHORT>((State().async[vKey & 0xFF] & 0x80) ? 0x8000 : 0);
}
