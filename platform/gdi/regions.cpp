// Rectangle lists: what is left of an area once the windows above it are taken away.
#include <algorithm>

#include "gdi/dc.h"

namespace gdi {

bool Intersect(const RECT& a, const RECT& b, RECT* out) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.left >= r.right || r.top >= r.bottom) return false;
  *out = r;
  return true;
}

void SubtractRect(const RECT& a, const RECT& b, std::vector<RECT>* out) {
  RECT i;
  if (!Intersect(a, b, &i)) {
    if (a.left < a.right && a.top < a.bottom) out->push_back(a);
    return;
  }
  // Bands above and below the overlap, then the pieces left and right of it.
  if (a.top < i.top) out->push_back({a.left, a.top, a.right, i.top});
  if (i.bottom < a.bottom) out->push_back({a.left, i.bottom, a.right, a.bottom});
  if (a.left < i.left) out->push_back({a.left, i.top, i.left, i.bottom});
  if (i.right < a.right) out->push_back({i.right, i.top, a.right, i.bottom});
}

void SubtractFromList(std::vector<RECT>* list, const RECT& b) {
  std::vector<RECT> out;
  for (const auto& r : *list) SubtractRect(r, b, &out);
  list->swap(out);
}

void IntersectList(std::vector<RECT>* list, const RECT& b) {
  std::vector<RECT> out;
  for (const auto& r : *list) {
    RECT i;
    if (Intersect(r, b, &i)) out.push_back(i);
  }
  list->swap(out);
}

}  // namespace gdi
