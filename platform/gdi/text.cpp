// Text: DrawTextW, measuring, and the metrics of the DC's font.
//
// DrawTextW lays text out in lines (broken at line ends, and at spaces with
// DT_WORDBREAK), places each in the rectangle, and draws it in the DC's text colour,
// over a box of the background colour when the background mode is OPAQUE. An ampersand
// underlines the character after it unless DT_NOPREFIX; "&&" shows one.
#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>

#include "kernel/entry.h"
#include "board/trace.h"
#include "calls.h"
#include "gdi/dc.h"
#include "gdi/fonts.h"

namespace {

struct Char {
  char32_t c;
  bool underline;
};
using Line = std::vector<Char>;

// The DC's font, or null with the last error set.
const gdi::fonts::Font* FontOfDc(HDC hdc, gdi::DcState* state) {
  if (!gdi::GetDcState(hdc, state)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  gdi::FontSpec spec;
  gdi::FontOf(state->font, &spec);
  std::string error;
  const gdi::fonts::Font* font = gdi::fonts::Resolve(spec, &error);
  if (!font) {
    board::trace::Log("gdi", "text: %s", error.c_str());
    SetLastError(ERROR_FILE_NOT_FOUND);
  }
  return font;
}

// UTF-16 to characters; an unpaired surrogate stands for itself.
std::vector<char32_t> Decode(LPCWSTR text, size_t n) {
  std::vector<char32_t> out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

int Width(const gdi::fonts::Font& font, const Line& line, size_t from = 0, size_t to = SIZE_MAX) {
  int w = 0;
  for (size_t i = from; i < std::min(to, line.size()); ++i) w += font.GlyphOf(line[i].c).advance;
  return w;
}

// Breaks one line at spaces so that each piece fits `width`; a word longer than the
// width keeps a piece of its own. The spaces at a break are dropped.
void BreakWords(const gdi::fonts::Font& font, const Line& line, int width, std::vector<Line>* out) {
  size_t start = 0;
  while (start < line.size()) {
    size_t end = start, lastFit = start;
    int w = 0;
    bool broke = false;
    while (end < line.size()) {
      int advance = font.GlyphOf(line[end].c).advance;
      if (line[end].c == U' ') lastFit = end;
      if (w + advance > width && line[end].c != U' ' && lastFit > start) {
        broke = true;
        break;
      }
      w += advance;
      ++end;
    }
    size_t cut = broke ? lastFit : line.size();
    out->emplace_back(line.begin() + static_cast<ptrdiff_t>(start), line.begin() + static_cast<ptrdiff_t>(cut));
    start = cut;
    while (start < line.size() && line[start].c == U' ') ++start;
  }
  if (line.empty()) out->push_back({});
}

std::vector<Line> LayOut(const gdi::fonts::Font& font, const std::vector<char32_t>& text, UINT format, int width) {
  // Prefixes first, then line ends.
  Line all;
  bool underlineNext = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < text.size() && text[i + 1] == U'&') {
        all.push_back({U'&', false});
        ++i;
      } else {
        underlineNext = true;
      }
      continue;
    }
    all.push_back({c, underlineNext});
    underlineNext = false;
  }
  std::vector<Line> lines;
  if (format & DT_SINGLELINE) {
    Line one;
    for (const auto& ch : all)
      if (ch.c != U'\r' && ch.c != U'\n') one.push_back(ch);
    lines.push_back(std::move(one));
    return lines;
  }
  Line current;
  auto finish = [&] {
    if (format & DT_WORDBREAK) BreakWords(font, current, width, &lines);
    else lines.push_back(current);
    current.clear();
  };
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].c == U'\r' || all[i].c == U'\n') {
      if (all[i].c == U'\r' && i + 1 < all.size() && all[i + 1].c == U'\n') ++i;
      finish();
      continue;
    }
    current.push_back(all[i]);
  }
  if (!current.empty() || lines.empty()) finish();
  return lines;
}

void DrawLine(const gdi::DcTarget& t, const gdi::fonts::Font& font, const Line& line, int x, int top,
              uint32_t colour) {
  const int baseline = top + font.metrics().ascent;
  for (const auto& ch : line) {
    const gdi::fonts::Glyph& g = font.GlyphOf(ch.c);
    for (int gy = 0; gy < g.height; ++gy)
      for (int gx = 0; gx < g.width; ++gx)
        if (g.on[static_cast<size_t>(gy) * g.width + gx])
          gdi::PutSurfacePixel(t, x + g.left + gx, baseline - g.top + gy, colour);
    if (ch.underline || font.metrics().underline)
      gdi::FillSurface(t, RECT{x, baseline + 1, x + g.advance, baseline + 2}, colour);
    x += g.advance;
  }
}

}  // namespace

int WINAPI DrawTextW(HDC hDC, LPCWSTR lpString, int nCount, LPRECT lpRect, UINT uFormat) {
  if (gdi::Enter("DrawTextW")) return 0;
  // A null text measures as an empty one, whatever count comes with it; drawing one is refused.
  if (!lpString && nCount != 0 && (uFormat & DT_CALCRECT)) {
    lpString = u"";
    nCount = -1;
  }
  if (!lpRect || (!lpString && nCount != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  gdi::DcState state;
  const gdi::fonts::Font* font = FontOfDc(hDC, &state);
  if (!font) return 0;
  gdi::DcTarget t;
  gdi::ResolveDC(hDC, &t);

  size_t n = nCount >= 0 ? static_cast<size_t>(nCount) : std::char_traits<char16_t>::length(lpString);
  // Kept small enough that widths, centring and the DC's origin cannot overflow.
  auto clamp = [](long long v) { return static_cast<LONG>(std::clamp<long long>(v, -(1 << 28), 1 << 28)); };
  RECT r{clamp(lpRect->left), clamp(lpRect->top), clamp(lpRect->right), clamp(lpRect->bottom)};
  std::vector<Line> lines = LayOut(*font, Decode(lpString, n), uFormat, std::max<LONG>(0, r.right - r.left));
  const int lineHeight = font->metrics().height;
  const int textHeight = lineHeight * static_cast<int>(lines.size());
  if (uFormat & DT_CALCRECT) {
    // A count of no characters measures nothing and leaves the rectangle; an empty text
    // is an empty rectangle, one line high on a single line.
    if (nCount == 0) return 0;
    if (n == 0) {
      lpRect->right = lpRect->left;
      lpRect->bottom = (uFormat & DT_SINGLELINE) ? clamp(static_cast<long long>(lpRect->top) + lineHeight)
                                                 : lpRect->top;
      return lineHeight;
    }
    int widest = 0;
    for (const auto& line : lines) widest = std::max(widest, Width(*font, line));
    lpRect->right = clamp(static_cast<long long>(lpRect->left) + widest);
    lpRect->bottom = clamp(static_cast<long long>(lpRect->top) + textHeight);
    return textHeight;
  }

  int top = r.top;
  if (uFormat & DT_SINGLELINE) {
    if (uFormat & DT_VCENTER) top = r.top + (r.bottom - r.top - lineHeight) / 2;
    else if (uFormat & DT_BOTTOM) top = r.bottom - lineHeight;
  }
  // In surface coordinates from here; the rectangle clips unless DT_NOCLIP.
  const int dx = t.origin.x, dy = t.origin.y;
  if (!(uFormat & DT_NOCLIP)) gdi::IntersectList(&t.visible, RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
  const uint32_t ink = gdi::ColorRefToRgb(state.textColour), paper = gdi::ColorRefToRgb(state.bkColour);
  for (const auto& line : lines) {
    int width = Width(*font, line);
    int x = r.left;
    if (uFormat & DT_CENTER) x = r.left + (r.right - r.left - width) / 2;
    else if (uFormat & DT_RIGHT) x = r.right - width;
    if (state.bkMode == OPAQUE) gdi::FillSurface(t, RECT{x + dx, top + dy, x + width + dx, top + lineHeight + dy}, paper);
    DrawLine(t, *font, line, x + dx, top + dy, ink);
    top += lineHeight;
  }
  return textHeight;
}

BOOL WINAPI GetTextExtentPoint32W(HDC hdc, LPCWSTR lpString, int c, LPSIZE lpSize) {
  if (gdi::Enter("GetTextExtentPoint32W")) return FALSE;
  if (!lpSize || c < 0 || (!lpString && c > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DcState state;
  const gdi::fonts::Font* font = FontOfDc(hdc, &state);
  if (!font) return FALSE;
  int width = 0;
  for (char32_t ch : Decode(lpString, static_cast<size_t>(c))) width += font->GlyphOf(ch).advance;
  lpSize->cx = width;
  lpSize->cy = c ? font->metrics().height : 0;  // no characters have no height either
  return TRUE;
}

BOOL WINAPI GetTextMetricsW(HDC hdc, LPTEXTMETRICW lptm) {
  if (gdi::Enter("GetTextMetricsW")) return FALSE;
  if (!lptm) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DcState state;
  const gdi::fonts::Font* font = FontOfDc(hdc, &state);
  if (!font) return FALSE;
  const gdi::fonts::Metrics& m = font->metrics();
  *lptm = TEXTMETRICW{};
  lptm->tmHeight = m.height;
  lptm->tmAscent = m.ascent;
  lptm->tmDescent = m.descent;
  lptm->tmInternalLeading = m.internalLeading;
  lptm->tmAveCharWidth = m.aveCharWidth;
  lptm->tmMaxCharWidth = m.maxCharWidth;
  lptm->tmWeight = m.weight;
  lptm->tmDigitizedAspectX = lptm->tmDigitizedAspectY = 96;
  lptm->tmFirstChar = 0x20;
  lptm->tmLastChar = 0xFFFC;
  lptm->tmDefaultChar = u'?';
  lptm->tmBreakChar = u' ';
  lptm->tmItalic = m.italic;
  lptm->tmUnderlined = m.underline;
  lptm->tmPitchAndFamily = 0x20 | 0x04 | 0x02 | 0x01;  // Swiss, TrueType, vector, variable pitch
  return TRUE;
}
