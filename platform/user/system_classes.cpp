// The system's window classes and the script's actions on them.
#include <map>
#include <memory>

#include "kernel/strings.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "window_manager.h"

namespace user {
namespace {

// One set of control actions per class name, keyed by the name folded to lower case. The map sits
// on the heap behind a static reference, so nothing destroys it at exit.
std::map<std::u16string, ControlActions>& Actions() {
  static auto& s = *new std::map<std::u16string, ControlActions>;
  return s;
}

// Only the ASCII letters A to Z are lowered, so "Button" and "BUTTON" share an entry while any
// other character must match exactly.
std::u16string Folded(std::u16string_view name) {
  std::u16string s(name);
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}

}  // namespace

void RegisterSystemClass(const SystemClass& c) {
  WNDCLASSW wc{};
  wc.style = c.style;
  wc.lpfnWndProc = c.proc;
  wc.cbWndExtra = c.wndExtra;
  wc.hbrBackground = c.background;
  wc.lpszClassName = reinterpret_cast<LPCWSTR>(c.name);
  // The true flag marks the class as one of the system's own.
  AddClass(wc, /*system=*/true);
}

void SetControlActions(std::u16string_view className, const ControlActions& actions) {
  Actions()[Folded(className)] = actions;
}

// Gives null for a handle that is no window and for a class that was never given actions. The
// lookup goes by the window's class name, so every window of a class shares one entry.
const ControlActions* ActionsOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  auto it = Actions().find(Folded(w->cls->name));
  return it == Actions().end() ? nullptr : &it->second;
}

// Buttons, list boxes, edits and combo boxes (controls/).
void RegisterButtons();
void RegisterListBoxes();
void RegisterEdits();
void RegisterComboBoxes();
// Trackbars and the command bar (controls/).
void RegisterTrackbarClass();
void RegisterCommandBarClasses();

void RegisterSystemClasses() {
  RegisterDialogClass();
  RegisterStaticControl();
  RegisterButtons();
  RegisterListBoxes();
  RegisterEdits();
  RegisterComboBoxes();
  RegisterTrackbarClass();
  RegisterCommandBarClasses();
}

}  // namespace user
