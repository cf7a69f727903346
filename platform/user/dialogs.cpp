// The dialog manager: dialogs made from templates, their window procedure around the
// program's dialog procedure, the modal loop, EndDialog, dialog units.
//
// A dialog's size and its controls' places are in dialog units: a quarter of the
// average character width and an eighth of the character height of the dialog's font
// (the system's face at the template's point size stands for every face a template names).
#include <algorithm>
#include <cstring>
#include <optional>

#include "board/clock.h"
#include "board/screen.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/fonts.h"
#include "kernel/strings.h"
#include "user/controls.h"
#include "user/dialogs.h"
#include "user/frame.h"
#include "window_manager.h"

namespace user {
namespace {

constexpr char16_t kDialogClass[] = u"Dialog";
constexpr int kScreenDpi = 96;
// The longest a template held in the program's own memory is taken to be: its structure
// says where it ends, this only bounds a template that never does.
constexpr size_t kLongestTemplate = 64 * 1024;

// a * b / c rounded to the nearest, as the platform's MulDiv.
int MulDivRound(int a, int b, int c) {
  long long n = static_cast<long long>(a) * b;
  long long q = (n >= 0 ? n + c / 2 : n - c / 2) / c;
  return static_cast<int>(std::clamp<long long>(q, INT32_MIN, INT32_MAX));
}

// The base units of a font: the average width of the letters, rounded, and the height.
SIZE BaseUnitsOf(const gdi::FontSpec& spec) {
  std::string error;
  const gdi::fonts::Font* font = gdi::fonts::Resolve(spec, &error);
  if (!font) {
    board::trace::Log("win", "dialog font: %s", error.c_str());
    return SIZE{6, 14};
  }
  int total = 0;
  for (char32_t c = U'A'; c <= U'Z'; ++c) total += font->GlyphOf(c).advance + font->GlyphOf(c + 32).advance;
  return SIZE{(total / 26 + 1) / 2, std::max(font->metrics().height, 1)};
}

gdi::FontSpec TemplateFont(const res::DialogTemplate& t) {
  gdi::FontSpec spec;
  spec.height = -MulDivRound(t.pointSize, kScreenDpi, 72);
  spec.weight = t.weight ? t.weight : 400;
  spec.italic = t.italic != 0;
  size_t n = std::min<size_t>(t.typeface.size(), std::size(spec.face) - 1);
  std::copy_n(t.typeface.data(), n, spec.face);
  return spec;
}

HFONT MakeFont(const gdi::FontSpec& spec) {
  LOGFONTW lf{};
  lf.lfHeight = spec.height;
  lf.lfWeight = spec.weight;
  lf.lfItalic = spec.italic ? 1 : 0;
  std::copy(std::begin(spec.face), std::end(spec.face), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

RECT MapRect(SIZE base, int x, int y, int cx, int cy) {
  int left = MulDivRound(x, base.cx, 4), top = MulDivRound(y, base.cy, 8);
  return RECT{left, top, left + MulDivRound(cx, base.cx, 4), top + MulDivRound(cy, base.cy, 8)};
}

// The class a template's control names: the predefined atoms, or its own name; empty
// for another atom, which names a class by itself.
std::u16string ControlClass(const res::NameOrId& c) {
  if (c.isText) return c.text;
  switch (c.ordinal) {
    case 0x80: return u"BUTTON";
    case 0x81: return u"EDIT";
    case 0x82: return u"STATIC";
    case 0x83: return u"LISTBOX";
    case 0x84: return u"SCROLLBAR";
    case 0x85: return u"COMBOBOX";
    default: return {};
  }
}

// Where a dialog window goes: its client area at the template's place, relative to the
// owner's client area unless DS_ABSALIGN; DS_CENTER centres it on the owner (or the
// screen); a top-level dialog is kept on the screen.
RECT PlaceDialog(const res::DialogTemplate& t, DWORD style, DWORD exStyle, SIZE base, HWND parent) {
  RECT client = MapRect(base, t.x, t.y, t.cx, t.cy);
  FrameLayout f = LayOutFrame(style, exStyle, client.right - client.left, client.bottom - client.top);
  int caption = f.caption.bottom - f.caption.top;
  RECT r{client.left - f.border, client.top - f.border - caption, client.right + f.border, client.bottom + f.border};
  if (style & WS_CHILD) return r;
  int width = r.right - r.left, height = r.bottom - r.top;
  int sw = board::TheScreen().Width(), sh = board::TheScreen().Height();
  HWND owner = parent ? TopLevelOf(parent) : nullptr;
  if (t.style & DS_CENTER) {
    RECT area = owner ? WindowOnScreen(owner) : RECT{0, 0, sw, sh};
    r.left = area.left + (area.right - area.left - width) / 2;
    r.top = area.top + (area.bottom - area.top - height) / 2;
  } else if (owner && !(t.style & DS_ABSALIGN)) {
    RECT oc = ClientOnScreen(owner);
    r.left += oc.left;
    r.top += oc.top;
  }
  r.left = std::max(0, std::min<int>(r.left, sw - width));
  r.top = std::max(0, std::min<int>(r.top, sh - height));
  return RECT{r.left, r.top, r.left + width, r.top + height};
}

LONG MsgResult(HWND hwnd) {
  Window* w = Find(hwnd);
  LONG v = 0;
  if (w && w->extra.size() >= DWL_MSGRESULT + sizeof(LONG)) std::memcpy(&v, w->extra.data() + DWL_MSGRESULT, sizeof v);
  return v;
}

void SetMsgResult(HWND hwnd, LONG v) {
  Window* w = Find(hwnd);
  if (w && w->extra.size() >= DWL_MSGRESULT + sizeof(LONG)) std::memcpy(w->extra.data() + DWL_MSGRESULT, &v, sizeof v);
}

// Messages whose answer is the dialog procedure's own result rather than DWL_MSGRESULT.
bool AnswersDirectly(UINT msg) {
  return msg == WM_INITDIALOG || msg == WM_CTLCOLORSTATIC || (msg >= 0x0132 && msg <= 0x0138) ||
         msg == 0x0039 /* WM_COMPAREITEM */ || msg == 0x002E /* WM_VKEYTOITEM */ || msg == 0x002F /* WM_CHARTOITEM */ ||
         msg == 0x0037 /* WM_QUERYDRAGICON */;
}

// Gives the focus to the control the dialog last had focused, else its first tab stop;
// none at the first activation of a dialog whose WM_INITDIALOG gave none.
void RestoreFocus(HWND hwnd) {
  Dialog* d = FindDialog(hwnd);
  if (!d) return;
  if (d->noFocus) {
    d->noFocus = false;
    if (HWND f = Windows().focus; f && (f == hwnd || IsDescendant(hwnd, f))) MoveFocus(nullptr);
    return;
  }
  HWND target = d->focus;
  if (!target || !IsDescendant(hwnd, target) || !(Find(target)->style & WS_VISIBLE) ||
      (Find(target)->style & WS_DISABLED))
    target = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  if (target) FocusControl(target);
  else MoveFocus(hwnd);
}

// Makes the dialog's window, its controls, and runs WM_INITDIALOG.
HWND CreateFromTemplate(HINSTANCE instance, const res::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param,
                        bool modal) {
  Dialog d;
  d.proc = proc;
  d.modal = modal;
  if (t.hasFont) {
    gdi::FontSpec spec = TemplateFont(t);
    d.base = BaseUnitsOf(spec);
    d.font = MakeFont(spec);
  } else {
    LONG units = GetDialogBaseUnits();
    d.base = SIZE{LOWORD(units), HIWORD(units)};
  }
  SIZE base = d.base;
  HFONT font = d.font;
  DWORD style = t.style & ~static_cast<DWORD>(WS_VISIBLE);
  DWORD exStyle = t.exStyle | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  RECT r = PlaceDialog(t, style, exStyle, base, parent);
  std::u16string cls = t.windowClass.isText ? t.windowClass.text : std::u16string(kDialogClass);
  LPCWSTR clsName = (!t.windowClass.isText && t.windowClass.ordinal)
                        ? MAKEINTATOM(t.windowClass.ordinal)
                        : reinterpret_cast<LPCWSTR>(cls.c_str());

  auto& s = Dialogs();
  s.creating.push_back(d);
  size_t slot = s.creating.size() - 1;
  HWND hwnd = CreateWindowExW(exStyle, clsName, reinterpret_cast<LPCWSTR>(t.title.c_str()), style, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, parent, nullptr, instance, nullptr);
  // A dialog whose procedure never saw WM_CREATE through the dialog manager is taken on now.
  if (hwnd && !FindDialog(hwnd) && s.creating.size() > slot) s.dialogs[hwnd] = s.creating[slot];
  s.creating.resize(slot);
  if (!hwnd) {
    board::trace::Log("win", "dialog \"%s\": its window cannot be made", kernel::Utf16ToUtf8(t.title).c_str());
    if (font) DeleteObject(font);
    return nullptr;
  }
  board::trace::Log("win", "dialog %p \"%s\" base units %dx%d", static_cast<void*>(hwnd),
                    kernel::Utf16ToUtf8(t.title).c_str(), static_cast<int>(base.cx), static_cast<int>(base.cy));
  if (font) CallProc(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE, "send");

  for (const auto& item : t.items) {
    if (!Find(hwnd)) return nullptr;
    std::u16string itemClass = ControlClass(item.windowClass);
    std::u16string text = item.text.isText ? item.text.text : std::u16string{u'\xFFFF', char16_t(item.text.ordinal)};
    std::vector<uint8_t> data;
    if (!item.creationData.empty()) {
      auto n = static_cast<WORD>(item.creationData.size());
      data.resize(sizeof n + item.creationData.size());
      std::memcpy(data.data(), &n, sizeof n);
      std::memcpy(data.data() + sizeof n, item.creationData.data(), item.creationData.size());
    }
    RECT ir = MapRect(base, item.x, item.y, item.cx, item.cy);
    LPCWSTR classArg = itemClass.empty() ? MAKEINTATOM(item.windowClass.ordinal)
                                         : reinterpret_cast<LPCWSTR>(itemClass.c_str());
    HWND control = CreateWindowExW(item.exStyle, classArg,
                                   reinterpret_cast<LPCWSTR>(text.c_str()), item.style | WS_CHILD, ir.left, ir.top,
                                   ir.right - ir.left, ir.bottom - ir.top, hwnd,
                                   reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance,
                                   data.empty() ? nullptr : data.data());
    if (!control) {
      board::trace::Log("win", "dialog %p: control %lu of class %s cannot be made", static_cast<void*>(hwnd),
                        static_cast<unsigned long>(item.id), Narrow(classArg).c_str());
      if (t.style & DS_NOFAILCREATE) continue;
      Destroy(hwnd);
      return nullptr;
    }
    if (font) CallProc(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE, "send");
  }
  if (!Find(hwnd)) return nullptr;

  HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  LRESULT focusFirst = CallProc(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param, "send");
  Dialog* made = FindDialog(hwnd);
  if (!made) return Find(hwnd) ? hwnd : nullptr;
  if (focusFirst) {
    made->focus = first;
    // A modal dialog takes the focus now, before it shows: what WM_INITDIALOG posted
    // already finds it on the first tab stop.
    if (first && modal && Windows().active != hwnd) Activate(hwnd);
    if (first && Windows().active == hwnd && Find(first)) FocusControl(first);
  } else if (HWND f = Windows().focus; f && IsDescendant(hwnd, f)) {
    made->focus = f;  // the procedure chose the focus itself
  } else {
    made->noFocus = true;
  }
  if ((t.style & WS_VISIBLE) && !modal && !made->ended) ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Bytes of a template the program passes by pointer: the rest of the resource it lies
// in, or the program's own memory.
res::Bytes TemplateBytes(const void* p) {
  res::Bytes b = res::RestOfResource(p);
  if (!b.empty()) return b;
  return res::Bytes(static_cast<const uint8_t*>(p), kLongestTemplate);
}

bool ParseOrFail(const void* p, res::DialogTemplate* t) {
  if (!p) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (DWORD error = res::ParseDialogTemplate(TemplateBytes(p), t)) {
    board::trace::Log("win", "dialog template %p is malformed", p);
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace

DialogState& Dialogs() {
  static DialogState& s = *new DialogState;
  return s;
}

Dialog* FindDialog(HWND hwnd) {
  auto& m = Dialogs().dialogs;
  auto it = m.find(hwnd);
  return it == m.end() ? nullptr : &it->second;
}

bool IsDialogWindow(HWND hwnd) { return FindDialog(hwnd) != nullptr && Find(hwnd) != nullptr; }

HWND TopModalDialog() {
  auto& modal = Dialogs().modal;
  for (auto it = modal.rbegin(); it != modal.rend(); ++it)
    if (Dialog* d = FindDialog(*it); d && !d->ended && Find(*it)) return *it;
  return nullptr;
}

LRESULT DialogProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = Dialogs();
  Dialog* d = FindDialog(hwnd);
  if (!d && msg == WM_CREATE && !s.creating.empty()) {
    s.dialogs[hwnd] = s.creating.back();
    s.creating.pop_back();
    d = FindDialog(hwnd);
  }
  if (d && d->proc) {
    DLGPROC proc = d->proc;  // the map may change while it runs
    SetMsgResult(hwnd, 0);
    BOOL handled = proc(hwnd, msg, wParam, lParam);
    if (handled) {
      if (AnswersDirectly(msg)) return handled;
      return MsgResult(hwnd);
    }
    if (!(d = FindDialog(hwnd)) || !Find(hwnd)) return 0;
  }
  switch (msg) {
    case WM_CLOSE:
      // Closing a dialog is its Cancel.
      CallProc(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), reinterpret_cast<LPARAM>(FindDialogItem(hwnd, IDCANCEL)),
               "send");
      return 0;
    case WM_ACTIVATE:
      if (!d) break;
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (HWND f = Windows().focus; f && f != hwnd && IsDescendant(hwnd, f)) d->focus = f;
      } else if (IsShown(hwnd)) {
        // A dialog activated before it shows (SetFocus during WM_INITDIALOG) keeps the
        // focus its procedure gives.
        RestoreFocus(hwnd);
      }
      return 0;
    case WM_SETFOCUS:
      if (d) {
        // The focus given to the dialog itself goes on to one of its controls: the one
        // losing it now, when it is the dialog's, else the one that last had it.
        if (HWND from = reinterpret_cast<HWND>(wParam); from && from != hwnd && IsDescendant(hwnd, from))
          d->focus = from;
        d->noFocus = false;
        RestoreFocus(hwnd);
      }
      return 0;
    case WM_KILLFOCUS:
      return 0;
    case WM_GETFONT:
      return d ? reinterpret_cast<LRESULT>(d->font) : 0;
    case DM_GETDEFID: {
      int id = d ? DefaultCommand(hwnd) : IDOK;
      return MAKELONG(id, DC_HASDEFID);
    }
    case DM_SETDEFID:
      if (d) d->defId = static_cast<UINT>(wParam);
      return TRUE;
    case WM_NEXTDLGCTL: {
      HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                   : GetNextDlgTabItem(hwnd, Windows().focus, wParam ? TRUE : FALSE);
      if (target && IsDescendant(hwnd, target)) FocusControl(target);
      return 0;
    }
    case WM_DESTROY:
      if (d) {
        if (d->font) DeleteObject(d->font);
        d->font = nullptr;
      }
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void RegisterDialogClass() {
  Dialogs() = DialogState{};
  ResetFileDialogs();
  SystemClass c;
  c.name = kDialogClass;
  c.proc = DialogProcedure;
  c.wndExtra = DLGWINDOWEXTRA;
  c.background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(COLOR_STATIC + 1));
  RegisterSystemClass(c);
}

HWND MakeDialog(HINSTANCE instance, const res::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
  return CreateFromTemplate(instance, t, parent, proc, param, false);
}

INT_PTR RunModalDialog(HINSTANCE instance, const res::DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param) {
  HWND hwnd = CreateFromTemplate(instance, t, parent, proc, param, true);
  // A dialog that destroys itself while it starts has failed.
  if (!hwnd || !Find(hwnd)) {
    if (hwnd) Dialogs().dialogs.erase(hwnd);
    return -1;
  }
  auto& s = Dialogs();
  s.modal.push_back(hwnd);
  Dialog* d = FindDialog(hwnd);
  // The owner takes no input while its dialog is up.
  HWND owner = Find(hwnd) ? Find(hwnd)->owner : nullptr;
  if (d && owner && IsWindowEnabled(owner) && !d->ended) {
    d->disabledOwner = owner;
    EnableWindow(owner, FALSE);
  }

  INT_PTR result = IDCANCEL;  // a dialog that goes without EndDialog counts as cancelled
  bool shown = false;
  for (;;) {
    d = FindDialog(hwnd);
    if (!d || !Find(hwnd)) break;
    if (d->ended) {
      result = d->result;
      break;
    }
    MSG m{};
    // The dialog shows once what WM_INITDIALOG left in the queue has been taken.
    if (!shown && !Retrieve(&m, MessageFilter{}, false)) {
      shown = true;
      ShowWindow(hwnd, SW_SHOW);
      continue;
    }
    bool got = false;
    board::WaitUntil(
        [&] {
          Dialog* now = FindDialog(hwnd);
          if (!now || now->ended || !Find(hwnd)) return true;
          return got = Retrieve(&m, MessageFilter{}, true);
        },
        std::nullopt, board::WaitKind::Input);
    if (!got) {
      if ((d = FindDialog(hwnd)) && !d->ended && Find(hwnd)) break;  // nothing will ever come: give up
      continue;
    }
    if (m.message == WM_QUIT) {
      // The program is ending: the dialog goes and the quit reaches the program's loop.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (!IsDialogMessageW(hwnd, &m)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
  }
  if ((d = FindDialog(hwnd))) {
    if (HWND o = d->disabledOwner; o && Find(o)) EnableWindow(o, TRUE);
    d->disabledOwner = nullptr;
    d->ended = true;
  }
  if (Find(hwnd)) {
    ShowWindow(hwnd, SW_HIDE);
    Destroy(hwnd);
  }
  std::erase(s.modal, hwnd);
  s.dialogs.erase(hwnd);
  board::trace::Log("win", "dialog %p ends with %ld", static_cast<void*>(hwnd), static_cast<long>(result));
  return result;
}

}  // namespace user

using namespace user;

INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE hDialogTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (user::Enter("DialogBoxIndirectParamW")) return -1;
  if (hWndParent && !FindOrFail(hWndParent)) return 0;
  res::DialogTemplate t;
  if (!ParseOrFail(hDialogTemplate, &t)) return -1;
  return RunModalDialog(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE hInstance, LPCWSTR lpTemplateName, HWND hWndParent, DLGPROC lpDialogFunc,
                               LPARAM dwInitParam) {
  if (user::Enter("DialogBoxParamW")) return -1;
  if (hWndParent && !FindOrFail(hWndParent)) return 0;
  DWORD error = 0;
  const res::Entry* e = res::Find(hInstance, lpTemplateName, RT_DIALOG, &error);
  res::DialogTemplate t;
  if (e) error = res::ParseDialogTemplate(e->data, &t);
  if (!e || error) {
    board::trace::Log("win", "DialogBoxParamW(%s) fails (error %u)", Narrow(lpTemplateName).c_str(), error);
    SetLastError(error);
    return -1;
  }
  return RunModalDialog(hInstance, t, hWndParent, lpDialogFunc, dwInitParam);
}

HWND WINAPI CreateDialogIndirectParamW(HINSTANCE hInstance, LPCDLGTEMPLATE lpTemplate, HWND hWndParent,
                                       DLGPROC lpDialogFunc, LPARAM dwInitParam) {
  if (user::Enter("CreateDialogIndirectParamW")) return nullptr;
  if (hWndParent && !FindOrFail(hWndParent)) return nullptr;
  res::DialogTemplate t;
  if (!ParseOrFail(lpTemplate, &t)) return nullptr;
  return CreateFromTemplate(hInstance, t, hWndParent, lpDialogFunc, dwInitParam, false);
}

BOOL WINAPI EndDialog(HWND hDlg, INT_PTR nResult) {
  if (user::Enter("EndDialog")) return FALSE;
  Dialog* d = FindDialog(hDlg);
  if (!d || !Find(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  board::trace::Log("win", "EndDialog(%p, %ld)", static_cast<void*>(hDlg), static_cast<long>(nResult));
  d->ended = true;
  d->result = nResult;
  if (!d->modal) return TRUE;
  // The owner comes back before the dialog goes, so it is the one activated.
  HWND owner = d->disabledOwner;
  d->disabledOwner = nullptr;
  if (owner && Find(owner)) EnableWindow(owner, TRUE);
  if (IsShown(hDlg)) ShowWindow(hDlg, SW_HIDE);
  return TRUE;
}

LRESULT WINAPI DefDlgProcW(HWND hDlg, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (user::Enter("DefDlgProcW")) return 0;
  if (!FindOrFail(hDlg)) return 0;
  return DialogProcedure(hDlg, Msg, wParam, lParam);
}

LONG WINAPI GetDialogBaseUnits(void) {
  user::Enter("GetDialogBaseUnits");
  static SIZE system = BaseUnitsOf(gdi::FontSpec{});
  return MAKELONG(system.cx, system.cy);
}

BOOL WINAPI MapDialogRect(HWND hDlg, LPRECT lpRect) {
  if (user::Enter("MapDialogRect")) return FALSE;
  Dialog* d = FindDialog(hDlg);
  if (!d || !Find(hDlg)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (!lpRect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  RECT r = *lpRect;
  lpRect->left = MulDivRound(r.left, d->base.cx, 4);
  lpRect->right = MulDivRound(r.right, d->base.cx, 4);
  lpRect->top = MulDivRound(r.top, d->base.cy, 8);
  lpRect->bottom = MulDivRound(r.bottom, d->base.cy, 8);
  return TRUE;
}
