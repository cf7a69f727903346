// Message maps: the chain from a class's map to its bases', searched most derived first.
#include <afxwin.h>

// The root map has no base and only the null-handler entry that ends every entry list.
const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  // The search starts at the most derived map and follows pfnGetBaseMap. The first match wins, so
  // a derived entry hides a base one.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->pfnCall; ++e) {
      if (e->nMessage != nMessage) continue;
      // Commands must also match the notification code and fall within nID..nLastID. Other
      // messages match on the message alone.
      if (nMessage == WM_COMMAND && (e->nCode != nCode || nID < e->nID || nID > e->nLastID)) continue;
      return e;
    }
  }
  return nullptr;
}
