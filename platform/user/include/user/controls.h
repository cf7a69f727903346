// The system's own window classes (buttons, statics, edits, list and combo boxes,
// trackbars, the command bar, dialogs) and what a script line may do to a control.
//
// Each control family lives in its own file under controls/ and registers its classes
// and its actions from RegisterSystemClasses(), which runs whenever a session starts.
#pragma once

#include <string>
#include <string_view>

#include <windows.h>

namespace user {

struct SystemClass {
  const char16_t* name = nullptr;
  WNDPROC proc = nullptr;
  int wndExtra = 0;
  UINT style = 0;
  HBRUSH background = nullptr;
};

// A class that every program finds, whatever instance it names; a program's own class
// of the same name comes first.
void RegisterSystemClass(const SystemClass& c);
// Registers every control family's classes and actions (system_classes.cpp).
void RegisterSystemClasses();
void RegisterStaticControl();  // controls/static.cpp

// What a user can do to a control from a script or console line, and what `show` prints
// of it. A family fills the entries that apply to it; a null entry means the line does
// not apply. Each action does what the user's own mouse or keys would do, with the same
// notifications to the parent, and is false when it cannot (no such entry, disabled).
struct ControlActions {
  // The control's state for `show`: `sel 1 "11025 HZ"`, `pos 3 range 0..5`, `text "..."`.
  std::string (*value)(HWND control) = nullptr;
  // The index of the entry with this text (case-insensitive, whole text), -1 when none.
  int (*findItem)(HWND control, std::u16string_view text) = nullptr;
  // Chooses an entry as a click on it does.
  bool (*select)(HWND control, int index) = nullptr;
  // Moves the thumb as a drag does: thumb tracks, then the position, then the end.
  bool (*slide)(HWND control, int pos) = nullptr;
  // Replaces the text as typing it does.
  bool (*type)(HWND control, std::u16string_view text) = nullptr;
  // Chooses a menu command as a user opening the menu and clicking the item does:
  // `spec` is a command id in decimal or "Popup/Item" with the menu's texts (the `&`
  // markers may be left out).
  bool (*menu)(HWND control, std::string_view spec) = nullptr;
};
void SetControlActions(std::u16string_view className, const ControlActions& actions);
// The actions of a window's class; null when it has none.
const ControlActions* ActionsOf(HWND hwnd);

}  // namespace user
