// LISTBOX: a list of texts with one selected entry, in one column or in columns of a set
// width that fill top to bottom and then left to right and scroll a column at a time.
// The same list, without a window of its own, is what a combo box drops down.
#include "controls/list_box.h"

#include <algorithm>
#include <map>
#include <new>

#include "kernel/strings.h"
#include "user/controls.h"
#include "controls/common.h"
#include "window_manager.h"

namespace user::controls {
namespace {

// The height of a horizontal scroll bar when `horizontal`, else the width of a vertical one;
// multi-column lists use the horizontal bar along the bottom.
int BarThickness(bool horizontal) { return GetSystemMetrics(horizontal ? SM_CYHSCROLL : SM_CXVSCROLL); }

// Orders by lowercased ASCII copies, so sorted lists ignore case for A to Z only.
bool LessNoCase(std::u16string_view a, std::u16string_view b) {
  return kernel::LowerAscii(a) < kernel::LowerAscii(b);
}

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && kernel::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// A sorted list uses upper_bound, so a new text that equals existing entries, ignoring case, goes
// after them: with "a", "b", "b", adding "B" lands at index 3. An unsorted list appends. Both
// paths go through Insert, so the selection is adjusted there.
LRESULT ListModel::Add(std::u16string_view text) {
  size_t at = items.size();
  if (sorted)
    at = static_cast<size_t>(std::upper_bound(items.begin(), items.end(), text,
                                              [](std::u16string_view t, const ListItem& i) {
                                                return LessNoCase(t, i.text);
                                              }) -
                             items.begin());
  return Insert(static_cast<int>(at), text);
}

// -1 and Count() both append. An allocation failure becomes LB_ERRSPACE and leaves the list as it
// was.
LRESULT ListModel::Insert(int index, std::u16string_view text) {
  if (index == -1) index = Count();
  if (index < 0 || index > Count()) return LB_ERR;
  try {
    items.insert(items.begin() + index, ListItem{std::u16string(text), 0});
  } catch (const std::bad_alloc&) {
    return LB_ERRSPACE;
  }
  // Shifts the selection so it stays on the same entry: sel 2 with an insert at 2 becomes sel 3.
  // `top` is left as it is.
  if (sel >= index) ++sel;
  return index;
}

// Deleting the selected entry leaves no selection. Entries after it move down one, and so does a
// selection past it.
LRESULT ListModel::Delete(int index) {
  if (!Valid(index)) return LB_ERR;
  items.erase(items.begin() + index);
  if (sel == index) sel = -1;
  else if (sel > index) --sel;
  // Re-clamps `top`, because MaxTop may have shrunk with one entry fewer.
  SetTop(top);
  return Count();
}

void ListModel::Clear() {
  items.clear();
  sel = -1;
  top = 0;
}

// The search starts just after `start` and wraps round, checking `start` itself last. With n 4 and
// start 2 it checks 3, 0, 1, 2. Any start outside -1..n-1 searches from entry 0.
LRESULT ListModel::Find(int start, std::u16string_view text, bool exact) const {
  int n = Count();
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const auto& t = items[static_cast<size_t>(i)].text;
    if (exact ? kernel::EqualsNoCase(t, text) : StartsNoCase(t, text)) return i;
  }
  return LB_ERR;
}

int ListModel::IndexOf(std::u16string_view text) const {
  LRESULT r = Find(-1, text, true);
  return r == LB_ERR ? -1 : static_cast<int>(r);
}

// Writes the text's UTF-16 units plus a zero into `out`. The returned length does not count the
// zero.
LRESULT ListModel::CopyText(int index, LPWSTR out) const {
  if (!Valid(index) || !out) return LB_ERR;
  const auto& t = items[static_cast<size_t>(index)].text;
  std::copy(t.begin(), t.end(), out);
  out[t.size()] = 0;
  return static_cast<LRESULT>(t.size());
}

// At least one row, and an itemHeight of zero is treated as 1, so callers can divide by the
// result.
int ListModel::RowsFor(int height) const { return std::max(1, height / std::max(itemHeight, 1)); }

// Whole columns that fit across the full client width, at least one.
int ListModel::FullColumns() const {
  return std::max(1, static_cast<int>(area.cx) / std::max(columnWidth, 1));
}

// In several columns the horizontal bar appears when the columns outnumber those that fit,
// whatever WS_VSCROLL says. Rows are counted here from the full height. With a height of 100 and
// itemHeight 16 there are 6 rows, so 13 entries need 3 columns. A single column shows its bar only
// with WS_VSCROLL.
bool ListModel::ScrollBarShown() const {
  if (multiColumn) {
    int rows = RowsFor(static_cast<int>(area.cy));
    int columns = (Count() + rows - 1) / rows;
    return disableNoScroll || columns > FullColumns();
  }
  return vScroll && (disableNoScroll || Count() > RowsFor(static_cast<int>(area.cy)));
}

// The client area minus the bar, never of negative size.
RECT ListModel::ItemArea() const {
  RECT r{0, 0, area.cx, area.cy};
  if (ScrollBarShown()) {
    if (multiColumn) r.bottom = std::max(r.top, r.bottom - BarThickness(true));
    else r.right = std::max(r.left, r.right - BarThickness(false));
  }
  return r;
}

// An empty rectangle when there is no bar; otherwise a strip along the bottom (several columns) or
// the right edge.
RECT ListModel::ScrollBarRect() const {
  if (!ScrollBarShown()) return RECT{};
  if (multiColumn) return RECT{0, std::max(0, static_cast<int>(area.cy) - BarThickness(true)), area.cx, area.cy};
  return RECT{std::max(0, static_cast<int>(area.cx) - BarThickness(false)), 0, area.cx, area.cy};
}

// Counted from ItemArea, so in several columns a shown bar can leave fewer rows than
// ScrollBarShown assumed.
int ListModel::Rows() const { return RowsFor(ItemArea().bottom); }

// In several columns the column is counted from the first column in view, which relies on `top`
// being a column's first entry. With rows 6 and top 6, entry 14 is in column 1, row 2: x from
// columnWidth, y 32 to 48. In one column, entries above `top` get negative y.
RECT ListModel::ItemRect(int index) const {
  int rows = Rows();
  if (multiColumn) {
    int column = index / rows - top / rows;
    int row = index % rows;
    return RECT{column * columnWidth, row * itemHeight, (column + 1) * columnWidth, (row + 1) * itemHeight};
  }
  RECT a = ItemArea();
  return RECT{0, (index - top) * itemHeight, a.right, (index - top + 1) * itemHeight};
}

// -1 outside the item area, below the last whole row of a column, or past the last entry.
int ListModel::ItemAt(POINT p) const {
  RECT a = ItemArea();
  if (!PtInRect(&a, p)) return -1;
  int index;
  if (multiColumn) {
    int rows = Rows();
    int row = p.y / itemHeight;
    if (row >= rows) return -1;
    index = top + (p.x / columnWidth) * rows + row;
  } else {
    index = top + p.y / itemHeight;
  }
  return Valid(index) ? index : -1;
}

// In several columns this is the first entry of the column that leaves the last FullColumns
// columns in view. With 13 entries, rows 6 (3 columns) and 2 full columns, it is 1 * 6 = 6. In one
// column it is the count minus the rows in view.
int ListModel::MaxTop() const {
  int rows = Rows();
  if (multiColumn) {
    int columns = (Count() + rows - 1) / rows;
    return std::max(0, columns - FullColumns()) * rows;
  }
  return std::max(0, Count() - rows);
}

// Rounds down to a column's start before clamping. MaxTop is itself a multiple of rows, so the
// result stays a column start.
void ListModel::SetTop(int index) {
  if (multiColumn) index = index / Rows() * Rows();
  top = std::clamp(index, 0, MaxTop());
}

// Scrolls the least amount that brings the entry into view, and does nothing when it is already in
// view.
void ListModel::EnsureVisible(int index) {
  if (!Valid(index)) return;
  int rows = Rows();
  if (multiColumn) {
    int column = index / rows, first = top / rows, shown = FullColumns();
    if (column < first) first = column;
    else if (column >= first + shown) first = column - shown + 1;
    SetTop(first * rows);
    return;
  }
  if (index < top) SetTop(index);
  else if (index >= top + rows) SetTop(index - rows + 1);
}

// Moves are clamped, not wrapped: with sel 2 and a page of 6, Page Up gives 0.
int ListModel::KeyTarget(WPARAM vk) const {
  int n = Count();
  if (n == 0) return -1;
  int rows = Rows();
  // A page is every entry in the full columns in view, or the rows of one column.
  int page = multiColumn ? rows * FullColumns() : rows;
  int across = multiColumn ? rows : 1;  // Left and Right move by a column
  int from = sel;
  // With no selection, End picks the last entry and every other key picks the first.
  if (from < 0) return vk == VK_END ? n - 1 : 0;
  int to;
  switch (vk) {
    case VK_UP: to = from - 1; break;
    case VK_DOWN: to = from + 1; break;
    case VK_LEFT: to = from - across; break;
    case VK_RIGHT: to = from + across; break;
    case VK_PRIOR: to = from - page; break;
    case VK_NEXT: to = from + page; break;
    case VK_HOME: to = 0; break;
    case VK_END: to = n - 1; break;
    default: return -1;
  }
  return std::clamp(to, 0, n - 1);
}

// The scroll range in steps (columns, or entries of one column): the number of steps
// in view, and the current one.
int ListModel::ScrollUnits(int* visible, int* position) const {
  // In several columns one step is a column and the position is top's column. In one column one
  // step is one entry.
  int rows = Rows();
  if (multiColumn) {
    *visible = FullColumns();
    *position = top / rows;
    return (Count() + rows - 1) / rows;
  }
  *visible = rows;
  *position = top;
  return Count();
}

bool ListModel::ScrollClick(POINT p) {
  RECT bar = ScrollBarRect();
  // False when the point is off the bar or nothing can scroll, so ButtonDown then treats the press
  // as a click on an entry.
  if (!PtInRect(&bar, p) || MaxTop() == 0) return false;
  int step = multiColumn ? Rows() : 1;
  int visible, position;
  ScrollUnits(&visible, &position);
  // A page in entries: the steps in view times the entries per step.
  int page = std::max(1, visible) * step;
  int along = multiColumn ? p.x - bar.left : p.y - bar.top;
  int length = multiColumn ? bar.right - bar.left : bar.bottom - bar.top;
  int thick = multiColumn ? bar.bottom - bar.top : bar.right - bar.left;
  // Each arrow is a square as long as the bar is thick, at either end.
  if (along < thick) SetTop(top - step);
  else if (along >= length - thick) SetTop(top + step);
  else {
    // The thumb is placed as Paint places it, so a click pages toward the drawn thumb. With a
    // length of 200, thick 16, total 30, visible 10 and position 5: trough 168, thumb 56, thumbAt
    // 16 + 112 * 5 / 20 = 44. A click at 30 pages back by 10.
    int total, dummy;
    total = ScrollUnits(&visible, &dummy);
    int trough = std::max(1, length - 2 * thick);
    int thumb = std::clamp(trough * visible / std::max(total, 1), thick, trough);
    int maxUnits = std::max(1, total - visible);
    int thumbAt = thick + (trough - thumb) * position / maxUnits;
    SetTop(along < thumbAt ? top - page : top + page);
  }
  return true;
}

void ListModel::Paint(HDC dc, bool enabled, bool focused) const {
  // The whole client area is filled here; WM_ERASEBKGND returns 1 and Repaint asks for no erase.
  FillSys(dc, RECT{0, 0, area.cx, area.cy}, COLOR_WINDOW);
  RECT a = ItemArea();
  int rows = Rows();
  // Counts one more partial column, or one more row, so a partly visible last entry is drawn
  // clipped.
  int shown = multiColumn ? (static_cast<int>(a.right) + columnWidth - 1) / columnWidth * rows : rows + 1;
  for (int i = top; i < std::min(Count(), top + shown); ++i) {
    RECT full = ItemRect(i), r;
    // Entries outside the item area are skipped; `r` is the part that shows.
    if (!IntersectRect(&r, &a, &full)) continue;
    bool selected = i == sel;
    if (selected) FillSys(dc, r, COLOR_HIGHLIGHT);
    int colour = selected ? COLOR_HIGHLIGHTTEXT : enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT;
    const std::u16string& text = items[static_cast<size_t>(i)].text;
    // Text starts 2 pixels in and is cut at the item area's edges.
    RECT t{full.left + 2, full.top, std::min(full.right, a.right), std::min(full.bottom, a.bottom)};
    if (!tabs) {
      DrawLine(dc, text, t, DT_LEFT | DT_VCENTER, colour);
    } else {
      // Each piece after a tab starts at the next tab stop.
      size_t from = 0;
      // `x` is in pixels from the text's start. After each piece it moves to the next multiple of
      // tabWidth: with tabWidth 32 and a 40-pixel piece, the next piece starts at 64.
      int x = 0;
      // `<=` lets a text that ends in a tab still go once more round the loop, for the empty piece
      // after it.
      while (from <= text.size()) {
        size_t tab = text.find(u'\t', from);
        std::u16string_view piece = std::u16string_view(text).substr(from, tab == std::u16string::npos ? text.npos : tab - from);
        RECT pr{t.left + x, t.top, t.right, t.bottom};
        // A piece is drawn only while its start lies left of the right edge.
        if (pr.left < pr.right) DrawLine(dc, piece, pr, DT_LEFT | DT_VCENTER, colour);
        if (tab == std::u16string::npos) break;
        x += TextWidth(dc, piece);
        x = (x / std::max(tabWidth, 1) + 1) * std::max(tabWidth, 1);
        from = tab + 1;
      }
    }
    // The focus rectangle marks only the selected entry, and only while the list has the focus.
    if (selected && focused) DrawFocusRect(dc, &r);
  }
  if (!ScrollBarShown()) return;
  RECT bar = ScrollBarRect();
  FillSys(dc, bar, COLOR_SCROLLBAR);
  // The arrows are drawn greyed and no thumb is drawn when the window is disabled or nothing can
  // scroll.
  bool live = enabled && MaxTop() > 0;
  int thick = multiColumn ? bar.bottom - bar.top : bar.right - bar.left;
  RECT first = bar, last = bar;
  if (multiColumn) {
    first.right = std::min(bar.right, bar.left + thick);
    last.left = std::max(bar.left, bar.right - thick);
  } else {
    first.bottom = std::min(bar.bottom, bar.top + thick);
    last.top = std::max(bar.top, bar.bottom - thick);
  }
  DrawArrowBox(dc, first, multiColumn ? Arrow::Left : Arrow::Up, live, false);
  DrawArrowBox(dc, last, multiColumn ? Arrow::Right : Arrow::Down, live, false);
  if (!live) return;
  int visible, position;
  int total = ScrollUnits(&visible, &position);
  int length = multiColumn ? bar.right - bar.left : bar.bottom - bar.top;
  int trough = length - 2 * thick;
  // A bar too short for anything between its arrows gets no thumb.
  if (trough <= 0) return;
  // The thumb is at least as long as the bar is thick, unless the trough is shorter.
  int thumb = std::clamp(trough * visible / std::max(total, 1), std::min(thick, trough), trough);
  int at = thick + (trough - thumb) * position / std::max(1, total - visible);
  RECT t = multiColumn ? RECT{bar.left + at, bar.top, bar.left + at + thumb, bar.bottom}
                       : RECT{bar.left, bar.top + at, bar.right, bar.top + at + thumb};
  FillSys(dc, t, COLOR_BTNFACE);
  DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
}

bool ListModelMessage(ListModel& m, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, bool* changed) {
  // wParam goes through INT_PTR, so a -1 index arrives as -1.
  int index = static_cast<int>(static_cast<INT_PTR>(wParam));
  // Only called after lParam has been checked for null.
  auto text = [&] { return kernel::Wide(reinterpret_cast<LPCWSTR>(lParam)); };
  LRESULT& r = *result;
  *changed = false;
  switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
      // A null text is refused before anything changes.
      if (!lParam) return r = LB_ERR, true;
      r = msg == LB_ADDSTRING ? m.Add(text()) : m.Insert(index, text());
      *changed = r >= 0;
      return true;
    case LB_DELETESTRING:
      r = m.Delete(index);
      *changed = r != LB_ERR;
      return true;
    case LB_RESETCONTENT:
      m.Clear();
      *changed = true;
      return r = LB_OKAY, true;
    case LB_GETCOUNT: return r = m.Count(), true;
    case LB_GETCURSEL: return r = m.Valid(m.sel) ? m.sel : LB_ERR, true;
    case LB_SETCURSEL:
      // A list of several selections refuses this, as the header states.
      if (m.multipleSel) return r = LB_ERR, true;
      // -1 clears the selection, and the result is still LB_ERR.
      if (index == -1) {
        m.sel = -1;
        *changed = true;
        return r = LB_ERR, true;
      }
      if (!m.Valid(index)) return r = LB_ERR, true;
      m.sel = index;
      m.EnsureVisible(index);
      *changed = true;
      return r = index, true;
    case LB_GETTEXT: return r = m.CopyText(index, reinterpret_cast<LPWSTR>(lParam)), true;
    case LB_GETTEXTLEN:
      r = m.Valid(index) ? static_cast<LRESULT>(m.items[static_cast<size_t>(index)].text.size()) : LB_ERR;
      return true;
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      // wParam is the entry the search starts after.
      r = lParam ? m.Find(index, text(), msg == LB_FINDSTRINGEXACT) : LB_ERR;
      return true;
    case LB_GETITEMDATA:
      r = m.Valid(index) ? static_cast<LRESULT>(m.items[static_cast<size_t>(index)].data) : LB_ERR;
      return true;
    case LB_SETITEMDATA:
      // TRUE, not LB_OKAY, as the system's list box answers.
      if (index == -1) {
        // -1 sets the data of every entry.
        for (auto& item : m.items) item.data = static_cast<ULONG_PTR>(lParam);
        return r = TRUE, true;
      }
      if (!m.Valid(index)) return r = LB_ERR, true;
      m.items[static_cast<size_t>(index)].data = static_cast<ULONG_PTR>(lParam);
      return r = TRUE, true;
    case LB_GETTOPINDEX: return r = m.top, true;
    case LB_SETTOPINDEX:
      // SetTop may round the index to a column start or clamp it, so the top index read back can
      // differ.
      if (!m.Valid(index)) return r = LB_ERR, true;
      m.SetTop(index);
      *changed = true;
      return r = LB_OKAY, true;
    case LB_SETCOLUMNWIDTH:
      // Accepts widths from 1 to 0x7FFF. SetTop re-clamps, because the number of full columns
      // depends on the width.
      if (static_cast<int>(wParam) <= 0 || wParam > 0x7FFF) return r = LB_ERR, true;
      m.columnWidth = static_cast<int>(wParam);
      m.SetTop(m.top);
      *changed = true;
      return r = LB_OKAY, true;
    case LB_GETITEMRECT:
      if (!lParam || !m.Valid(index)) return r = LB_ERR, true;
      *reinterpret_cast<RECT*>(lParam) = m.ItemRect(index);
      return r = 1, true;
    case LB_GETITEMHEIGHT: return r = m.itemHeight, true;
    default: return false;
  }
}

// For example `sel 1 "Beta" count 3`, or `sel -1 "" count 0` with no selection.
std::string ListValue(const ListModel& m) {
  std::string text = m.Valid(m.sel) ? kernel::Utf16ToUtf8(m.items[static_cast<size_t>(m.sel)].text) : "";
  return "sel " + std::to_string(m.sel) + " \"" + text + "\" count " + std::to_string(m.Count());
}

}  // namespace user::controls

namespace user {
namespace {

using namespace controls;

// Per-window state. `selAtPress` holds the selection from before a press, so the change is
// reported once, on release.
struct ListBox {
  ListModel model;
  HFONT font = nullptr;
  bool tracking = false;  // the mouse button went down on an entry and is still held
  int selAtPress = -1;
};

std::map<HWND, ListBox>& ListBoxes() {
  // Allocated once and never destroyed, so lookups still work while the program exits.
  static auto& s = *new std::map<HWND, ListBox>;
  return s;
}

// The pointer stays valid until this window's entry is erased on WM_DESTROY.
ListBox* Get(HWND hwnd) {
  auto it = ListBoxes().find(hwnd);
  return it == ListBoxes().end() ? nullptr : &it->second;
}

// 0 when the window is unknown, so no style flags apply.
DWORD StyleOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? w->style : 0;
}

void Repaint(HWND hwnd) { Invalidate(hwnd, nullptr, false); }

// The parent hears of list events only with LBS_NOTIFY.
void NotifyIf(HWND hwnd, int code) {
  if (StyleOf(hwnd) & LBS_NOTIFY) Notify(hwnd, code);
}

// Takes the list's measures from its font and window.
void Measure(HWND hwnd, ListBox& lb) {
  // Must run again whenever the font or the window's size changes. SetTop re-clamps `top`, since
  // rows and columns depend on these measures.
  FontMeasure f = MeasureFont(hwnd, lb.font);
  lb.model.itemHeight = f.height;
  // Tab stops every 32 dialog units: eight average characters.
  lb.model.tabWidth = 8 * f.aveWidth;
  RECT c = ClientRect(hwnd);
  lb.model.area = SIZE{c.right, c.bottom};
  lb.model.SetTop(lb.model.top);
}

void Create(HWND hwnd) {
  // Replaces any state left for this handle. Style flags are read once here, so later style
  // changes are not seen.
  ListBox& lb = ListBoxes()[hwnd] = ListBox{};
  DWORD style = StyleOf(hwnd);
  lb.model.sorted = style & LBS_SORT;
  lb.model.multiColumn = style & LBS_MULTICOLUMN;
  lb.model.tabs = style & LBS_USETABSTOPS;
  lb.model.disableNoScroll = style & LBS_DISABLENOSCROLL;
  lb.model.vScroll = style & WS_VSCROLL;
  lb.model.multipleSel = style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL);
  Measure(hwnd, lb);
  if (!(style & LBS_NOINTEGRALHEIGHT)) {
    // Whole entries only: the window shrinks to the last entry that fits.
    Window* w = Find(hwnd);
    // With a client height of 100 and itemHeight 16, `extra` is 4 and the window loses 4 pixels,
    // leaving exactly 6 rows. A window no taller than one entry keeps its height.
    int extra = lb.model.area.cy % lb.model.itemHeight;
    if (w && extra && lb.model.area.cy > lb.model.itemHeight) {
      w->rect.bottom -= extra;
      // Measured again so the model takes the window's new height.
      Measure(hwnd, lb);
    }
  }
}

// Selects an entry as the user does; the parent hears of a change when `notify`.
void Choose(HWND hwnd, int index, bool notify) {
  ListBox* lb = Get(hwnd);
  if (!lb || !lb->model.Valid(index)) return;
  // Scrolls before repainting, so the new selection shows in view. The repaint happens even when
  // the selection is unchanged.
  lb->model.EnsureVisible(index);
  bool changed = lb->model.sel != index;
  lb->model.sel = index;
  Repaint(hwnd);
  if (changed && notify) NotifyIf(hwnd, LBN_SELCHANGE);
}

void ButtonDown(HWND hwnd, POINT p, bool doubleClick) {
  // Takes the focus before anything else, even for a click on the scroll bar.
  if (!HasFocus(hwnd)) SetFocus(hwnd);
  ListBox* lb = Get(hwnd);
  if (!lb) return;
  if (lb->model.ScrollClick(p)) {
    Repaint(hwnd);
    return;
  }
  int index = lb->model.ItemAt(p);
  if (index < 0) return;
  lb->selAtPress = lb->model.sel;
  lb->tracking = true;
  SetCapture(hwnd);
  // No notification during the press; ButtonUp reports the change once the button is released.
  Choose(hwnd, index, false);
  // A double click is reported at once, after the entry is selected.
  if (doubleClick) NotifyIf(hwnd, LBN_DBLCLK);
}

void ButtonUp(HWND hwnd) {
  ListBox* lb = Get(hwnd);
  if (!lb || !lb->tracking) return;
  // Cleared before ReleaseCapture, so a WM_CAPTURECHANGED arriving meanwhile finds tracking off
  // and does not run this again.
  lb->tracking = false;
  // Compares with the selection from before the press, so dragging away and back to the first
  // entry reports nothing.
  bool changed = lb->model.sel != lb->selAtPress;
  if (GetCapture() == hwnd) ReleaseCapture();
  if (changed) NotifyIf(hwnd, LBN_SELCHANGE);
}

LRESULT ListMessage(HWND hwnd, ListBox& lb, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = 0;
  bool changed = false;
  // Messages the model does not know go to DefWindowProcW.
  if (!ListModelMessage(lb.model, msg, wParam, lParam, &r, &changed)) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (changed) Repaint(hwnd);
  // An add or insert that ran out of memory is reported to the parent as LBN_ERRSPACE.
  if ((msg == LB_ADDSTRING || msg == LB_INSERTSTRING) && r == LB_ERRSPACE) NotifyIf(hwnd, LBN_ERRSPACE);
  return r;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // State is created here, so for any earlier message Get finds nothing and default handling
  // applies.
  if (msg == WM_CREATE) {
    Create(hwnd);
    return 0;
  }
  ListBox* lb = Get(hwnd);
  if (!lb) return DefWindowProcW(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DESTROY:
      // Drops the state; `lb` is not used after this.
      ListBoxes().erase(hwnd);
      return 0;
    case WM_SIZE:
      Measure(hwnd, *lb);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        // The font is selected only while painting and the old one is put back.
        HGDIOBJ old = lb->font ? SelectObject(dc, lb->font) : nullptr;
        lb->model.Paint(dc, Enabled(hwnd), HasFocus(hwnd));
        if (old) SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A disabled list ignores clicks.
      if (Enabled(hwnd)) ButtonDown(hwnd, PointOf(lParam), msg == WM_LBUTTONDBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      if (lb->tracking) {
        int index = lb->model.ItemAt(PointOf(lParam));
        // While the button is held, the entry under the pointer becomes the selection. Off every
        // entry, the selection stays.
        if (index >= 0 && index != lb->model.sel) Choose(hwnd, index, false);
      }
      return 0;
    case WM_LBUTTONUP:
      ButtonUp(hwnd);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends the press as a release would.
      if (lb->tracking && GetCapture() != hwnd) ButtonUp(hwnd);
      return 0;
    case WM_KEYDOWN: {
      int target = lb->model.KeyTarget(wParam);
      // Choose notifies here, so keys report every move at once.
      if (target >= 0 && Enabled(hwnd)) Choose(hwnd, target, true);
      return 0;
    }
    case WM_SETFOCUS:
      Repaint(hwnd);
      NotifyIf(hwnd, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      // A press that loses the focus ends there: the mouse goes back to everyone.
      if (lb->tracking) ButtonUp(hwnd);
      // ButtonUp may notify the parent, which can destroy this window, so the state is looked up
      // again.
      if (!Get(hwnd)) return 0;
      Repaint(hwnd);
      NotifyIf(hwnd, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE:
      Repaint(hwnd);
      return 0;
    case WM_SETFONT:
      // The font is only stored, not owned. A nonzero lParam asks for a repaint.
      lb->font = reinterpret_cast<HFONT>(wParam);
      Measure(hwnd, *lb);
      if (lParam) Repaint(hwnd);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lb->font);
    // Asks the dialog to pass arrow keys and characters on to the list.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default: return ListMessage(hwnd, *lb, msg, wParam, lParam);
  }
}

// An empty string for a window that is not a list box.
std::string ListBoxValue(HWND hwnd) {
  ListBox* lb = Get(hwnd);
  return lb ? ListValue(lb->model) : "";
}

// Exact match, ignoring case; -1 when none or no such list.
int ListBoxFind(HWND hwnd, std::u16string_view text) {
  ListBox* lb = Get(hwnd);
  return lb ? lb->model.IndexOf(text) : -1;
}

// Selects as the user would: it takes the focus and notifies the parent. It refuses a disabled
// list or an invalid index.
bool ListBoxSelect(HWND hwnd, int index) {
  ListBox* lb = Get(hwnd);
  if (!lb || !lb->model.Valid(index) || !Enabled(hwnd)) return false;
  if (!HasFocus(hwnd)) SetFocus(hwnd);
  Choose(hwnd, index, true);
  return true;
}

}  // namespace

void RegisterListBoxes() {
  // Drops any state from earlier windows before the class is registered.
  ListBoxes().clear();
  // CS_DBLCLKS makes WM_LBUTTONDBLCLK reach ListBoxProc.
  RegisterSystemClass({u"LISTBOX", ListBoxProc, 0, CS_DBLCLKS, nullptr});
  ControlActions actions;
  actions.value = ListBoxValue;
  actions.findItem = ListBoxFind;
  actions.select = ListBoxSelect;
  SetControlActions(u"LISTBOX", actions);
}

}  // namespace user
