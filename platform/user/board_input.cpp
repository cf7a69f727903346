// The window core's side of a board session: it starts over when a session opens and
// answers the script and console lines (keys, close, message-box answers, quit, show).
#include <cstdio>

#include "board/input.h"
#include "board/trace.h"
#include "gdi/dc.h"
#include "kernel/strings.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/resources.h"
#include "user/window_manager.h"

namespace user {
namespace {

bool CloseActive() {
  // A box that is up is what has the user's attention: closing answers it.
  if (BoxIsUp()) return AnswerBox(IDCANCEL);
  auto& s = Windows();
  HWND target = s.active;
  if (!target)
    for (HWND h : s.topLevel)
      if (IsShown(h)) {
        target = h;
        break;
      }
  if (!target) return false;
  board::trace::Log("win", "close %p", static_cast<void*>(target));
  return PostMessageW(target, WM_CLOSE, 0, 0) != FALSE;
}

void ShowWindowTree(std::FILE* out, HWND hwnd, int depth) {
  Window* w = Find(hwnd);
  if (!w) return;
  std::fprintf(out, "%*swindow %p", depth * 2, "", static_cast<void*>(hwnd));
  if (w->parent) std::fprintf(out, " id %lu", static_cast<unsigned long>(w->id));
  std::fprintf(out, " class \"%s\" title \"%s\" rect %s %s %s\n", kernel::Utf16ToUtf8(w->cls->name).c_str(),
               kernel::Utf16ToUtf8(w->text).c_str(), RectText(WindowOnScreen(hwnd)).c_str(),
               IsShown(hwnd) ? "visible" : "hidden", (w->style & WS_DISABLED) ? "disabled" : "enabled");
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

bool AreaOf(HWND hwnd, gdi::WindowArea* out) {
  if (!Find(hwnd)) return false;
  out->client = ClientOnScreen(hwnd);
  out->visible = VisibleClient(hwnd);
  return true;
}

}  // namespace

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
  res::ResetIcons();
  gdi::SetWindowAreaSource(AreaOf);
  gdi::SetSysColourChangeSink(AnnounceSysColourChange);

  board::input::Handlers h;
  h.key = [](uint32_t vk, board::input::KeyEdge edge) {
    if (edge != board::input::KeyEdge::Up) PostKey(vk, true);
    if (edge != board::input::KeyEdge::Down) PostKey(vk, false);
  };
  h.closeActive = CloseActive;
  // The prompts: message boxes, above any dialog they came from, then the innermost
  // modal dialog; a file answer goes to the file-open dialog.
  h.answer = [](const board::input::Answer& a) {
    switch (a.kind) {
      case board::input::Answer::Kind::File: return AnswerFileDialog(a.path.c_str());
      case board::input::Answer::Kind::FileCancel: return AnswerFileDialog(nullptr);
      case board::input::Answer::Kind::Button: return AnswerBox(a.button) || AnswerDialog(a.button);
    }
    return false;
  };
  h.promptIsUp = [] { return BoxIsUp() || TopModalDialog() != nullptr; };
  h.quit = [] { PostQuitMessage(0); };
  h.show = Show;
  board::input::SetHandlers(std::move(h));
}

}  // namespace user
