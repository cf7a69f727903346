// The message queue of the board's one thread.
//
// Messages come out in the order Win32 gives them: posted messages, then input (keys, mouse),
// then WM_QUIT, then WM_PAINT for a window with something to repaint, then WM_TIMER.
// WM_PAINT and WM_TIMER are not queued: they are made when nothing else is waiting, so
// a window has at most one WM_PAINT and a timer at most one WM_TIMER pending.
#include <cstdint>
#include <deque>

#include "board/clock.h"
#include "board/trace.h"
#include "calls.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr size_t kQueueLimit = 10000;  // as Win32's posted-message quota
const HWND kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// An input event waits as it happened until it reaches the front of the queue; there
// it is routed and waits as a message for its window.
struct QueuedInput {
  InputEvent event;
  bool routed = false;
  MSG msg{};
};

struct QueueState {
  std::deque<MSG> posted;
  std::deque<QueuedInput> input;
  bool quit = false;
  int quitCode = 0;
  uint64_t posts = 0;  // messages posted so far: routing input can post (a caption box's click)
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

// Routes the input at the front of the queue, dropping what no window takes, then takes
// (or only looks at) it when it passes the filter. Input comes out in the order it
// happened: what waits behind a message the filter passes over waits for it. Routing
// stops once it has posted something (a click on a caption box posts the box's command),
// as a posted message comes before the input behind it.
bool TakeInput(const MessageFilter& f, bool remove, MSG* msg) {
  auto& s = State();
  auto& input = s.input;
  const uint64_t posts = s.posts;
  while (!input.empty() && input.front().routed && !Find(input.front().msg.hwnd)) input.pop_front();  // window gone
  while (!input.empty() && !input.front().routed && s.posts == posts) {
    // A script line's action is carried out when the program takes input from its
    // queue, in its turn: its handlers run in the program's own retrieval, where a box
    // they open can be answered by the next line.
    if (input.front().event.kind == InputEvent::Kind::Action) {
      if (!remove) return false;
      auto action = std::move(input.front().event.action);
      input.pop_front();
      action();
      continue;
    }
    // Routing may call window procedures (a press activates its window), which may look
    // at the queue: the event leaves it while it is routed.
    InputEvent e = input.front().event;
    input.pop_front();
    MSG m{};
    bool taken = e.kind == InputEvent::Kind::Key ? RouteKey(e, &m) : RouteMouse(e, &m);
    if (taken) input.push_front(QueuedInput{e, true, m});
  }
  if (input.empty() || !input.front().routed || !Matches(f, input.front().msg.hwnd, input.front().msg.message))
    return false;
  *msg = input.front().msg;
  if (remove) {
    input.pop_front();
    KeyTaken(*msg);
  }
  return true;
}

// Checks a retrieval's window filter: null, -1 (thread messages) or a window.
bool FilterValid(HWND hwnd) { return !hwnd || hwnd == kThreadOnly || Find(hwnd); }

}  // namespace

void ResetQueue() {
  State() = QueueState{};
  ResetKeyboard();
  ResetMouse();
}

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
  // What routing the input posts is taken by this same retrieval, before the board waits:
  // otherwise it would lie in the queue until some other event woke the program.
  uint64_t posts;
  do {
    posts = s.posts;
    if (TakeFrom(s.posted, f, remove, msg)) return true;
    if (TakeInput(f, remove, msg)) return true;
  } while (s.posts != posts);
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
  ++s.posts;
  if (board::trace::Enabled("msg"))
    board::trace::Log("msg", "post %s to %p (0x%lx, 0x%lx)", MessageName(msg).c_str(), static_cast<void*>(hwnd),
                      static_cast<unsigned long>(wParam), static_cast<unsigned long>(lParam));
  return true;
}

bool QueueInput(const InputEvent& e) {
  auto& s = State();
  if (s.input.size() >= kQueueLimit) {
    board::trace::Log("msg", "input queue full: %s dropped",
                      e.kind == InputEvent::Kind::Action ? "a script line" : MessageName(e.message).c_str());
    return false;
  }
  QueuedInput q;
  q.event = e;
  q.event.time = static_cast<DWORD>(board::Now());
  s.input.push_back(std::move(q));
  return true;
}

}  // namespace user

using namespace user;

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Enter("PostMessageW")) return FALSE;
  if (hWnd && !FindOrFail(hWnd)) return FALSE;
  if (!user::Post(hWnd, Msg, wParam, lParam)) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  return TRUE;
}

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Enter("SendMessageW")) return 0;
  return CallProc(hWnd, Msg, wParam, lParam, "send");
}

void WINAPI PostQuitMessage(int nExitCode) {
  user::Enter("PostQuitMessage");
  auto& s = State();
  s.quit = true;
  s.quitCode = nExitCode;
  board::trace::Log("msg", "PostQuitMessage(%d)", nExitCode);
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (user::Enter("GetMessageW")) return -1;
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
  if (user::Enter("PeekMessageW")) return FALSE;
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

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (user::Enter("DispatchMessageW")) return 0;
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
