// The window core's side of a board session: it starts over when a session opens and
// answers the script and console lines (keys, the mouse, controls, menus, close, message-box
// answers, quit, show) as the board's input sink.
#include <cstdio>
#include <string>
#include <vector>

#include "board/input.h"
#include "board/screen.h"
#include "board/trace.h"
#include "kernel/strings.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "window_manager.h"

namespace user {
namespace {

void ShowWindowTree(std::FILE* out, HWND hwnd, int depth) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::fprintf(out, "%*swindow %p", depth * 2, "", static_cast<void*>(hwnd));
  if (w->parent) std::fprintf(out, " id %lu", static_cast<unsigned long>(w->id));
  std::fprintf(out, " class \"%s\" title \"%s\" rect %s %s %s", kernel::Utf16ToUtf8(w->cls->name).c_str(),
               kernel::Utf16ToUtf8(w->text).c_str(), RectText(WindowOnScreen(hwnd)).c_str(),
               IsShown(hwnd) ? "visible" : "hidden", (w->style & WS_DISABLED) ? "disabled" : "enabled");
  // A control's own state: its selection, position or text.
  const ControlActions* actions = ActionsOf(hwnd);
  std::string value = actions && actions->value ? actions->value(hwnd) : std::string();
  std::fprintf(out, "%s%s\n", value.empty() ? "" : " ", value.c_str());
  if (!Find(hwnd)) return;
  w = Find(hwnd);
  std::vector<HWND> children = w->children;
  for (HWND c : children) ShowWindowTree(out, c, depth + 1);
}

void Show(std::FILE* out) {
  auto& s = Windows();
  if (s.topLevel.empty() && !BoxIsUp()) std::fprintf(out, "(no windows)\n");
  for (HWND h : s.topLevel) ShowWindowTree(out, h, 0);
  PrintBoxes(out);
  std::fflush(out);
}

// The script's lines that act on controls, as a user's mouse would.

std::string OffScreen(long x, long y) {
  int width = board::TheScreen().Width(), height = board::TheScreen().Height();
  if (x < width && y < height) return "";
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is off the " + std::to_string(width) + "x" +
         std::to_string(height) + " screen";
}

// The window whose controls the script's lines name: the active window, or when that
// takes no input (its dialog is up), the topmost window that does.
HWND ScriptRoot() {
  auto& s = Windows();
  auto takesInput = [](HWND h) {
    Window* w = Find(h);
    return w && !w->destroying && IsShown(h) && !(w->style & WS_DISABLED);
  };
  if (s.active && takesInput(s.active)) return s.active;
  for (HWND h : s.topLevel)
    if (takesInput(h)) return h;
  return nullptr;
}

bool CloseActive() {
  // A box that is up is what has the user's attention: closing answers it.
  if (BoxIsUp()) return AnswerBox(IDCANCEL);
  // The window that takes input: a dialog rather than the owner it disabled, which a
  // finger could not close either.
  HWND target = ScriptRoot();
  if (!target) return false;
  board::trace::Log("win", "close %p", static_cast<void*>(target));
  return PostMessageW(target, WM_CLOSE, 0, 0) != FALSE;
}

// A control's text as a user reads it: without the `&` markers, in any case.
std::u16string Plain(std::u16string_view text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c == u'&') {
      if (i + 1 >= text.size()) break;
      c = text[++i];
    }
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    out += c;
  }
  return out;
}

std::string Named(const board::input::ControlRef& ref) {
  return ref.byText ? "control \"" + ref.text + "\"" : "control " + std::to_string(ref.id);
}

void Descendants(HWND hwnd, std::vector<HWND>* out) {
  Window* w = Find(hwnd);
  if (!w) return;
  for (HWND c : w->children) {
    out->push_back(c);
    Descendants(c, out);
  }
}

// The control a line names, shown and enabled; else null with what stands in the way.
HWND FindControl(const board::input::ControlRef& ref, std::string* why) {
  HWND root = ScriptRoot();
  if (!root) {
    *why = "no window takes input";
    return nullptr;
  }
  std::vector<HWND> all;
  Descendants(root, &all);
  std::u16string text = Plain(kernel::Utf8ToUtf16(ref.text));
  HWND unusable = nullptr;
  for (HWND h : all) {
    Window* w = Find(h);
    if (!w || !(ref.byText ? Plain(w->text) == text : w->id == static_cast<UINT_PTR>(ref.id))) continue;
    if (IsShown(h) && !(w->style & WS_DISABLED)) return h;
    if (!unusable) unusable = h;
  }
  if (!unusable) *why = "no " + Named(ref) + " in the active window";
  else *why = Named(ref) + (IsShown(unusable) ? " is disabled" : " is hidden");
  return nullptr;
}

void PressAndRelease(POINT at) {
  PostMouse(WM_LBUTTONDOWN, at);
  PostMouse(WM_LBUTTONUP, at);
}

std::string ClickControl(const board::input::ControlRef& ref) {
  std::string why;
  HWND control = FindControl(ref, &why);
  if (!control) return why;
  RECT r = WindowOnScreen(control);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  HWND hit = WindowAtPoint(centre);
  if (hit != control && !IsDescendant(control, hit))
    return Named(ref) + " is covered at its centre (" + std::to_string(centre.x) + ", " + std::to_string(centre.y) + ")";
  PressAndRelease(centre);
  return "";
}

std::string ClickPoint(long x, long y) {
  if (std::string why = OffScreen(x, y); !why.empty()) return why;
  PressAndRelease(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
  return "";
}

std::string MouseEvent(board::input::MouseEdge edge, long x, long y) {
  if (std::string why = OffScreen(x, y); !why.empty()) return why;
  using board::input::MouseEdge;
  UINT message = edge == MouseEdge::Down ? WM_LBUTTONDOWN : edge == MouseEdge::Up ? WM_LBUTTONUP : WM_MOUSEMOVE;
  PostMouse(message, POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
  return "";
}

std::string ChooseMenu(const std::string& spec) {
  HWND root = ScriptRoot();
  if (!root) return "no window takes input";
  std::vector<HWND> all;
  Descendants(root, &all);
  for (HWND h : all) {
    const ControlActions* actions = ActionsOf(h);
    if (!actions || !actions->menu || !IsShown(h)) continue;
    if (actions->menu(h, spec)) return "";
    return "no menu command \"" + spec + "\" to choose";
  }
  return "the active window has no menu";
}

// The control of a select, slider or type line, with the action it needs.
template <typename Action>
HWND ControlWith(long id, Action ControlActions::*action, const char* what, Action* out, std::string* why) {
  board::input::ControlRef ref;
  ref.id = id;
  HWND control = FindControl(ref, why);
  if (!control) return nullptr;
  const ControlActions* actions = ActionsOf(control);
  if (!actions || !(actions->*action)) {
    *why = Named(ref) + " " + what;
    return nullptr;
  }
  *out = actions->*action;
  return control;
}

std::string SelectItem(long id, const board::input::ItemRef& item) {
  std::string why;
  bool (*select)(HWND, int) = nullptr;
  HWND control = ControlWith(id, &ControlActions::select, "has no entries to select", &select, &why);
  if (!control) return why;
  std::string name = "control " + std::to_string(id);
  int index = static_cast<int>(item.index);
  if (item.byText) {
    const ControlActions* actions = ActionsOf(control);
    index = actions->findItem ? actions->findItem(control, kernel::Utf8ToUtf16(item.text)) : -1;
    if (index < 0) return name + " has no entry \"" + item.text + "\"";
  }
  if (!select(control, index)) return name + " has no entry " + std::to_string(index);
  return "";
}

std::string SlideTo(long id, long pos) {
  std::string why;
  bool (*slide)(HWND, int) = nullptr;
  HWND control = ControlWith(id, &ControlActions::slide, "is no slider", &slide, &why);
  if (!control) return why;
  if (!slide(control, static_cast<int>(pos)))
    return "control " + std::to_string(id) + " cannot move to " + std::to_string(pos);
  return "";
}

std::string TypeText(long id, const std::string& text) {
  std::string why;
  bool (*type)(HWND, std::u16string_view) = nullptr;
  HWND control = ControlWith(id, &ControlActions::type, "takes no typing", &type, &why);
  if (!control) return why;
  if (!type(control, kernel::Utf8ToUtf16(text))) return "control " + std::to_string(id) + " refused the text";
  return "";
}

// The window core's side of the user's input.
class BoardInput final : public board::input::Sink {
 public:
  void Key(uint32_t vk, board::input::KeyEdge edge) override {
    if (edge != board::input::KeyEdge::Up) PostKey(vk, true);
    if (edge != board::input::KeyEdge::Down) PostKey(vk, false);
  }
  bool CloseActive() override { return user::CloseActive(); }
  // The prompts: message boxes, above any dialog they came from, then the innermost
  // modal dialog; a file answer goes to the file-open dialog.
  bool AnswerPrompt(const board::input::Answer& a) override {
    switch (a.kind) {
      case board::input::Answer::Kind::File: return AnswerFileDialog(a.path.c_str());
      case board::input::Answer::Kind::FileCancel: return AnswerFileDialog(nullptr);
      case board::input::Answer::Kind::Button: return AnswerBox(a.button) || AnswerDialog(a.button);
    }
    return false;
  }
  bool PromptIsUp() override { return BoxIsUp() || TopModalDialog() != nullptr; }
  void Quit() override { PostQuitMessage(0); }
  void Show(std::FILE* out) override { user::Show(out); }
  std::string Mouse(board::input::MouseEdge edge, long x, long y) override { return MouseEvent(edge, x, y); }
  std::string ClickAt(long x, long y) override { return ClickPoint(x, y); }
  std::string Click(const board::input::ControlRef& control) override { return ClickControl(control); }
  std::string Menu(const std::string& spec) override { return ChooseMenu(spec); }
  std::string Select(long id, const board::input::ItemRef& item) override { return SelectItem(id, item); }
  std::string Slide(long id, long pos) override { return SlideTo(id, pos); }
  std::string Type(long id, const std::string& text) override { return TypeText(id, text); }
  bool Queue(std::function<void()> action) override {
    InputEvent e;
    e.kind = InputEvent::Kind::Action;
    e.action = std::move(action);
    return QueueInput(e);
  }
};

}  // namespace

board::input::Sink& InputSink() {
  static BoardInput& sink = *new BoardInput;
  return sink;
}

void StartSession() {
  Windows() = WindowState{};
  ResetClasses();
  RegisterSystemClasses();
  ResetQueue();
  ResetTimers();
  ResetBoxes();
  ResetCursor();
  StartForeignWindows();
  res::ResetAccelerators();
  res::ResetMenus();
}

}  // namespace user
