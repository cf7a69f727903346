// Window classes: registered per program instance, named case-insensitively, each with
// a 16-bit atom that can stand for its name.
#include <vector>

#include "board/trace.h"
#include "calls.h"
#include "kernel/strings.h"
#include "window_manager.h"

namespace user {
namespace {

// Atoms are handed out upward from here, one per AddClass call.
constexpr ATOM kFirstAtom = 0xC000;  // class atoms live above the integer resource ids

// Holds every registered class, both system and program ones, in registration order. nextAtom only
// grows, so an unregistered class's atom is not reused until ResetClasses.
struct ClassState {
  std::vector<std::shared_ptr<WindowClass>> classes;
  ATOM nextAtom = kFirstAtom;
};

ClassState& State() {
  // The state is allocated once and never destroyed, so it stays usable during static destruction.
  static ClassState& s = *new ClassState;
  return s;
}

bool NameMatches(const WindowClass& c, LPCWSTR nameOrAtom) {
  // An integer resource value is compared by atom: (LPCWSTR)0xC001 matches only the class with
  // atom 0xC001. Any other pointer is compared as a name, ignoring case.
  if (IS_INTRESOURCE(nameOrAtom)) return c.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(nameOrAtom));
  return kernel::EqualsNoCase(c.name, kernel::Wide(nameOrAtom));
}

}  // namespace

// Drops system classes too, and restarts atoms at kFirstAtom.
void ResetClasses() { State() = ClassState{}; }

std::shared_ptr<WindowClass> FindClass(LPCWSTR nameOrAtom, HINSTANCE instance) {
  if (!nameOrAtom) return nullptr;
  std::shared_ptr<WindowClass> system, any;
  // Suppose instances A and B both register "X", and no system class is named "X". A lookup for B
  // returns B's class. A lookup for C returns A's class, the first one registered.
  for (const auto& c : State().classes) {
    if (!NameMatches(*c, nameOrAtom)) continue;
    if (c->system) {
      if (!system) system = c;
      continue;
    }
    // A class of the caller's own instance wins at once, ahead of a system class of the same name.
    if (c->instance == instance) return c;
    if (!any) any = c;
  }
  // Then the system's own class, then a class of another instance, as the device's
  // shared classes serve every program.
  return system ? system : any;
}

ATOM AddClass(const WNDCLASSW& wc, bool system) {
  auto& s = State();
  // Atoms run from 0xC000 to 0xFFFE, so at most 0x3FFF classes can ever be added. Unregistering
  // frees none.
  if (s.nextAtom == 0xFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  auto c = std::make_shared<WindowClass>();
  c->atom = s.nextAtom++;
  c->name = std::u16string(kernel::Wide(wc.lpszClassName));
  c->instance = wc.hInstance;
  c->style = wc.style;
  c->proc = wc.lpfnWndProc;
  c->clsExtra = wc.cbClsExtra;
  c->wndExtra = wc.cbWndExtra;
  c->background = wc.hbrBackground;
  c->system = system;
  s.classes.push_back(c);
  return c->atom;
}

}  // namespace user

ATOM WINAPI RegisterClassW(const WNDCLASSW* lpWndClass) {
  if (user::Enter("RegisterClassW")) return 0;
  using namespace user;
  // A class needs a procedure and a name (an atom of another class is no name).
  if (!lpWndClass || !lpWndClass->lpfnWndProc || !lpWndClass->lpszClassName ||
      IS_INTRESOURCE(lpWndClass->lpszClassName) || kernel::Wide(lpWndClass->lpszClassName).empty() ||
      lpWndClass->cbClsExtra < 0 || lpWndClass->cbClsExtra > 1024 || lpWndClass->cbWndExtra < 0 ||
      lpWndClass->cbWndExtra > 1024) {
    board::trace::Log("win", "RegisterClassW: bad class description");
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = State();
  // The duplicate check covers only this instance's own classes. A name used by a system class or
  // another instance can still be registered, and FindClass then prefers it for this instance.
  for (const auto& c : s.classes)
    if (!c->system && c->instance == lpWndClass->hInstance && NameMatches(*c, lpWndClass->lpszClassName)) {
      board::trace::Log("win", "RegisterClassW(%s) fails: the class exists", Narrow(lpWndClass->lpszClassName).c_str());
      SetLastError(ERROR_CLASS_ALREADY_EXISTS);
      return 0;
    }
  ATOM atom = AddClass(*lpWndClass, false);
  if (atom) board::trace::Log("win", "RegisterClassW(%s) = 0x%04X", Narrow(lpWndClass->lpszClassName).c_str(), atom);
  return atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR lpClassName, HINSTANCE hInstance) {
  if (user::Enter("UnregisterClassW")) return FALSE;
  using namespace user;
  auto& classes = State().classes;
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    // System classes and other instances' classes are skipped. A null name falls through to
    // ERROR_CLASS_DOES_NOT_EXIST.
    if (!lpClassName || (*it)->system || (*it)->instance != hInstance || !NameMatches(**it, lpClassName)) continue;
    if ((*it)->windows > 0) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
    board::trace::Log("win", "UnregisterClassW(%s)", Narrow(lpClassName).c_str());
    // Returning right after the erase means the invalidated iterator is never used again.
    classes.erase(it);
    return TRUE;
  }
  SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
  return FALSE;
}
