// Accelerator tables from the resources. A table loaded twice is the same table, as on
// the device; it lives until DestroyAcceleratorTable or the end of the session.
#include <map>

#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "resource_reader.h"
#include "window_manager.h"

namespace user::res {
namespace {

constexpr uintptr_t kAccelBase = 0x00B30000;
constexpr WORD kLastEntry = 0x80;
constexpr WORD kKnownFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

struct AccelState {
  std::map<uintptr_t, std::vector<ACCEL>> tables;
  std::map<const void*, uintptr_t> byResource;
  uintptr_t next = kAccelBase;
};

AccelState& State() {
  static AccelState& s = *new AccelState;
  return s;
}

}  // namespace

void ResetAccelerators() { State() = AccelState{}; }

namespace {

}  // namespace

DWORD ParseAccelerators(Bytes data, std::vector<ACCEL>* entries) {
  entries->clear();
  Reader r(data);
  for (;;) {
    WORD flags = r.Word();
    WORD key = r.Word();
    WORD cmd = r.Word();
    r.Word();  // padding
    if (!r.ok()) return ERROR_INVALID_DATA;  // ran out before the entry flagged last
    entries->push_back(ACCEL{static_cast<BYTE>(flags & kKnownFlags), key, cmd});
    if (flags & kLastEntry) return 0;
  }
}

const std::vector<ACCEL>* AcceleratorEntries(HACCEL table) {
  auto& tables = State().tables;
  auto it = tables.find(reinterpret_cast<uintptr_t>(table));
  return it == tables.end() ? nullptr : &it->second;
}

}  // namespace user::res

HACCEL WINAPI LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName) {
  using namespace user::res;
  if (user::Enter("LoadAcceleratorsW")) return nullptr;
  DWORD error = 0;
  const Entry* e = Find(hInstance, lpTableName, RT_ACCELERATOR, &error);
  auto& s = State();
  if (e) {
    auto known = s.byResource.find(e->data.data());
    if (known != s.byResource.end()) return reinterpret_cast<HACCEL>(known->second);
  }
  std::vector<ACCEL> entries;
  if (e) error = ParseAccelerators(e->data, &entries);
  if (!e || error) {
    board::trace::Log("win", "LoadAcceleratorsW(%s) fails (error %u)", user::Narrow(lpTableName).c_str(), error);
    SetLastError(error);
    return nullptr;
  }
  uintptr_t v = ++s.next;
  s.tables[v] = std::move(entries);
  s.byResource[e->data.data()] = v;
  return reinterpret_cast<HACCEL>(v);
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL hAccel) {
  if (user::Enter("DestroyAcceleratorTable")) return FALSE;
  using namespace user::res;
  auto& s = State();
  auto it = s.tables.find(reinterpret_cast<uintptr_t>(hAccel));
  if (it == s.tables.end()) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  s.tables.erase(it);
  for (auto r = s.byResource.begin(); r != s.byResource.end(); ++r)
    if (r->second == reinterpret_cast<uintptr_t>(hAccel)) {
      s.byResource.erase(r);
      break;
    }
  return TRUE;
}

// Matches a key message against a table: an entry with FVIRTKEY matches WM_KEYDOWN or
// WM_SYSKEYDOWN of its key with exactly its Shift, Ctrl and Alt; one without matches
// WM_CHAR (no FALT) or WM_SYSCHAR (FALT) of its character. A match sends WM_COMMAND with
// the entry's command and 1 in the high word to the window given, as a menu would.
int WINAPI TranslateAcceleratorW(HWND hWnd, HACCEL hAccTable, LPMSG lpMsg) {
  if (user::Enter("TranslateAcceleratorW")) return 0;
  using namespace user;
  if (!hWnd || !Find(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::vector<ACCEL>* entries = res::AcceleratorEntries(hAccTable);
  if (!entries) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  UINT m = lpMsg->message;
  bool virtualKey = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool character = m == WM_CHAR || m == WM_SYSCHAR;
  if (!virtualKey && !character) return 0;
  // A disabled window, or one inside a disabled window, takes no commands.
  for (Window* w = Find(hWnd); w; w = w->parent ? Find(w->parent) : nullptr)
    if (w->style & WS_DISABLED) return 0;
  BYTE held = static_cast<BYTE>((KeyIsDown(VK_SHIFT) ? FSHIFT : 0) | (KeyIsDown(VK_CONTROL) ? FCONTROL : 0) |
                                (KeyIsDown(VK_MENU) ? FALT : 0));
  for (const ACCEL& a : *entries) {
    if (a.key != static_cast<WORD>(lpMsg->wParam)) continue;
    bool matches = virtualKey ? (a.fVirt & FVIRTKEY) && (a.fVirt & (FSHIFT | FCONTROL | FALT)) == held
                              : !(a.fVirt & FVIRTKEY) && ((a.fVirt & FALT) != 0) == (m == WM_SYSCHAR);
    if (!matches) continue;
    board::trace::Log("msg", "accelerator %u for %s 0x%X to %p", static_cast<unsigned>(a.cmd), MessageName(m).c_str(),
                      static_cast<unsigned>(lpMsg->wParam), static_cast<void*>(hWnd));
    CallProc(hWnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0, "send");
    return 1;
  }
  return 0;
}
