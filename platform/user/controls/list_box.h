// The list that a list box shows and that a combo box drops down: its entries, the
// selection, which entries are in view and where each one lies, and its painting.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace user::controls {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
};

class ListModel {
 public:
  // From the window's style: LBS_SORT (or CBS_SORT), LBS_MULTICOLUMN, LBS_USETABSTOPS,
  // LBS_DISABLENOSCROLL, WS_VSCROLL, and LBS_MULTIPLESEL or LBS_EXTENDEDSEL (a list of
  // several selections, which LB_SETCURSEL refuses).
  bool sorted = false;
  bool multipleSel = false;
  bool multiColumn = false;
  bool tabs = false;
  bool disableNoScroll = false;
  bool vScroll = false;

  int itemHeight = 16;
  int columnWidth = 100;
  int tabWidth = 32;  // pixels between tab stops
  SIZE area{};        // the client area

  std::vector<ListItem> items;
  int sel = -1;
  int top = 0;

  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(int index) const { return index >= 0 && index < Count(); }

  // The message results: the new entry's index, LB_ERR or LB_ERRSPACE.
  LRESULT Add(std::u16string_view text);
  LRESULT Insert(int index, std::u16string_view text);
  // The entries left, or LB_ERR.
  LRESULT Delete(int index);
  void Clear();
  // The first entry after `start` (-1: from the first) whose text begins with, or is,
  // `text` without regard to case, going round to the start; LB_ERR when none.
  LRESULT Find(int start, std::u16string_view text, bool exact) const;
  // The index of the entry with this whole text, ignoring case; -1 when none.
  int IndexOf(std::u16string_view text) const;
  // LB_GETTEXT: copies the entry and its terminating zero; its length, or LB_ERR.
  LRESULT CopyText(int index, LPWSTR out) const;

  // Geometry, in the client coordinates of the list's window.
  int Rows() const;  // entries in a column (several columns) or whole entries in view
  bool ScrollBarShown() const;
  RECT ItemArea() const;
  RECT ScrollBarRect() const;
  RECT ItemRect(int index) const;
  int ItemAt(POINT p) const;  // -1 off every entry
  int MaxTop() const;
  void SetTop(int index);  // to a column's first entry, within what scrolling allows
  void EnsureVisible(int index);
  // The entry a navigation key moves the selection to; -1 for other keys or no entries.
  int KeyTarget(WPARAM vk) const;
  // A click on the scroll bar: one step by its arrows, a page beside the thumb.
  // False when the point is not on an enabled bar.
  bool ScrollClick(POINT p);

  void Paint(HDC dc, bool enabled, bool focused) const;

 private:
  int RowsFor(int height) const;
  int FullColumns() const;
  int ScrollUnits(int* visible, int* position) const;
};

// The list box's answer to a list message (LB_*) on its model: one of the messages below
// returns true with *result; *changed tells whether what the list shows changed. The
// combo box hands its CB_* messages here as their LB_* twins, so the two answer alike.
// LB_ERRSPACE is for the caller to report to its parent.
bool ListModelMessage(ListModel& m, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result, bool* changed);

// `sel N "TEXT" count C`, as `show` prints a list.
std::string ListValue(const ListModel& m);

}  // namespace user::controls
