// EDIT: a single line of text that the user types into, with a caret and a selection.
//
// The text is the window's own text, so WM_GETTEXT and GetWindowTextW read what was
// typed. Every change made by the user or by WM_SETTEXT tells the parent EN_UPDATE
// before it is shown and EN_CHANGE after.
#include <algorithm>
#include <map>

#include "kernel/strings.h"
#include "user/controls.h"
#include "controls/common.h"
#include "window_manager.h"

namespace user {
namespace {

using namespace controls;

// Pixels kept clear on each side of the text, which is why Room subtracts it twice.
constexpr int kMargin = 2;
constexpr size_t kDefaultLimit = 0x7FFF;   // characters a user may type until EM_LIMITTEXT
constexpr size_t kLargestLimit = 0x7FFFFFFE;  // EM_LIMITTEXT with 0
constexpr size_t kLargestMultiLineLimit = 0xFFFFFFFF;  // the same on a multi-line edit

// Per-window state, kept in Edits() under the window's handle; the text itself stays in the
// Window. anchor and caret are character indexes into that text, and the selection lies between
// them in either order.
struct Edit {
  size_t anchor = 0;  // where the selection started; the caret is its other end
  size_t caret = 0;
  int scroll = 0;     // pixels of text scrolled out at the left
  size_t limit = kDefaultLimit;
  HFONT font = nullptr;
  // True from a button press until the button is released or capture is lost; while true, mouse
  // moves extend the selection.
  bool tracking = false;
};

std::map<HWND, Edit>& Edits() {
  // The map is allocated on the heap and never freed, so no destructor runs for it at exit.
  static auto& s = *new std::map<HWND, Edit>;
  return s;
}

// The pointer stays valid until this handle's entry is erased, because std::map does not move its
// elements.
Edit* Get(HWND hwnd) {
  auto it = Edits().find(hwnd);
  return it == Edits().end() ? nullptr : &it->second;
}

DWORD StyleOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}

std::u16string TextOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->text : std::u16string();
}

void SetText(HWND hwnd, std::u16string text) {
  if (Window* w = Find(hwnd)) w->text = std::move(text);
}

size_t SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
size_t SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// Widths of the text's pieces in the edit's font.
class Measure {
 public:
  // Unlike ControlDC, this takes a DC even while the window is hidden, so widths are known before
  // it is shown. Without a DC every width is 0.
  Measure(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(GetDC(hwnd)) {
    if (dc_ && font) old_ = SelectObject(dc_, font);
  }
  ~Measure() {
    if (!dc_) return;
    if (old_) SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  int Width(std::u16string_view text) const { return dc_ ? TextWidth(dc_, text) : 0; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_ = nullptr;
};

int Room(HWND hwnd) {
  RECT c = ClientRect(hwnd);
  // For example, a client width of 100 leaves 96; the result is never negative.
  return std::max(0, static_cast<int>(c.right) - 2 * kMargin);
}

// Where the text's first character is drawn, in client coordinates.
int TextLeft(HWND hwnd, const Edit& e, int textWidth) {
  int room = Room(hwnd);
  // The alignment applies only while the text fits and is not scrolled. With room 96 and text 40
  // wide, ES_RIGHT starts the text at 2 + 56 = 58 and ES_CENTER at 2 + 28 = 30. If both bits are
  // set, neither comparison matches and the text starts at the left.
  DWORD align = StyleOf(hwnd) & (ES_CENTER | ES_RIGHT);
  if (textWidth <= room && e.scroll == 0) {
    if (align == ES_RIGHT) return kMargin + room - textWidth;
    if (align == ES_CENTER) return kMargin + (room - textWidth) / 2;
  }
  return kMargin - e.scroll;
}

// Scrolls so that the caret is in view (ES_AUTOHSCROLL) and no room is wasted at the right.
void KeepCaretInView(HWND hwnd, Edit& e) {
  if (!(StyleOf(hwnd) & ES_AUTOHSCROLL)) {
    e.scroll = 0;
    return;
  }
  std::u16string text = TextOf(hwnd);
  Measure m(hwnd, e.font);
  int room = Room(hwnd);
  int caretX = m.Width(std::u16string_view(text).substr(0, e.caret));
  int total = m.Width(text);
  // For example, with room 96, the caret at x = 150 and scroll 0, scroll becomes 54. If the caret
  // later moves to x = 30, scroll becomes 30. The final clamp keeps scroll between 0 and total −
  // room, so text shorter than the room never scrolls.
  if (caretX - e.scroll > room) e.scroll = caretX - room;
  if (caretX < e.scroll) e.scroll = caretX;
  e.scroll = std::max(0, std::min(e.scroll, total - room));
}

void Repaint(HWND hwnd) { Invalidate(hwnd, nullptr, false); }

// The parent hears of a change to the text, before and after it is shown.
void Changed(HWND hwnd) {
  // Scrolling is settled before the parent hears EN_UPDATE. Repaint only invalidates, so the
  // drawing itself happens later.
  if (Edit* e = Get(hwnd)) KeepCaretInView(hwnd, *e);
  Notify(hwnd, EN_UPDATE);
  Repaint(hwnd);
  Notify(hwnd, EN_CHANGE);
}

// Puts `insert` in place of the selection, as typing does; false when it does not fit
// (the limit, or the width of a control that does not scroll).
bool ReplaceSelection(HWND hwnd, std::u16string_view insert) {
  // Deleting (an empty insert) is never refused. The limit is checked against the whole new text;
  // for example, with limit 5, replacing "bc" in "abcde" by "x" gives "axde", which fits. A
  // refusal sends EN_MAXTEXT and leaves the text and selection as they were. On success the
  // selection collapses to just after the insert.
  Edit* e = Get(hwnd);
  if (!e) return false;
  std::u16string text = TextOf(hwnd);
  size_t from = SelStart(*e), to = SelEnd(*e);
  std::u16string next = text.substr(0, from) + std::u16string(insert) + text.substr(to);
  if (!insert.empty()) {
    bool fits = next.size() <= e->limit;
    if (fits && !(StyleOf(hwnd) & ES_AUTOHSCROLL)) fits = Measure(hwnd, e->font).Width(next) <= Room(hwnd);
    if (!fits) {
      Notify(hwnd, EN_MAXTEXT);
      return false;
    }
  }
  SetText(hwnd, std::move(next));
  e->anchor = e->caret = from + insert.size();
  Changed(hwnd);
  return true;
}

void Type(HWND hwnd, WCHAR c) {
  if (StyleOf(hwnd) & ES_READONLY) return;
  Edit* e = Get(hwnd);
  if (!e) return;
  if (c == VK_BACK) {
    // With no selection, Backspace first selects the character before the caret and then deletes
    // it as a replacement. At position 0 it does nothing.
    if (SelStart(*e) == SelEnd(*e)) {
      if (e->caret == 0) return;
      e->anchor = e->caret - 1;
    }
    ReplaceSelection(hwnd, u"");
    return;
  }
  if (c < 0x20) return;  // other control characters are the dialog's (Enter, Tab, Escape)
  // ES_NUMBER accepts only the digits 0 to 9.
  if ((StyleOf(hwnd) & ES_NUMBER) && (c < u'0' || c > u'9')) return;
  char16_t one = static_cast<char16_t>(c);
  ReplaceSelection(hwnd, std::u16string_view(&one, 1));
}

void MoveCaret(HWND hwnd, size_t to, bool extend) {
  Edit* e = Get(hwnd);
  if (!e) return;
  // The target is clamped to the text length. When extending, the anchor stays put, so the
  // selection grows or shrinks from it.
  e->caret = std::min(to, TextOf(hwnd).size());
  if (!extend) e->anchor = e->caret;
  KeepCaretInView(hwnd, *e);
  Repaint(hwnd);
}

void Key(HWND hwnd, WPARAM vk) {
  Edit* e = Get(hwnd);
  if (!e) return;
  // The high bit of GetKeyState means the key is down, which makes the value negative.
  bool shift = GetKeyState(VK_SHIFT) < 0;
  size_t length = TextOf(hwnd).size();
  bool selection = SelStart(*e) != SelEnd(*e);
  switch (vk) {
    case VK_LEFT:
      // Without Shift, Left and Right first collapse a selection to its near end instead of
      // moving. Otherwise the caret moves one character, stopping at 0 here and at the text's
      // length in MoveCaret.
      if (!shift && selection) MoveCaret(hwnd, SelStart(*e), false);
      else MoveCaret(hwnd, e->caret ? e->caret - 1 : 0, shift);
      break;
    case VK_RIGHT:
      if (!shift && selection) MoveCaret(hwnd, SelEnd(*e), false);
      else MoveCaret(hwnd, e->caret + 1, shift);
      break;
    case VK_HOME: MoveCaret(hwnd, 0, shift); break;
    case VK_END: MoveCaret(hwnd, length, shift); break;
    case VK_DELETE:
      if (StyleOf(hwnd) & ES_READONLY) break;
      if (!selection) {
        // With no selection, Delete selects the character after the caret; at the end of the text
        // it does nothing.
        if (e->caret >= length) break;
        e->anchor = e->caret + 1;
      }
      ReplaceSelection(hwnd, u"");
      break;
    default: break;
  }
}

// The character boundary nearest to a point.
size_t CharAt(HWND hwnd, const Edit& e, int x) {
  std::u16string text = TextOf(hwnd);
  Measure m(hwnd, e.font);
  // Each prefix width is compared with the click's offset from the text's start. For example,
  // prefix widths 0, 7 and 14 with an offset of 10 give distances 10, 3 and 4, so boundary 1 is
  // chosen. On a tie, the earlier boundary is kept.
  int offset = x - TextLeft(hwnd, e, m.Width(text));
  size_t best = 0;
  int bestDistance = std::abs(offset);
  for (size_t i = 1; i <= text.size(); ++i) {
    int d = std::abs(m.Width(std::u16string_view(text).substr(0, i)) - offset);
    if (d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

void Paint(HWND hwnd, HDC dc, const Edit& e) {
  RECT c = ClientRect(hwnd);
  DWORD style = StyleOf(hwnd);
  bool enabled = Enabled(hwnd);
  // A read-only or disabled edit gets the button-face background instead of the window colour.
  FillSys(dc, c, enabled && !(style & ES_READONLY) ? COLOR_WINDOW : COLOR_BTNFACE);
  std::u16string text = TextOf(hwnd);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  int line = static_cast<int>(tm.tmHeight);
  // The line is centred vertically; for example, a client height 24 with a 16-pixel line gives top
  // = 4.
  int top = (c.bottom - line) / 2;
  int x = TextLeft(hwnd, e, TextWidth(dc, text));
  bool focused = HasFocus(hwnd);
  bool showSelection = focused || (style & ES_NOHIDESEL);
  // When the selection is hidden, from and to are both 0, so the loop draws only the third piece:
  // the whole text, unselected.
  size_t from = showSelection ? SelStart(e) : 0, to = showSelection ? SelEnd(e) : 0;
  int textColour = enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
  int right = static_cast<int>(c.right) - kMargin + 1;
  struct Piece {
    size_t from, to;
    bool selected;
  };
  for (Piece p : {Piece{0, from, false}, Piece{from, to, true}, Piece{to, text.size(), false}}) {
    if (p.to <= p.from) continue;
    std::u16string_view piece = std::u16string_view(text).substr(p.from, p.to - p.from);
    int width = TextWidth(dc, piece);
    // The highlight is clipped at `right`, which lies one pixel past the right margin.
    RECT r{x, top, std::min(x + width, right), top + line};
    if (p.selected) FillSys(dc, r, COLOR_HIGHLIGHT);
    if (r.left < r.right) DrawLine(dc, piece, RECT{x, top, right, top + line}, DT_LEFT, p.selected ? COLOR_HIGHLIGHTTEXT : textColour);
    x += width;
  }
  // The caret, one pixel wide, is drawn only while there is no selection.
  if (focused && enabled && from == to) {
    int caretX = TextLeft(hwnd, e, TextWidth(dc, text)) + TextWidth(dc, std::u16string_view(text).substr(0, e.caret));
    FillSys(dc, RECT{caretX, top, caretX + 1, top + line}, COLOR_WINDOWTEXT);
  }
}

LRESULT CALLBACK EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    // Creating the window starts its state afresh. Messages to a window with no state go to
    // DefWindowProcW.
    Edits()[hwnd] = Edit{};
    return 0;
  }
  Edit* e = Get(hwnd);
  if (!e) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY:
      // The erase invalidates e, so nothing after this line may use it.
      Edits().erase(hwnd);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        HGDIOBJ old = e->font ? SelectObject(dc, e->font) : nullptr;
        Paint(hwnd, dc, *e);
        if (old) SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    // Paint fills the whole client area itself, so the background is reported as already erased.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE:
      KeepCaretInView(hwnd, *e);
      return 0;
    case WM_SETTEXT: {
      SetText(hwnd, std::u16string(kernel::Wide(reinterpret_cast<LPCWSTR>(lParam))));
      // Text set by the program puts the caret at the start, with no selection and no scrolling.
      e->anchor = e->caret = 0;
      e->scroll = 0;
      // A multi-line edit tells its parent nothing of a text set by the program.
      if (StyleOf(hwnd) & ES_MULTILINE) Repaint(hwnd);
      else Changed(hwnd);
      return TRUE;
    }
    case WM_CHAR:
      if (Enabled(hwnd)) Type(hwnd, static_cast<WCHAR>(wParam));
      return 0;
    case WM_KEYDOWN:
      if (Enabled(hwnd)) Key(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!Enabled(hwnd)) return 0;
      if (!HasFocus(hwnd)) SetFocus(hwnd);
      // e is looked up again because SetFocus sends the focus messages, whose handlers notify the
      // parent, before it returns.
      if ((e = Get(hwnd))) {
        MoveCaret(hwnd, CharAt(hwnd, *e, PointOf(lParam).x), (wParam & MK_SHIFT) != 0);
        e->tracking = true;
        SetCapture(hwnd);
      }
      return 0;
    case WM_MOUSEMOVE:
      if (e->tracking) MoveCaret(hwnd, CharAt(hwnd, *e, PointOf(lParam).x), true);
      return 0;
    case WM_LBUTTONUP:
      // Capture is released only if this window still holds it.
      if (e->tracking) {
        e->tracking = false;
        if (GetCapture() == hwnd) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // Losing capture, for whatever reason, ends the drag so that later moves select nothing.
      e->tracking = false;
      return 0;
    case WM_SETFOCUS:
      Repaint(hwnd);
      Notify(hwnd, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      Repaint(hwnd);
      Notify(hwnd, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Repaint(hwnd);
      return 0;
    case WM_SETFONT:
      // The edit stores the font handle but does not own it. A nonzero lParam also asks for a
      // redraw.
      e->font = reinterpret_cast<HFONT>(wParam);
      KeepCaretInView(hwnd, *e);
      if (lParam) Repaint(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e->font);
    case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    case EM_GETSEL: {
      // The full ends are written through the pointers. The packed return value caps each end at
      // 0xFFFF; for example, a selection from 70000 to 70005 returns 0xFFFF in both halves, while
      // *wParam gets 70000.
      DWORD from = static_cast<DWORD>(SelStart(*e)), to = static_cast<DWORD>(SelEnd(*e));
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = from;
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = to;
      return MAKELONG(std::min<DWORD>(from, 0xFFFF), std::min<DWORD>(to, 0xFFFF));
    }
    case EM_SETSEL: {
      size_t length = TextOf(hwnd).size();
      // A `from` of -1 removes the selection and keeps the caret. A negative `to` means the end of
      // the text, so (0, -1) selects everything. The caret goes to `to`, even when `to` is below
      // `from`.
      int from = static_cast<int>(static_cast<INT_PTR>(wParam));
      int to = static_cast<int>(lParam);
      if (from == -1) {
        e->anchor = e->caret;  // -1 only takes the selection away
      } else {
        e->anchor = std::min(static_cast<size_t>(std::max(from, 0)), length);
        e->caret = to < 0 ? length : std::min(static_cast<size_t>(to), length);
      }
      KeepCaretInView(hwnd, *e);
      Repaint(hwnd);
      return 0;
    }
    case EM_LIMITTEXT: {
      size_t largest = (StyleOf(hwnd) & ES_MULTILINE) ? kLargestMultiLineLimit : kLargestLimit;
      // 0 asks for the largest limit; any other value is capped at that largest limit.
      e->limit = wParam ? std::min<size_t>(wParam, largest) : largest;
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(e->limit);
    case EM_SETREADONLY:
      if (Window* w = Find(hwnd)) {
        // The bit is changed on the window's style, which Type, Key, Paint and EditType all read.
        if (wParam) w->style |= ES_READONLY;
        else w->style &= ~static_cast<DWORD>(ES_READONLY);
      }
      Repaint(hwnd);
      return TRUE;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

std::string EditValue(HWND hwnd) { return "text \"" + kernel::Utf16ToUtf8(TextOf(hwnd)) + "\""; }

bool EditType(HWND hwnd, std::u16string_view text) {
  // Refused for a window that is not an edit, or one that is disabled or read-only.
  if (!Get(hwnd) || !Enabled(hwnd) || (StyleOf(hwnd) & ES_READONLY)) return false;
  // As a user does: into the field, everything selected, then each key in turn.
  if (!HasFocus(hwnd)) SetFocus(hwnd);
  // Selecting everything first makes the typed text replace the old text. Sending each character
  // through WM_CHAR applies the limit, ES_NUMBER and the notifications, just as typing does. Empty
  // text sends a single Backspace, which deletes that selection.
  CallProc(hwnd, EM_SETSEL, 0, -1, "send");
  if (text.empty() && !TextOf(hwnd).empty()) CallProc(hwnd, WM_CHAR, VK_BACK, 1, "send");
  for (char16_t c : text) CallProc(hwnd, WM_CHAR, c, 1, "send");
  return true;
}

}  // namespace

void RegisterEdits() {
  // Any state left from earlier windows is dropped. CS_DBLCLKS makes double clicks arrive as
  // WM_LBUTTONDBLCLK, which is handled like a button press.
  Edits().clear();
  RegisterSystemClass({u"EDIT", EditProc, 0, CS_DBLCLKS, nullptr});
  ControlActions actions;
  actions.value = EditValue;
  actions.type = EditType;
  SetControlActions(u"EDIT", actions);
}

}  // namespace user
