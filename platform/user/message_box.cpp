// Message boxes: printed to standard error when shown, answered by the script or the
// console, with a modal loop meanwhile that keeps timers and posted messages flowing.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "board/clock.h"
#include "board/trace.h"
#include "kernel/strings.h"
#include "window_manager.h"

namespace user {
namespace {

struct Box {
  std::string caption;
  std::string text;
  std::vector<int> buttons;
  int defaultButton = IDOK;
  int cancelAnswer = IDOK;  // what closing the box (`cancel`, Escape, the board) answers
  int answer = 0;
};

std::vector<Box*>& Boxes() {
  static std::vector<Box*>& boxes = *new std::vector<Box*>;
  return boxes;
}

bool ButtonsOf(UINT type, std::vector<int>* out) {
  switch (type & MB_TYPEMASK) {
    case MB_OK: *out = {IDOK}; return true;
    case MB_OKCANCEL: *out = {IDOK, IDCANCEL}; return true;
    case MB_ABORTRETRYIGNORE: *out = {IDABORT, IDRETRY, IDIGNORE}; return true;
    case MB_YESNOCANCEL: *out = {IDYES, IDNO, IDCANCEL}; return true;
    case MB_YESNO: *out = {IDYES, IDNO}; return true;
    case MB_RETRYCANCEL: *out = {IDRETRY, IDCANCEL}; return true;
    default: return false;
  }
}

// Closing a box without choosing: Cancel where there is one, else the answer that
// commits to nothing (OK of a plain box, No, Abort).
int CancelAnswer(const std::vector<int>& buttons) {
  for (int id : {IDCANCEL, IDNO, IDABORT})
    if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) return id;
  return buttons.front();
}

const char* ButtonName(int id) {
  static const char* const names[] = {"0", "IDOK", "IDCANCEL", "IDABORT", "IDRETRY", "IDIGNORE", "IDYES", "IDNO"};
  return id >= 0 && id <= IDNO ? names[id] : "?";
}

void Answer(Box* box, int id) {
  box->answer = id;
  board::trace::Log("win", "MessageBoxW(\"%s\") answered %s", box->caption.c_str(), ButtonName(id));
}

}  // namespace

void ResetBoxes() { Boxes().clear(); }

bool BoxIsUp() { return !Boxes().empty(); }

bool AnswerBox(int id) {
  if (Boxes().empty()) return false;
  Box* box = Boxes().back();
  if (std::find(box->buttons.begin(), box->buttons.end(), id) != box->buttons.end()) Answer(box, id);
  else if (id == IDCANCEL) Answer(box, box->cancelAnswer);
  else if (id == IDOK) Answer(box, box->defaultButton);
  else std::fprintf(stderr, "[MessageBox] %s: the box has no button %d\n", box->caption.c_str(), id);
  return true;
}

bool BoxKey(uint32_t vk, bool down) {
  if (Boxes().empty()) return false;
  // The box has the keyboard while it is up.
  Box* box = Boxes().back();
  if (down && vk == VK_RETURN) Answer(box, box->defaultButton);
  else if (down && vk == VK_ESCAPE) Answer(box, box->cancelAnswer);
  return true;
}

void PrintBoxes(std::FILE* out) {
  for (const Box* b : Boxes()) {
    std::fprintf(out, "message box \"%s\": \"%s\" [", b->caption.c_str(), b->text.c_str());
    for (size_t i = 0; i < b->buttons.size(); ++i) std::fprintf(out, "%s%s", i ? " " : "", ButtonName(b->buttons[i]));
    std::fprintf(out, "]\n");
  }
}

}  // namespace user

using namespace user;

int WINAPI MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType) {
  if (kernel::Enter("MessageBoxW")) return 0;
  Box box;
  if (!ButtonsOf(uType, &box.buttons) || (hWnd && !Find(hWnd))) {
    SetLastError(hWnd && !Find(hWnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  box.caption = lpCaption ? kernel::Utf16ToUtf8(kernel::Wide(lpCaption)) : "Error";
  box.text = kernel::Utf16ToUtf8(kernel::Wide(lpText));
  size_t def = (uType >> 8) & 0x3;
  box.defaultButton = box.buttons[std::min(def, box.buttons.size() - 1)];
  box.cancelAnswer = CancelAnswer(box.buttons);

  std::fflush(stdout);
  std::fprintf(stderr, "[MessageBox] %s: %s\n", box.caption.c_str(), box.text.c_str());
  std::fflush(stderr);
  board::trace::Log("win", "MessageBoxW(%p, \"%s\", \"%s\", 0x%X)", static_cast<void*>(hWnd), box.text.c_str(),
                    box.caption.c_str(), uType);

  // The owner takes no input while its box is up.
  bool disabledOwner = hWnd && IsWindowEnabled(hWnd);
  if (disabledOwner) EnableWindow(hWnd, FALSE);
  Boxes().push_back(&box);
  struct Close {
    Box* box;
    HWND owner;
    ~Close() {
      std::erase(Boxes(), box);
      if (owner && Find(owner)) EnableWindow(owner, TRUE);
    }
  } close{&box, disabledOwner ? hWnd : nullptr};

  for (;;) {
    MSG m{};
    bool got = false;
    board::WaitUntil(
        [&] {
          if (box.answer) return true;
          return got = Retrieve(&m, MessageFilter{}, true);
        },
        std::nullopt, board::WaitKind::Input);
    if (box.answer) break;
    if (!got) {
      // Nothing can ever answer it (a stall handler that returns): close it.
      box.answer = box.cancelAnswer;
      break;
    }
    if (m.message == WM_QUIT) {
      // The program is ending: the box closes and the quit goes on to the program's loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      Answer(&box, box.cancelAnswer);
      break;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return box.answer;
}
