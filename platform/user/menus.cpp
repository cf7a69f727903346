// Menu objects and LoadMenuW: a menu is a list of items, each a command, a separator or
// a popup that owns its own menu. Destroying a menu destroys its popups.
#include <map>

#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/strings.h"
#include "kernel/entry.h"
#include "resource_reader.h"
#include "window_manager.h"

namespace user::res {
namespace {

// NewMenu increments before use, so the first menu is kMenuBase + 1, and no handle is ever
// kMenuBase itself or null.
constexpr uintptr_t kMenuBase = 0x00B40000;
constexpr int kMaxDepth = 16;  // deeper nesting than any menu has: the template is bad
// The only bits EnableMenuItem replaces and reports back.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED;

struct Menu {
  bool popup = false;
  std::vector<MenuItem> items;
};

// Menus are keyed by their handle's value. Destroyed handles are not reused until ResetMenus
// restarts the count.
struct MenuState {
  std::map<uintptr_t, Menu> menus;
  uintptr_t next = kMenuBase;
};

MenuState& State() {
  static MenuState& s = *new MenuState;
  return s;
}

}  // namespace

// Numbering starts again at kMenuBase + 1, so a handle kept from before a reset may name a new
// menu afterwards.
void ResetMenus() { State() = MenuState{}; }

namespace {

Menu* FindMenu(HMENU menu) {
  auto& menus = State().menus;
  auto it = menus.find(reinterpret_cast<uintptr_t>(menu));
  return it == menus.end() ? nullptr : &it->second;
}

// Sets the last error only when the handle is unknown; on success the error is left as it was.
Menu* FindMenuOrFail(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

HMENU NewMenu(bool popup) {
  auto& s = State();
  uintptr_t v = ++s.next;
  s.menus[v].popup = popup;
  return reinterpret_cast<HMENU>(v);
}

// The popup handles are copied out first because erasing the menu frees its item list. A handle
// that is already gone is skipped, so a popup reached twice is destroyed once.
void Destroy(HMENU menu) {
  Menu* m = FindMenu(menu);
  if (!m) return;
  std::vector<HMENU> popups;
  for (const auto& item : m->items)
    if (item.submenu) popups.push_back(item.submenu);
  State().menus.erase(reinterpret_cast<uintptr_t>(menu));
  for (HMENU p : popups) Destroy(p);
}

// Each item is a flags word, then an id word unless it is a popup, then its text. A popup's own
// items follow it at once, and MF_END closes the current level. Levels 0 to 16 are read; a
// seventeenth level of nesting fails.
DWORD ParseLevel(Reader& r, int depth, std::vector<MenuTemplateItem>* items) {
  if (depth > kMaxDepth) return ERROR_INVALID_DATA;
  for (;;) {
    MenuTemplateItem item;
    WORD flags = r.Word();
    if (!(flags & MF_POPUP)) item.id = r.Word();
    item.text = r.Text();
    if (!r.ok()) return ERROR_INVALID_DATA;
    // MF_END is dropped here, so built menus keep only the item's own flags.
    item.flags = flags & ~MF_END;
    if (flags & MF_POPUP) {
      if (DWORD error = ParseLevel(r, depth + 1, &item.items)) return error;
    } else if (item.id == 0 && item.text.empty()) {
      item.flags |= MF_SEPARATOR;
    }
    items->push_back(std::move(item));
    if (flags & MF_END) return 0;
  }
}

// Handles are numbered depth first. For a template [File popup [Open], Exit], the menu is
// kMenuBase + 1 and File's popup is kMenuBase + 2.
HMENU Build(const std::vector<MenuTemplateItem>& items, bool popup) {
  HMENU menu = NewMenu(popup);
  for (const auto& t : items) {
    MenuItem item;
    item.flags = t.flags;
    item.id = t.id;
    item.text = t.text;
    if (t.flags & MF_POPUP) item.submenu = Build(t.items, true);
    FindMenu(menu)->items.push_back(std::move(item));
  }
  return menu;
}

// The item a command id names, in the menu or any of its popups.
MenuItem* ItemByCommand(HMENU menu, UINT id, int depth = 0) {
  Menu* m = FindMenu(menu);
  if (!m || depth > kMaxDepth) return nullptr;
  for (auto& item : m->items) {
    if (!(item.flags & MF_POPUP) && !(item.flags & MF_SEPARATOR) && item.id == id) return &item;
    if (item.submenu)
      if (MenuItem* inner = ItemByCommand(item.submenu, id, depth + 1)) return inner;
  }
  return nullptr;
}

MenuItem* ItemOf(HMENU menu, UINT which, UINT flags) {
  // By position, only the given menu's own items count. By command, its popups are searched too.
  if (!(flags & MF_BYPOSITION)) return ItemByCommand(menu, which);
  Menu* m = FindMenu(menu);
  if (!m || which >= m->items.size()) return nullptr;
  return &m->items[which];
}

}  // namespace

DWORD ParseMenuTemplate(Bytes data, std::vector<MenuTemplateItem>* items) {
  items->clear();
  Reader r(data);
  WORD version = r.Word();
  WORD headerSize = r.Word();
  if (!r.ok()) return ERROR_INVALID_DATA;
  if (version != 0) return ERROR_NOT_SUPPORTED;  // extended menu templates are not read
  // headerSize counts the bytes after the two header words.
  r.Skip(headerSize);
  return ParseLevel(r, 0, items);
}

// Points at the menu's live list, so later changes to the menu show through it. The pointer lasts
// only until the menu is destroyed or the menus are reset.
const std::vector<MenuItem>* MenuItems(HMENU menu) {
  Menu* m = FindMenu(menu);
  return m ? &m->items : nullptr;
}

}  // namespace user::res

using namespace user::res;

HMENU WINAPI LoadMenuW(HINSTANCE hInstance, LPCWSTR lpMenuName) {
  if (user::Enter("LoadMenuW")) return nullptr;
  DWORD error = 0;
  // Find sets error when there is no such resource, so the trace and SetLastError report its code.
  const Entry* e = Find(hInstance, lpMenuName, RT_MENU, &error);
  std::vector<MenuTemplateItem> items;
  if (e) error = ParseMenuTemplate(e->data, &items);
  if (!e || error) {
    board::trace::Log("win", "LoadMenuW(%s) fails (error %u)", user::Narrow(lpMenuName).c_str(), error);
    SetLastError(error);
    return nullptr;
  }
  // The loaded menu is a menu bar, not a popup; only the popups inside it are marked as popups.
  return Build(items, false);
}

HMENU WINAPI CreateMenu(void) {
  if (user::Enter("CreateMenu")) return nullptr;
  return NewMenu(false);
}

HMENU WINAPI CreatePopupMenu(void) {
  if (user::Enter("CreatePopupMenu")) return nullptr;
  return NewMenu(true);
}

BOOL WINAPI AppendMenuW(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCWSTR lpNewItem) {
  if (user::Enter("AppendMenuW")) return FALSE;
  if (!FindMenuOrFail(hMenu)) return FALSE;
  MenuItem item;
  // These flags only choose how to act on the menu, so they are not stored with the item.
  item.flags = uFlags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (uFlags & MF_POPUP) {
    // For a popup, uIDNewItem carries the submenu's handle, not a command id.
    HMENU sub = reinterpret_cast<HMENU>(uIDNewItem);
    // A popup belongs to one place; it must be a menu and not the menu itself.
    if (!FindMenu(sub) || sub == hMenu) {
      SetLastError(ERROR_INVALID_MENU_HANDLE);
      return FALSE;
    }
    item.submenu = sub;
  } else {
    item.id = static_cast<UINT>(uIDNewItem);
  }
  // Separators, bitmaps and owner-drawn items keep no text, even when lpNewItem is given.
  if (!(uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && lpNewItem)
    item.text = std::u16string(kernel::Wide(lpNewItem));
  FindMenu(hMenu)->items.push_back(std::move(item));
  return TRUE;
}

HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  if (user::Enter("GetSubMenu")) return nullptr;
  Menu* m = FindMenuOrFail(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return nullptr;
  // A command item has no submenu, so this gives null without setting an error.
  return m->items[nPos].submenu;
}

int WINAPI GetMenuItemCount(HMENU hMenu) {
  if (user::Enter("GetMenuItemCount")) return -1;
  Menu* m = FindMenuOrFail(hMenu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

// A popup has no command id: it gives -1, as a position past the end does.
UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  if (user::Enter("GetMenuItemID")) return static_cast<UINT>(-1);
  Menu* m = FindMenuOrFail(hMenu);
  if (!m || nPos < 0 || static_cast<size_t>(nPos) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& item = m->items[nPos];
  return item.submenu ? static_cast<UINT>(-1) : item.id;
}

// Both give the item's previous state, or -1 when the menu has no such item.
BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  if (user::Enter("EnableMenuItem")) return static_cast<UINT>(-1);
  if (!FindMenuOrFail(hMenu)) return -1;
  MenuItem* item = ItemOf(hMenu, uIDEnableItem, uEnable);
  if (!item) return -1;
  UINT previous = item->flags & kStateFlags;
  // For an item that is grayed, EnableMenuItem with MF_ENABLED (0) clears the bit and returns
  // MF_GRAYED. Other bits in uEnable, such as MF_BYPOSITION, are not stored.
  item->flags = (item->flags & ~kStateFlags) | (uEnable & kStateFlags);
  return static_cast<BOOL>(previous);
}

DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  if (user::Enter("CheckMenuItem")) return static_cast<DWORD>(-1);
  if (!FindMenuOrFail(hMenu)) return static_cast<DWORD>(-1);
  MenuItem* item = ItemOf(hMenu, uIDCheckItem, uCheck);
  if (!item) return static_cast<DWORD>(-1);
  DWORD previous = item->flags & MF_CHECKED;
  // Only MF_CHECKED is copied from uCheck, so MF_UNCHECKED (0) clears the check and the previous
  // MF_CHECKED is returned.
  item->flags = (item->flags & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return previous;
}

BOOL WINAPI DestroyMenu(HMENU hMenu) {
  if (user::Enter("DestroyMenu")) return FALSE;
  if (!FindMenuOrFail(hMenu)) return FALSE;
  // The menu's popups are destroyed along with it.
  Destroy(hMenu);
  return TRUE;
}
