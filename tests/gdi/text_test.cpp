// Text drawn with real glyphs: where it lands, its colours, sizes and clipping.
#include <algorithm>

#include "gdi_fixture.h"

namespace user_test {
namespace {

class Text : public PixelTest {
 protected:
  SIZE Extent(const char16_t* s) {
    SIZE size{};
    EXPECT_TRUE(GetTextExtentPoint32W(dc_, s, static_cast<int>(std::char_traits<char16_t>::length(s)), &size));
    return size;
  }
};

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST_F(Text, AGlyphLandsInTheTextColourOverTheBackgroundBox) {
  Canvas(40, 30);
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_GT(tm.tmHeight, 8);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  EXPECT_GT(tm.tmAveCharWidth, 2);
  SIZE size = Extent(u"H");
  EXPECT_EQ(size.cy, tm.tmHeight);

  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkColor(dc_, RGB(0, 0, 255));
  RECT r{2, 3, 40, 30};
  EXPECT_EQ(DrawTextW(dc_, u"H", -1, &r, DT_LEFT | DT_TOP), tm.tmHeight);
  // Opaque: the cell is blue, the glyph red inside it, nothing else touched.
  RECT cell{2, 3, 2 + size.cx, 3 + size.cy};
  RECT ink = Box(kRed), all = Box(kBlue);
  UnionRect(&all, &all, &ink);
  EXPECT_TRUE(EqualRect(&all, &cell));
  EXPECT_GT(Count(kRed), 10) << "the H has two stems and a bar";
  EXPECT_EQ(Count(kRed) + Count(kBlue) + Count(kWhite), 40 * 30) << "one bit deep: no blended pixels";
  EXPECT_LT(ink.bottom, 3 + tm.tmAscent + 1) << "the H stands on the baseline";

  // Transparent: only the glyph.
  FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  EXPECT_EQ(SetBkMode(dc_, TRANSPARENT), OPAQUE);
  DrawTextW(dc_, u"H", 1, &r, 0);
  EXPECT_EQ(Count(kBlue), 0);
  RECT again = Box(kRed);
  EXPECT_TRUE(EqualRect(&again, &ink));
  EXPECT_EQ(SetBkMode(dc_, 7), 0) << "no such mode";
}

TEST_F(Text, PlacementInTheRectangle) {
  Canvas(60, 40);
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkMode(dc_, TRANSPARENT);
  SIZE size = Extent(u"Ag");
  RECT box{0, 0, 60, 40};
  DrawTextW(dc_, u"Ag", -1, &box, DT_SINGLELINE);
  RECT topLeft = Box(kRed);
  struct Case {
    const char* name;
    UINT format;
    int dx, dy;
  };
  const Case cases[] = {
      {"centre", DT_CENTER | DT_SINGLELINE, (60 - size.cx) / 2, 0},
      {"right", DT_RIGHT | DT_SINGLELINE, 60 - size.cx, 0},
      {"middle", DT_CENTER | DT_VCENTER | DT_SINGLELINE, (60 - size.cx) / 2, (40 - size.cy) / 2},
      {"bottom", DT_BOTTOM | DT_SINGLELINE, 0, 40 - size.cy},
      {"VCENTER needs SINGLELINE", DT_VCENTER, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FillRect(dc_, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    RECT r = box;
    DrawTextW(dc_, u"Ag", -1, &r, c.format);
    RECT ink = Box(kRed), expected = topLeft;
    OffsetRect(&expected, c.dx, c.dy);
    EXPECT_TRUE(EqualRect(&ink, &expected)) << ink.left << "," << ink.top << " not " << expected.left << "," << expected.top;
  }
}

TEST_F(Text, CalcRectMeasuresLinesWordsAndPrefixes) {
  Canvas(40, 40);
  const int h = Extent(u"x").cy;
  const int aa = Extent(u"aa").cx, a = Extent(u"a").cx;
  struct Case {
    const char* name;
    const char16_t* text;
    UINT format;
    LONG width;  // of the rectangle given
    LONG right, bottom;
  };
  const Case cases[] = {
      {"one line", u"aa", DT_SINGLELINE, 1000, aa, h},
      {"line ends", u"aa\r\na\nb", 0, 1000, aa, 3 * h},
      {"line ends ignored on one line", u"a\na", DT_SINGLELINE, 1000, aa, h},
      {"words broken to the width", u"aa aa aa", DT_WORDBREAK, aa + 1, aa, 3 * h},
      {"a word wider than the line keeps its own", u"aaaa a", DT_WORDBREAK, a, Extent(u"aaaa").cx, 2 * h},
      {"prefix taken out", u"&a&&", 0, 1000, Extent(u"a&").cx, h},
      {"no prefix", u"&a", DT_NOPREFIX, 1000, Extent(u"&a").cx, h},
      {"empty: an empty rectangle", u"", 0, 1000, 0, 0},
      {"empty on one line: one line high", u"", DT_SINGLELINE, 1000, 0, h},
      {"no text at all: an empty rectangle", nullptr, 0, 1000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RECT r{1, 2, 1 + c.width, 40};
    EXPECT_NE(DrawTextW(dc_, c.text, -1, &r, c.format | DT_CALCRECT), 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 2);
    EXPECT_EQ(r.right - r.left, c.right);
    EXPECT_EQ(r.bottom - r.top, c.bottom);
  }
  // A count of no characters measures nothing: 0, the rectangle as it was.
  RECT r{1, 2, 30, 40};
  EXPECT_EQ(DrawTextW(dc_, u"abc", 0, &r, DT_CALCRECT), 0);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}), (std::vector<LONG>{1, 2, 30, 40}));
  EXPECT_EQ(Count(kWhite), 40 * 40) << "measuring draws nothing";
}

TEST_F(Text, TheRectangleClipsUnlessToldNot) {
  Canvas(40, 20);
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkMode(dc_, TRANSPARENT);
  RECT r{0, 0, 5, 20};
  DrawTextW(dc_, u"WWW", -1, &r, DT_SINGLELINE);
  RECT clipped = Box(kRed);
  EXPECT_GT(Count(kRed), 0);
  EXPECT_LE(clipped.right, 5);
  DrawTextW(dc_, u"WWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Box(kRed).right, 5);
  // A prefixed character is underlined on the line under the baseline.
  FillRect(dc_, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  RECT all{0, 0, 40, 20};
  FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  TEXTMETRICW tm{};
  GetTextMetricsW(dc_, &tm);
  DrawTextW(dc_, u"&_", -1, &all, 0);
  int underline = 0;
  for (int x = 0; x < 40; ++x) underline += At(x, tm.tmAscent + 1) == kRed;
  EXPECT_EQ(underline, Extent(u"_").cx);
  // "&&" shows an ampersand as it is, underlined nothing.
  auto drawn = [&](const char16_t* text, UINT format) {
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextW(dc_, text, -1, &all, format);
    return Rows({{'#', kRed}, {'.', kWhite}});
  };
  EXPECT_EQ(drawn(u"&&", 0), drawn(u"&", DT_NOPREFIX));
}

TEST_F(Text, FontsBySizeAndWeight) {
  Canvas(4, 4);
  TEXTMETRICW system{}, gui{}, big{}, bold{};
  GetTextMetricsW(dc_, &system);
  SelectObject(dc_, GetStockObject(DEFAULT_GUI_FONT));
  GetTextMetricsW(dc_, &gui);
  EXPECT_EQ(gui.tmHeight, system.tmHeight);

  LOGFONTW lf{};
  lf.lfHeight = -24;
  lf.lfWeight = FW_NORMAL;
  HFONT large = CreateFontIndirectW(&lf);
  lf.lfHeight = system.tmHeight;  // a cell height
  lf.lfWeight = FW_BOLD;
  HFONT heavy = CreateFontIndirectW(&lf);
  ASSERT_NE(large, nullptr);
  HGDIOBJ old = SelectObject(dc_, large);
  GetTextMetricsW(dc_, &big);
  EXPECT_GE(big.tmHeight - big.tmInternalLeading, 23);
  EXPECT_LE(big.tmHeight - big.tmInternalLeading, 25);
  SelectObject(dc_, heavy);
  GetTextMetricsW(dc_, &bold);
  EXPECT_EQ(bold.tmWeight, FW_BOLD);
  EXPECT_LE(bold.tmHeight, system.tmHeight) << "a positive height is the cell's";
  EXPECT_GE(bold.tmHeight, system.tmHeight - 2);
  EXPECT_GT(Extent(u"m").cx, 0);

  LOGFONTW back{};
  EXPECT_EQ(GetObjectW(heavy, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_FALSE(DeleteObject(heavy)) << "still selected";
  SelectObject(dc_, old);
  EXPECT_TRUE(DeleteObject(heavy));
  EXPECT_TRUE(DeleteObject(large));
}

TEST_F(Text, TheDevicesFaceWithACjkFallback) {
  Canvas(120, 40);
  SetTextColor(dc_, RGB(255, 0, 0));
  SetBkMode(dc_, TRANSPARENT);
  // The system font has Tahoma's metrics: the recorder's first name fits inside its
  // 75-pixel column and the list's 2-pixel margin, where DejaVu Sans (79) was clipped.
  TEXTMETRICW tm{};
  ASSERT_TRUE(GetTextMetricsW(dc_, &tm));
  EXPECT_EQ(tm.tmHeight, 14);
  EXPECT_EQ(tm.tmAscent, 12);
  EXPECT_EQ(Extent(u"Record0.wav").cx, 71);
  SIZE none{9, 9};
  EXPECT_TRUE(GetTextExtentPoint32W(dc_, u"abc", 0, &none));
  EXPECT_EQ((std::vector<LONG>{none.cx, none.cy}), (std::vector<LONG>{0, 0})) << "no characters, no height";

  // Characters the face lacks come from the CJK face: each its own glyph, with ink,
  // not the one missing-glyph box for all of them.
  auto inkOf = [&](const char16_t* c) {
    RECT all{0, 0, 120, 40};
    FillRect(dc_, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawTextW(dc_, reinterpret_cast<LPCWSTR>(c), -1, &all, DT_SINGLELINE | DT_NOPREFIX);
    std::vector<bool> on;
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 120; ++x) on.push_back(At(x, y) == kRed);
    return on;
  };
  std::vector<bool> record = inkOf(u"\u5F55"), sound = inkOf(u"\u97F3");
  EXPECT_GT(std::count(record.begin(), record.end(), true), 20);
  EXPECT_NE(record, sound);
  EXPECT_GT(Extent(u"\u5F55\u97F3.wav").cx, Extent(u".wav").cx + 2 * 10) << "two full-width characters";
}

TEST_F(Text, BadArgumentsFailCleanly) {
  Canvas(4, 4);
  RECT r{0, 0, 4, 4};
  SIZE size{};
  EXPECT_EQ(DrawTextW(dc_, u"a", -1, nullptr, 0), 0);
  EXPECT_EQ(DrawTextW(dc_, nullptr, 3, &r, 0), 0);
  EXPECT_EQ(DrawTextW(reinterpret_cast<HDC>(0x55), u"a", -1, &r, 0), 0);
  EXPECT_FALSE(GetTextExtentPoint32W(dc_, u"a", -1, &size));
  EXPECT_FALSE(GetTextExtentPoint32W(dc_, u"a", 1, nullptr));
  EXPECT_FALSE(GetTextMetricsW(reinterpret_cast<HDC>(0x55), nullptr));
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
  RECT wild{-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  EXPECT_GT(DrawTextW(dc_, u"a\xD800 b", -1, &wild, DT_CENTER | DT_WORDBREAK), 0) << "an unpaired surrogate is a character";
  EXPECT_EQ(Count(kWhite), 16);
}

}  // namespace
}  // namespace user_test
