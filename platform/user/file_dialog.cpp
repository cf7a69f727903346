// The file-open dialog: a modal dialog listing the folders and files of the board's file
// system, filtered by the program's filter list, with a name field, OK and Cancel.
//
// A name typed and confirmed is taken relative to the folder shown; a folder name opens
// that folder; a pattern (`*.mp3`) lists by it. The dialog closes only on a name it can
// give back.
#include <algorithm>
#include <deque>
#include <map>

#include <commdlg.h>

#include "board/trace.h"
#include "calls.h"
#include "kernel/strings.h"
#include "user/dialogs.h"
#include "window_manager.h"

namespace user {
namespace {

// Its controls, by the ids the system's file dialog gives them.
constexpr int kFolderLabel = 0x440;
constexpr int kNameLabel = 0x442;
constexpr int kTypeLabel = 0x441;
// The list box whose rows are rebuilt by Fill in the same order as FileDialog::entries, so a row's
// index is also its entry's index.
constexpr int kList = 0x460;
constexpr int kTypes = 0x470;
constexpr int kName = 0x480;

// The list box and combo box messages it sends (the controls' own headers name them).
constexpr UINT kLbAddString = 0x0180;
constexpr UINT kLbResetContent = 0x0184;
constexpr UINT kLbGetCurSel = 0x0188;
constexpr UINT kCbAddString = 0x0143;
constexpr UINT kCbGetCurSel = 0x0147;
constexpr UINT kCbSetCurSel = 0x014E;
constexpr WORD kLbnSelChange = 1;
constexpr WORD kLbnDblClk = 2;
constexpr WORD kCbnSelChange = 1;
// A script's answer waiting for the dialog: the path is in its queue.
constexpr UINT kAnswer = WM_APP + 0x3F17;

// A list with no empty text to end it is read only this far, and the text cut off at the limit is
// dropped.
constexpr size_t kLongestFilterList = 32 * 1024;  // characters of a program's filter list read at most

// One description and pattern pair from the program's filter list; the patterns are split on ';'
// with spaces trimmed and empty parts dropped.
struct Filter {
  std::u16string description;
  std::vector<std::u16string> patterns;
};

struct Entry {
  std::u16string name;
  bool folder = false;
};

// Lives on GetOpenFileNameW's stack for one modal run. ofn is the program's structure, written
// back only by GiveBack. folder is always a normalised board path. filter indexes filters. answers
// queues paths from AnswerFileDialog. accepted and error become the call's result.
struct FileDialog {
  HWND hwnd = nullptr;
  OPENFILENAMEW* ofn = nullptr;
  std::u16string folder = u"\\";
  std::vector<Filter> filters;
  size_t filter = 0;
  std::u16string typedPattern;  // a pattern typed into the name field, in place of the filter
  std::vector<Entry> entries;
  std::u16string typed;  // the name field's text when there is no edit control
  std::deque<std::u16string> answers;
  bool accepted = false;
  DWORD error = 0;
};

struct FileDialogState {
  // A dialog is pushed at WM_INITDIALOG and removed at WM_DESTROY, and again by GetOpenFileNameW
  // after the run, so no pointer to a finished stack object stays.
  std::vector<FileDialog*> open;  // innermost last
  DWORD lastError = 0;
};

FileDialogState& State() {
  // Allocated once and never deleted here; ResetFileDialogs replaces its contents by assignment.
  static auto& s = *new FileDialogState;
  return s;
}

// Null for any window not in the open list, including the dialog itself before its WM_INITDIALOG
// has run.
FileDialog* Of(HWND hwnd) {
  for (FileDialog* d : State().open)
    if (d->hwnd == hwnd) return d;
  return nullptr;
}

// Folds only ASCII letters, so matching ignores case for those alone.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Matches '?' to any one character and '*' to any run, backtracking to the last '*'. For "*.mp3"
// against "a.mp3", the '*' first takes nothing, '.' fails on 'a', and the star then takes "a",
// after which ".mp3" matches. "*.*" is special-cased, so it also matches names without a dot.
bool Glob(std::u16string_view pattern, std::u16string_view name) {
  if (pattern == u"*.*" || pattern == u"*") return true;
  // star is the pattern index of the latest '*', and mark is the name index up to which that star
  // has absorbed characters.
  size_t p = 0, n = 0, star = std::u16string_view::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || Lower(pattern[p]) == Lower(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      star = p++;
      mark = n;
    } else if (star != std::u16string_view::npos) {
      // Backtrack: the latest star absorbs one more character of the name, and matching resumes
      // just after it.
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  // Trailing stars were skipped above, so they match an empty rest of the name.
  return p == pattern.size();
}

std::vector<std::u16string> Split(std::u16string_view text, char16_t by) {
  std::vector<std::u16string> out;
  size_t start = 0;
  // Running to i == size flushes the last part, which has no separator after it.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == by) {
      std::u16string part(text.substr(start, i - start));
      while (!part.empty() && part.front() == u' ') part.erase(part.begin());
      while (!part.empty() && part.back() == u' ') part.pop_back();
      if (!part.empty()) out.push_back(part);
      start = i + 1;
    }
  return out;
}

// The program's filter list: pairs of texts, ended by an empty text.
std::vector<Filter> ParseFilters(LPCWSTR list) {
  std::vector<Filter> out;
  if (!list) return out;
  std::vector<std::u16string> texts;
  size_t at = 0;
  while (at < kLongestFilterList) {
    size_t end = at;
    while (end < kLongestFilterList && list[end]) ++end;
    // Stops at the empty text that ends the list, or at the limit.
    if (end == at || end == kLongestFilterList) break;
    texts.emplace_back(reinterpret_cast<const char16_t*>(list + at), end - at);
    at = end + 1;
  }
  // A last description with no pattern text after it is ignored.
  for (size_t i = 0; i + 1 < texts.size(); i += 2) out.push_back({texts[i], Split(texts[i + 1], u';')});
  return out;
}

// A board path in its plain form: backslashes, no "." or "..", never above the root.
std::u16string Normalise(std::u16string_view path) {
  std::vector<std::u16string> parts;
  std::u16string text(path);
  // Split drops empty parts and trims spaces, so "a//b" gives the same path as "a\\b".
  // "a/./b/../c" becomes "\\a\\c", and ".." at the root stays at the root.
  std::replace(text.begin(), text.end(), u'/', u'\\');
  for (auto& part : Split(text, u'\\')) {
    if (part == u".") continue;
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::u16string out;
  for (const auto& p : parts) out += u"\\" + p;
  // An empty path, or one that climbs to nothing, gives the root.
  return out.empty() ? u"\\" : out;
}

std::u16string Join(const std::u16string& folder, std::u16string_view name) {
  // A name starting with a slash is taken from the root, ignoring the folder shown.
  if (!name.empty() && (name[0] == u'\\' || name[0] == u'/')) return Normalise(name);
  return Normalise(folder + u"\\" + std::u16string(name));
}

DWORD Attributes(const std::u16string& path) { return GetFileAttributesW(reinterpret_cast<LPCWSTR>(path.c_str())); }

bool IsFolder(const std::u16string& path) {
  DWORD a = Attributes(path);
  // A path that does not exist has invalid attributes and counts as no folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::u16string FolderOf(const std::u16string& path) {
  size_t slash = path.find_last_of(u'\\');
  // "\\a\\b" gives "\\a". "\\a", whose only slash is at 0, and a name without a slash both give
  // the root.
  return slash == std::u16string::npos || slash == 0 ? u"\\" : path.substr(0, slash);
}

void SetItemText(HWND dlg, int id, const std::u16string& text) {
  if (HWND c = FindDialogItem(dlg, id)) SetWindowTextW(c, reinterpret_cast<LPCWSTR>(text.c_str()));
}

LRESULT SendItem(HWND dlg, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND c = FindDialogItem(dlg, id);
  return c ? CallProc(c, msg, wParam, lParam, "send") : 0;
}

// The name field's text: the edit control's, or what was typed when there is none.
std::u16string NameText(FileDialog& d) {
  HWND edit = FindDialogItem(d.hwnd, kName);
  if (!edit) return d.typed;
  // A negative length is taken as zero. The buffer has room for the terminator, and the length got
  // back is clamped into 0..n before resizing.
  auto n = static_cast<size_t>(std::max<LRESULT>(CallProc(edit, WM_GETTEXTLENGTH, 0, 0, "send"), 0));
  std::u16string text(n + 1, u'\0');
  auto got = CallProc(edit, WM_GETTEXT, n + 1, reinterpret_cast<LPARAM>(text.data()), "send");
  text.resize(static_cast<size_t>(std::clamp<LRESULT>(got, 0, static_cast<LRESULT>(n))));
  return text;
}

void SetName(FileDialog& d, const std::u16string& name) {
  // typed is kept in step so that the name field still works when the dialog has no edit control.
  d.typed = name;
  SetItemText(d.hwnd, kName, name);
}

bool Listed(const FileDialog& d, const std::u16string& name) {
  // A typed pattern replaces the chosen filter. With no filters, or an index out of range, every
  // file is listed.
  if (!d.typedPattern.empty()) return Glob(d.typedPattern, name);
  if (d.filters.empty() || d.filter >= d.filters.size()) return true;
  for (const auto& p : d.filters[d.filter].patterns)
    if (Glob(p, name)) return true;
  return false;
}

// Lists the folder shown: its parent, its folders, then its files that pass the filter.
void Fill(FileDialog& d) {
  d.entries.clear();
  if (d.folder != u"\\") d.entries.push_back({u"..", true});
  std::vector<Entry> files;
  // The root is searched as "\\*" rather than "\\\\*".
  std::u16string pattern = (d.folder == u"\\" ? std::u16string() : d.folder) + u"\\*";
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileW(reinterpret_cast<LPCWSTR>(pattern.c_str()), &found);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
      // Folders are never filtered. Files are gathered apart and appended, so all folders come
      // before any file.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) d.entries.push_back({name, true});
      else if (Listed(d, name)) files.push_back({name, false});
    } while (FindNextFileW(h, &found));
    FindClose(h);
  }
  d.entries.insert(d.entries.end(), files.begin(), files.end());
  SetItemText(d.hwnd, kFolderLabel, d.folder);
  // The list is emptied and refilled from entries in order, which keeps WM_COMMAND's row-to-entry
  // indexing valid.
  SendItem(d.hwnd, kList, kLbResetContent, 0, 0);
  for (const auto& e : d.entries) {
    std::u16string shown = e.folder ? u"[" + e.name + u"]" : e.name;  // folders stand out
    SendItem(d.hwnd, kList, kLbAddString, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  }
  if (board::trace::Enabled("win")) {
    std::u16string names;
    for (const auto& e : d.entries) names += (names.empty() ? u"" : u" ") + (e.folder ? u"[" + e.name + u"]" : e.name);
    board::trace::Log("win", "file dialog lists %s: %s", kernel::Utf16ToUtf8(d.folder).c_str(),
                      kernel::Utf16ToUtf8(names).c_str());
  }
}

void Open(FileDialog& d, const std::u16string& folder) {
  // Opening a folder drops any typed pattern but keeps the chosen filter.
  d.folder = Normalise(folder);
  d.typedPattern.clear();
  Fill(d);
}

void Complain(FileDialog& d, const std::u16string& text) {
  std::u16string title = d.ofn->lpstrTitle ? std::u16string(kernel::Wide(d.ofn->lpstrTitle)) : u"Open";
  MessageBoxW(d.hwnd, reinterpret_cast<LPCWSTR>(text.c_str()), reinterpret_cast<LPCWSTR>(title.c_str()),
              MB_OK | MB_ICONEXCLAMATION);
}

// Gives the chosen file back to the program. False when its buffer is too small.
bool GiveBack(FileDialog& d, const std::u16string& path) {
  OPENFILENAMEW& ofn = *d.ofn;
  // The path needs one more character for its terminator. With nMaxFile 10 and a 12-character
  // path, lpstrFile[0] becomes 13 and the error is FNERR_BUFFERTOOSMALL.
  if (path.size() + 1 > ofn.nMaxFile) {
    // The buffer's first character says how many it would take.
    ofn.lpstrFile[0] = static_cast<WCHAR>(std::min<size_t>(path.size() + 1, 0xFFFF));
    d.error = FNERR_BUFFERTOOSMALL;
    return false;
  }
  std::copy(path.begin(), path.end(), ofn.lpstrFile);
  ofn.lpstrFile[path.size()] = 0;
  // Paths here come from Join and start with a backslash, so nameAt is at least 1. If there were
  // no backslash, npos + 1 would wrap to 0.
  size_t nameAt = path.find_last_of(u'\\') + 1;
  size_t dot = path.find_last_of(u'.');
  ofn.nFileOffset = static_cast<WORD>(nameAt);
  // For "\\a\\b.txt", nameAt is 3 and dot is 4, so nFileExtension is 5. With no dot in the name,
  // it indexes the terminator. A name ending in '.' gives 0.
  if (dot == std::u16string::npos || dot < nameAt) ofn.nFileExtension = static_cast<WORD>(path.size());
  else if (dot + 1 == path.size()) ofn.nFileExtension = 0;
  else ofn.nFileExtension = static_cast<WORD>(dot + 1);
  if (ofn.lpstrFileTitle && ofn.nMaxFileTitle > 0) {
    // The bare name is cut to fit lpstrFileTitle, leaving room for its terminator.
    size_t n = std::min<size_t>(path.size() - nameAt, ofn.nMaxFileTitle - 1);
    std::copy_n(path.begin() + static_cast<ptrdiff_t>(nameAt), n, ofn.lpstrFileTitle);
    ofn.lpstrFileTitle[n] = 0;
  }
  // Reports the 1-based filter index even when a typed pattern did the listing.
  if (!d.filters.empty()) ofn.nFilterIndex = static_cast<DWORD>(d.filter + 1);
  return true;
}

// The user confirmed the name field. True when the dialog is done.
bool Confirm(FileDialog& d) {
  std::u16string name = NameText(d);
  while (!name.empty() && name.back() == u' ') name.pop_back();
  while (!name.empty() && name.front() == u' ') name.erase(name.begin());
  if (name.empty()) return false;
  // A name with '*' or '?' relists the folder by it, and the dialog stays open.
  if (name.find_first_of(u"*?") != std::u16string::npos) {
    d.typedPattern = name;
    Fill(d);
    return false;
  }
  std::u16string path = Join(d.folder, name);
  if (IsFolder(path)) {
    Open(d, path);
    SetName(d, u"");
    return false;
  }
  DWORD flags = d.ofn->Flags;
  bool exists = Attributes(path) != INVALID_FILE_ATTRIBUTES;
  std::u16string ext = d.ofn->lpstrDefExt ? std::u16string(kernel::Wide(d.ofn->lpstrDefExt)) : std::u16string();
  std::u16string lastPart = path.substr(path.find_last_of(u'\\') + 1);
  // The default extension is added only when the file as typed does not exist and its last part
  // has no dot. Existence is then checked again with the extension.
  if (!exists && !ext.empty() && lastPart.find(u'.') == std::u16string::npos) {
    path += u"." + ext;
    exists = Attributes(path) != INVALID_FILE_ATTRIBUTES;
  }
  // A missing folder is reported before a missing file. Each refusal shows a message box and
  // leaves the dialog open.
  if (!exists && (flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST)) && !IsFolder(FolderOf(path))) {
    Complain(d, path + u"\nPath does not exist.\nCheck the path and try again.");
    return false;
  }
  if (!exists && (flags & OFN_FILEMUSTEXIST)) {
    Complain(d, name + u"\nFile not found.\nPlease verify the correct file name was given.");
    return false;
  }
  board::trace::Log("win", "file dialog: %s", kernel::Utf16ToUtf8(path).c_str());
  // Ends the dialog even when the buffer is too small; accepted stays false, so GetOpenFileNameW
  // returns FALSE with the error.
  d.accepted = GiveBack(d, path);
  return true;
}

BOOL CALLBACK FileDialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    // lParam is the FileDialog that GetOpenFileNameW passed through RunModalDialog's param.
    // Messages before this one find no dialog in Of and return FALSE.
    auto* d = reinterpret_cast<FileDialog*>(lParam);
    d->hwnd = hwnd;
    State().open.push_back(d);
    for (const auto& f : d->filters)
      SendItem(hwnd, kTypes, kCbAddString, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    SendItem(hwnd, kTypes, kCbSetCurSel, d->filter, 0);
    Fill(*d);
    SetName(*d, d->typed);
    // The name field has the focus, as the user types there first.
    if (HWND edit = FindDialogItem(hwnd, kName)) {
      SetFocus(edit);
      // Returning FALSE after setting the focus makes the dialog manager record this control as
      // the focus instead of moving to the first tab stop.
      return FALSE;
    }
    // With no edit control, TRUE lets the dialog manager focus the first tab stop.
    return TRUE;
  }
  FileDialog* d = Of(hwnd);
  if (!d) return FALSE;
  switch (msg) {
    case kAnswer:
      // Each kAnswer message takes one queued path. If Confirm refuses it, the dialog stays open
      // for the next one.
      if (!d->answers.empty()) {
        SetName(*d, d->answers.front());
        d->answers.pop_front();
        if (Confirm(*d)) EndDialog(hwnd, IDOK);
      }
      return TRUE;
    case WM_COMMAND: {
      WORD id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDOK) {
        if (Confirm(*d)) EndDialog(hwnd, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
      } else if (id == kList && (code == kLbnSelChange || code == kLbnDblClk)) {
        LRESULT i = SendItem(hwnd, kList, kLbGetCurSel, 0, 0);
        if (i < 0 || static_cast<size_t>(i) >= d->entries.size()) return TRUE;
        // A copy, because Open refills entries, which would invalidate a reference.
        Entry e = d->entries[static_cast<size_t>(i)];
        // A single click on a folder does nothing, while a double click opens it. Any click on a
        // file puts its name in the field, and a double click also confirms it.
        if (code == kLbnDblClk && e.folder) Open(*d, Join(d->folder, e.name));
        else if (!e.folder) SetName(*d, e.name);
        if (code == kLbnDblClk && !e.folder && Confirm(*d)) EndDialog(hwnd, IDOK);
      } else if (id == kTypes && code == kCbnSelChange) {
        LRESULT i = SendItem(hwnd, kTypes, kCbGetCurSel, 0, 0);
        // An out-of-range selection keeps the old filter, but the typed pattern is still cleared
        // and the list refilled.
        if (i >= 0 && static_cast<size_t>(i) < d->filters.size()) d->filter = static_cast<size_t>(i);
        d->typedPattern.clear();
        Fill(*d);
      }
      return TRUE;
    }
    case WM_DESTROY:
      std::erase(State().open, d);
      return TRUE;
    default:
      return FALSE;
  }
}

res::DialogItem Item(WORD atom, const char16_t* text, int id, DWORD style, short x, short y, short cx, short cy) {
  res::DialogItem i;
  i.windowClass.ordinal = atom;
  i.text.isText = true;
  i.text.text = text;
  i.id = static_cast<DWORD>(id);
  // Every control is a visible child whatever style the caller gives. A class is named by its
  // predefined atom only.
  i.style = style | WS_CHILD | WS_VISIBLE;
  i.x = x, i.y = y, i.cx = cx, i.cy = cy;
  return i;
}

// The dialog's template, in dialog units of its 8-point font. It works without any of
// its controls (DS_NOFAILCREATE): the name field then lives in the dialog alone.
res::DialogTemplate Template(const std::u16string& title) {
  res::DialogTemplate t;
  // DS_NOFAILCREATE lets the dialog go on when a control cannot be made, and DS_CENTER places it
  // on the owner or the screen.
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_NOFAILCREATE;
  // Size in dialog units of the 8-point font named below.
  t.cx = 180;
  t.cy = 150;
  t.title = title;
  t.hasFont = true;
  t.pointSize = 8;
  t.typeface = u"System";
  t.items = {
      Item(0x82, u"", kFolderLabel, SS_LEFTNOWORDWRAP | SS_NOPREFIX, 4, 4, 172, 9),
      Item(0x83, u"", kList, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 4, 15, 172, 84),
      Item(0x82, u"Name:", kNameLabel, SS_LEFT, 4, 104, 28, 9),
      Item(0x81, u"", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 34, 102, 142, 12),
      Item(0x82, u"Type:", kTypeLabel, SS_LEFT, 4, 119, 28, 9),
      Item(0x85, u"", kTypes, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 34, 117, 142, 60),
      Item(0x80, u"OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 72, 133, 50, 14),
      Item(0x80, u"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 126, 133, 50, 14),
  };
  return t;
}

}  // namespace

// Also called by the dialog manager's class registration, which clears the open list and the last
// error.
void ResetFileDialogs() { State() = FileDialogState{}; }

bool AnswerFileDialog(const char* path) {
  auto& open = State().open;
  if (open.empty()) return false;
  FileDialog* d = open.back();
  // A null path cancels the innermost dialog. Otherwise the path is queued and a message makes it
  // confirm it. The result is whether the post succeeded.
  if (!path) return Post(d->hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
  d->answers.push_back(kernel::Utf8ToUtf16(path));
  return Post(d->hwnd, kAnswer, 0, 0);
}

}  // namespace user

using namespace user;

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW lpofn) {
  auto& s = State();
  if (user::Enter("GetOpenFileNameW")) {
    s.lastError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  s.lastError = 0;
  // Each failure sets the value that CommDlgExtendedError returns.
  if (!lpofn || lpofn->lStructSize != sizeof(OPENFILENAMEW)) {
    s.lastError = CDERR_STRUCTSIZE;
    return FALSE;
  }
  if (!lpofn->lpstrFile || lpofn->nMaxFile == 0 || (lpofn->hwndOwner && !Find(lpofn->hwndOwner))) {
    s.lastError = CDERR_INITIALIZATION;
    return FALSE;
  }
  FileDialog d;
  d.ofn = lpofn;
  d.filters = ParseFilters(lpofn->lpstrFilter);
  // nFilterIndex is 1-based; 0 or an index past the list keeps the first filter.
  if (lpofn->nFilterIndex >= 1 && lpofn->nFilterIndex <= d.filters.size()) d.filter = lpofn->nFilterIndex - 1;
  // What the buffer holds already: a name to start with, perhaps with its folder.
  std::u16string initial(reinterpret_cast<const char16_t*>(lpofn->lpstrFile),
                         std::find(lpofn->lpstrFile, lpofn->lpstrFile + lpofn->nMaxFile, 0) - lpofn->lpstrFile);
  // Starts in lpstrInitialDir when that is a folder, else in the folder of a path already in the
  // buffer, else at the root.
  std::u16string start = u"\\";
  if (lpofn->lpstrInitialDir && IsFolder(Normalise(kernel::Wide(lpofn->lpstrInitialDir)))) {
    start = Normalise(kernel::Wide(lpofn->lpstrInitialDir));
  } else if (initial.find_first_of(u"\\/") != std::u16string::npos && IsFolder(FolderOf(Normalise(initial)))) {
    start = FolderOf(Normalise(initial));
  }
  d.folder = start;
  size_t slash = initial.find_last_of(u"\\/");
  // Only the buffer's last path part goes into the name field.
  d.typed = slash == std::u16string::npos ? initial : initial.substr(slash + 1);
  std::u16string title = lpofn->lpstrTitle ? std::u16string(kernel::Wide(lpofn->lpstrTitle)) : u"Open";
  board::trace::Log("win", "GetOpenFileNameW(\"%s\") in %s", kernel::Utf16ToUtf8(title).c_str(),
                    kernel::Utf16ToUtf8(start).c_str());
  // d stays alive on this stack for the whole modal run, and the dialog procedure reaches it
  // through the param.
  INT_PTR r = RunModalDialog(nullptr, Template(title), lpofn->hwndOwner, FileDialogProc, reinterpret_cast<LPARAM>(&d));
  // Covers a run in which WM_DESTROY never reached the dialog procedure.
  std::erase(s.open, &d);
  if (r == -1) {
    s.lastError = CDERR_DIALOGFAILURE;
    return FALSE;
  }
  s.lastError = d.error;
  // Cancel gives IDCANCEL with error 0. A too-small buffer gives IDOK but not accepted, so only
  // both together return TRUE.
  return d.accepted && r == IDOK ? TRUE : FALSE;
}

DWORD WINAPI CommDlgExtendedError(void) {
  user::Enter("CommDlgExtendedError");
  return State().lastError;
}
