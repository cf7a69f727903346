// What controls are painted with: system colours, edges, focus marks and icons.
#include <algorithm>

#include "gdi/dc.h"
#include "gdi_fixture.h"

namespace user_test {
namespace {

using Controls = PixelTest;

TEST_F(Controls, SystemColoursChangeForTheWholeBoardAndWindowsAreTold) {
  HWND top = Make("top");
  HWND child = CreateWindowExW(0, u"Rec", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  g_seen.clear();
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(0xC0, 0xC0, 0xC0));

  const INT which[] = {COLOR_BTNFACE, SYS_COLOR_INDEX_FLAG | COLOR_WINDOW};
  const COLORREF colours[] = {RGB(1, 2, 3), RGB(4, 5, 6)};
  ASSERT_TRUE(SetSysColors(2, which, colours));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(4, 5, 6));
  int told = static_cast<int>(std::count_if(g_seen.begin(), g_seen.end(), [](const Seen& s) { return s.msg == WM_SYSCOLORCHANGE; }));
  EXPECT_EQ(told, 1) << "top-level windows only";
  EXPECT_EQ(g_seen.empty() ? nullptr : g_seen.back().hwnd, top);

  // Brushes that name a system colour paint the new one.
  Canvas(2, 1);
  RECT left{0, 0, 1, 1}, right{1, 0, 2, 1};
  FillRect(dc_, &left, GetSysColorBrush(COLOR_BTNFACE));
  FillRect(dc_, &right, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  EXPECT_EQ(At(0, 0), 0x010203u);
  EXPECT_EQ(At(1, 0), 0x040506u);

  // One bad index: nothing changes.
  const INT bad[] = {COLOR_BTNFACE, 99};
  const COLORREF others[] = {RGB(7, 7, 7), RGB(8, 8, 8)};
  EXPECT_FALSE(SetSysColors(2, bad, others));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(SetSysColors(1, nullptr, colours));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));

  // The next program on the board starts with them.
  DeleteDC(dc_);
  dc_ = nullptr;
  Reopen("");
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(1, 2, 3));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), RGB(4, 5, 6));
  EXPECT_EQ(GetSysColor(COLOR_BTNSHADOW), RGB(0x80, 0x80, 0x80));
}

TEST_F(Controls, EdgesTakeTheirColoursFromTheLight) {
  const std::vector<std::pair<char, uint32_t>> names = {
      {'L', 0xDFDFDF}, {'D', 0x000000}, {'H', 0xFFFFFF}, {'S', 0x808080}, {'F', 0xC0C0C0}, {'.', 0x123456}};
  struct Case {
    const char* name;
    UINT edge, flags;
    std::vector<std::string> rows;
    RECT after;
  };
  const Case cases[] = {
      {"raised, filled, adjusted", EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST,
       {"LLLLD", "LHHSD", "LHFSD", "LSSSD", "DDDDD"}, {2, 2, 3, 3}},
      {"sunken, soft", EDGE_SUNKEN, BF_RECT | BF_SOFT, {"DDDDH", "DSSLH", "DS.LH", "DLLLH", "HHHHH"}, {0, 0, 5, 5}},
      {"raised, top and left only", EDGE_RAISED, BF_TOP | BF_LEFT, {"LLLLL", "LHHHH", "LH...", "LH...", "LH..."}, {0, 0, 5, 5}},
      {"flat", EDGE_RAISED, BF_RECT | BF_FLAT, {"SSSSS", "SFFFS", "SF.FS", "SFFFS", "SSSSS"}, {0, 0, 5, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (dc_) DeleteDC(dc_), DeleteObject(bitmap_);
    Canvas(5, 5, 0x123456);
    RECT r{0, 0, 5, 5};
    EXPECT_TRUE(DrawEdge(dc_, &r, c.edge, c.flags));
    EXPECT_EQ(Rows(names), c.rows);
    EXPECT_TRUE(EqualRect(&r, &c.after));
  }
  EXPECT_FALSE(DrawEdge(dc_, nullptr, EDGE_RAISED, BF_RECT));
  RECT r{0, 0, 5, 5};
  EXPECT_FALSE(DrawEdge(reinterpret_cast<HDC>(0x77), &r, EDGE_RAISED, BF_RECT));
}

TEST_F(Controls, AFocusMarkInvertsEveryOtherBorderPixelAndComesOffAgain) {
  Canvas(5, 4);
  RECT r{0, 0, 4, 3};
  EXPECT_TRUE(DrawFocusRect(dc_, &r));
  const std::vector<std::pair<char, uint32_t>> names = {{'#', 0x000000}, {'.', 0xFFFFFF}};
  EXPECT_EQ(Rows(names), (std::vector<std::string>{"#.#..", "...#.", "#.#..", "....."}));
  EXPECT_TRUE(DrawFocusRect(dc_, &r));
  EXPECT_EQ(Count(0xFFFFFF), 20);
  RECT wild{-0x7FFFFFFF, -0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  EXPECT_TRUE(DrawFocusRect(dc_, &wild)) << "a huge mark walks only what is on the surface";
  EXPECT_FALSE(DrawFocusRect(dc_, nullptr));
}

TEST_F(Controls, IconsShowThroughTheirMask) {
  // Red where the mask is clear; the screen where it is set; inverted where both are.
  HICON icon = gdi::CreateIconFromPixels(3, 1, {0xFF0000, 0x000000, 0xFFFFFF}, {0, 1, 1});
  ASSERT_NE(icon, nullptr);
  Canvas(6, 3, 0x00FF00);
  EXPECT_TRUE(DrawIcon(dc_, 0, 0, icon));
  EXPECT_EQ(At(0, 0), 0xFF0000u);
  EXPECT_EQ(At(1, 0), 0x00FF00u);
  EXPECT_EQ(At(2, 0), 0xFF00FFu);
  EXPECT_TRUE(DrawIconEx(dc_, 0, 1, icon, 6, 2, 0, nullptr, DI_NORMAL)) << "stretched to 6 x 2";
  EXPECT_EQ(At(1, 2), 0xFF0000u);
  EXPECT_EQ(At(3, 2), 0x00FF00u);
  EXPECT_EQ(At(5, 1), 0xFF00FFu);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  EXPECT_FALSE(DrawIcon(dc_, 0, 0, icon));
  EXPECT_EQ(gdi::CreateIconFromPixels(2, 2, {0, 0, 0, 0}, {0}), nullptr) << "a short mask";
}

}  // namespace
}  // namespace user_test
