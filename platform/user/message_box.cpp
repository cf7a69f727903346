// Message boxes: a modal window with the caption, an icon, the text and the buttons,
// centred on its owner (or the screen), the owner disabled while it is up. A click on a
// button, Enter (the default button), Escape (the box's cancel answer) or the script's
// `ok`, `cancel` and `button ID` answer it. Each box is also printed to standard error
// when shown. A modal loop keeps timers and posted messages flowing meanwhile.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "board/clock.h"
#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/strings.h"
#include "user/dialogs.h"
#include "window_manager.h"

namespace user {
namespace {

// The box's layout in pixels.
constexpr int kMargin = 10;
constexpr int kIconSide = 32;
constexpr int kGap = 6;           // between buttons, and between the icon and the text
constexpr int kButtonWidth = 60;  // at least
constexpr int kButtonHeight = 22;
constexpr int kTextId = 0xFFFF;   // the text's static, as the system's boxes number it
constexpr UINT kIconMask = 0xF0;  // the MB_ICON bits

struct Box {
  std::string caption;
  std::string text;
  std::u16string wideCaption, wideText;
  UINT icon = 0;  // MB_ICONHAND, MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK, or 0
  std::vector<int> buttons;
  int defaultButton = IDOK;
  int cancelAnswer = IDOK;  // what closing the box (`cancel`, Escape, the board) answers
  int answer = 0;
  HWND hwnd = nullptr;      // its window; null when none could be made (it is answered all the same)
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

const char16_t* ButtonText(int id) {
  static const char16_t* const texts[] = {u"", u"OK", u"Cancel", u"&Abort", u"&Retry", u"&Ignore", u"&Yes", u"&No"};
  return id >= 0 && id <= IDNO ? texts[id] : u"";
}

// The trace tells of the answer once the box has gone.
void Answer(Box* box, int id) { box->answer = id; }

Box* BoxOf(HWND hwnd) {
  for (Box* b : Boxes())
    if (b->hwnd == hwnd) return b;
  return nullptr;
}

// The icon, drawn as the system's are: a red disc with a cross, a yellow triangle with
// "!", a blue disc with "?" or "i".
void PaintIcon(HDC dc, int left, int top, UINT icon) {
  COLORREF fill = RGB(0, 0, 192), mark = RGB(255, 255, 255);
  const char16_t* glyph = u"i";
  bool triangle = false;
  switch (icon) {
    case MB_ICONHAND: fill = RGB(208, 0, 0), glyph = u"\u00D7"; break;
    case MB_ICONQUESTION: glyph = u"?"; break;
    case MB_ICONEXCLAMATION: fill = RGB(255, 224, 0), mark = RGB(0, 0, 0), glyph = u"!", triangle = true; break;
    default: break;
  }
  HBRUSH brush = CreateSolidBrush(fill);
  const int r = kIconSide / 2;
  for (int y = 0; y < kIconSide; ++y) {
    int half;
    if (triangle) {
      half = (y * r) / kIconSide + 1;
    } else {
      int dy = 2 * y + 1 - kIconSide;  // doubled, from the centre
      int d2 = kIconSide * kIconSide - dy * dy;
      half = 0;
      while ((2 * half + 2) * (2 * half + 2) <= d2) ++half;
    }
    RECT row{left + r - half, top + y, left + r + half, top + y + 1};
    FillRect(dc, &row, brush);
  }
  DeleteObject(brush);
  LOGFONTW lf{};
  lf.lfHeight = -22;
  lf.lfWeight = FW_BOLD;
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, mark);
  RECT cell{left, top + (triangle ? 4 : 0), left + kIconSide, top + kIconSide};
  DrawTextW(dc, reinterpret_cast<LPCWSTR>(glyph), -1, &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  if (old) SelectObject(dc, old);
  if (font) DeleteObject(font);
}

// Places the text, the buttons and the window, centred on the owner or the screen.
void LayOut(HWND hwnd, Box& box) {
  const int screenW = board::TheScreen().Width(), screenH = board::TheScreen().Height();
  const int iconRoom = box.icon ? kIconSide + kGap : 0;
  RECT text{0, 0, std::max(80, screenW * 3 / 4 - 2 * kMargin - iconRoom), 0};
  HDC dc = GetDC(hwnd);
  if (dc) {
    DrawTextW(dc, reinterpret_cast<LPCWSTR>(box.wideText.c_str()), -1, &text,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ReleaseDC(hwnd, dc);
  }
  const int textW = text.right - text.left, textH = std::max<int>(text.bottom - text.top, 1);
  const int n = static_cast<int>(box.buttons.size());
  const int buttonsW = n * kButtonWidth + (n - 1) * kGap;
  const int bodyH = std::max(textH, box.icon ? kIconSide : 0);
  const int clientW = std::max(iconRoom + textW, buttonsW) + 2 * kMargin;
  const int clientH = kMargin + bodyH + kMargin + kButtonHeight + kMargin;

  const int textTop = kMargin + (bodyH - textH) / 2;
  if (HWND t = FindDialogItem(hwnd, kTextId)) MoveWindow(t, kMargin + iconRoom, textTop, textW, textH, FALSE);
  int x = (clientW - buttonsW) / 2;
  for (int id : box.buttons) {
    if (HWND b = FindDialogItem(hwnd, id))
      MoveWindow(b, x, kMargin + bodyH + kMargin, kButtonWidth, kButtonHeight, FALSE);
    x += kButtonWidth + kGap;
  }

  RECT win{}, client{};
  GetWindowRect(hwnd, &win);
  GetClientRect(hwnd, &client);
  const int width = clientW + (win.right - win.left) - client.right;
  const int height = clientH + (win.bottom - win.top) - client.bottom;
  Window* w = Find(hwnd);
  RECT area{0, 0, screenW, screenH};
  if (w && w->owner && Find(w->owner)) area = WindowOnScreen(w->owner);
  int left = area.left + (area.right - area.left - width) / 2;
  int top = area.top + (area.bottom - area.top - height) / 2;
  left = std::max(0, std::min(left, screenW - width));
  top = std::max(0, std::min(top, screenH - height));
  MoveWindow(hwnd, left, top, width, height, FALSE);
}

BOOL CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: {
      Box* box = reinterpret_cast<Box*>(lParam);
      box->hwnd = hwnd;
      LayOut(hwnd, *box);
      // The default button has the focus.
      if (HWND def = FindDialogItem(hwnd, box->defaultButton)) SetFocus(def);
      return FALSE;
    }
    case WM_PAINT: {
      Box* box = BoxOf(hwnd);
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc && box && box->icon) {
        RECT t{};
        if (HWND text = FindDialogItem(hwnd, kTextId)) {
          GetWindowRect(text, &t);
        }
        int bodyH = std::max<int>(kIconSide, t.bottom - t.top);
        PaintIcon(dc, kMargin, kMargin + (bodyH - kIconSide) / 2, box->icon);
      }
      EndPaint(hwnd, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      Box* box = BoxOf(hwnd);
      if (!box || box->answer) return TRUE;
      int id = LOWORD(wParam);
      if (std::find(box->buttons.begin(), box->buttons.end(), id) != box->buttons.end()) Answer(box, id);
      else if (id == IDCANCEL) Answer(box, box->cancelAnswer);  // the caption's close box
      return TRUE;
    }
    default: return FALSE;
  }
}

res::DialogItem Item(WORD atom, const char16_t* text, int id, DWORD style) {
  res::DialogItem i;
  i.windowClass.ordinal = atom;
  i.text.isText = true;
  i.text.text = text;
  i.id = static_cast<DWORD>(id);
  i.style = style | WS_CHILD | WS_VISIBLE;
  return i;
}

// The box's window, hidden; null when it cannot be made.
HWND MakeBoxWindow(Box* box, HWND owner, UINT type) {
  res::DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_NOFAILCREATE;
  t.exStyle = (type & MB_TOPMOST) ? WS_EX_TOPMOST : 0;
  t.title = box->wideCaption;
  t.items.push_back(Item(0x82, box->wideText.c_str(), kTextId, SS_LEFT | SS_NOPREFIX));
  for (int id : box->buttons)
    t.items.push_back(
        Item(0x80, ButtonText(id), id, (id == box->defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP));
  return MakeDialog(nullptr, t, owner, BoxProc, reinterpret_cast<LPARAM>(box));
}

// Shows the box and runs its modal loop until it is answered; its window is gone after.
void RunBox(Box* boxp, HWND owner, UINT uType) {
  Box& box = *boxp;
  // The owner takes no input while its box is up.
  bool disabledOwner = owner && IsWindowEnabled(owner);
  if (disabledOwner) EnableWindow(owner, FALSE);
  Boxes().push_back(&box);
  struct Close {
    Box* box;
    HWND owner;
    ~Close() {
      std::erase(Boxes(), box);
      // The owner comes back before the box goes, so it is the one activated.
      if (owner && Find(owner)) EnableWindow(owner, TRUE);
      if (box->hwnd && Find(box->hwnd)) {
        ShowWindow(box->hwnd, SW_HIDE);
        Destroy(box->hwnd);
      }
    }
  } close{&box, disabledOwner ? owner : nullptr};
  MakeBoxWindow(&box, owner, uType);
  if (box.hwnd && Find(box.hwnd)) ShowWindow(box.hwnd, SW_SHOW);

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
    if (box.answer) break;
  }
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
  if (user::Enter("MessageBoxW")) return 0;
  Box box;
  if (!ButtonsOf(uType, &box.buttons) || (hWnd && !Find(hWnd))) {
    SetLastError(hWnd && !Find(hWnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return 0;
  }
  box.wideCaption = lpCaption ? std::u16string(kernel::Wide(lpCaption)) : u"Error";
  box.wideText = lpText ? std::u16string(kernel::Wide(lpText)) : u"";
  box.caption = kernel::Utf16ToUtf8(box.wideCaption);
  box.text = kernel::Utf16ToUtf8(box.wideText);
  box.icon = uType & kIconMask;
  size_t def = (uType >> 8) & 0x3;
  box.defaultButton = box.buttons[std::min(def, box.buttons.size() - 1)];
  box.cancelAnswer = CancelAnswer(box.buttons);

  std::fflush(stdout);
  std::fprintf(stderr, "[MessageBox] %s: %s\n", box.caption.c_str(), box.text.c_str());
  std::fflush(stderr);
  board::trace::Log("win", "MessageBoxW(%p, \"%s\", \"%s\", 0x%X)", static_cast<void*>(hWnd), box.text.c_str(),
                    box.caption.c_str(), uType);

  RunBox(&box, hWnd ? TopLevelOf(hWnd) : nullptr, uType);
  board::trace::Log("win", "MessageBoxW(\"%s\") answered %s", box.caption.c_str(), ButtonName(box.answer));
  return box.answer;
}
