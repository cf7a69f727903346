// Device contexts of windows and of the screen, painting and GDI objects.
#include <gtest/gtest.h>

#include <cstring>

#include "board/screen.h"
#include "gdi/dc.h"
#include "message_log.h"

namespace user_test {
namespace {

class Gdi : public UserTest {
 protected:
  uint32_t Pixel(int x, int y) { return board::TheScreen().GetPixel(x, y); }
  uint32_t Desktop() { return OnScreen(board::kDesktopColour); }
};

TEST_F(Gdi, AWindowDcStartsAtTheClientAreaAndIsClippedToIt) {
  HWND a = Make("a", WS_VISIBLE, 0, {100, 50, 300, 200});
  HDC dc = GetDC(a);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(WindowFromDC(dc), a);
  gdi::DcTarget t;
  ASSERT_TRUE(gdi::ResolveDC(dc, &t));
  EXPECT_EQ(t.hwnd, a);
  EXPECT_EQ(t.area.left, 100);
  EXPECT_EQ(t.area.top, 50);

  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RECT beyond{-10, -10, 400, 400};
  EXPECT_TRUE(FillRect(dc, &beyond, black));
  EXPECT_EQ(Pixel(100, 50), 0u);
  EXPECT_EQ(Pixel(299, 199), 0u);
  EXPECT_EQ(Pixel(99, 50), Desktop());
  EXPECT_EQ(Pixel(300, 199), Desktop());
  EXPECT_EQ(Pixel(100, 200), Desktop());

  EXPECT_EQ(SetPixel(dc, 0, 0, RGB(255, 0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 200, 0), CLR_INVALID) << "outside the client area";
  EXPECT_EQ(ReleaseDC(a, dc), 1);
  EXPECT_EQ(ReleaseDC(a, dc), 0);
  EXPECT_EQ(FillRect(dc, &beyond, black), 0) << "a released DC draws nothing";
}

TEST_F(Gdi, ADcOfAWindowThatIsGoneDrawsNowhere) {
  HWND a = Make("a", WS_VISIBLE, 0, {0, 0, 50, 50});
  HDC dc = GetDC(a);
  DestroyWindow(a);
  RECT r{0, 0, 50, 50};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(Pixel(10, 10), Desktop());
  EXPECT_EQ(WindowFromDC(dc), a);
  EXPECT_EQ(ReleaseDC(a, dc), 1);
}

TEST_F(Gdi, BeginPaintErasesWithTheClassBrush) {
  struct Case {
    const char* cls;
    HBRUSH brush;
    BOOL fErase;
    uint32_t pixel;  // 0xFFFFFFFF: the desktop stays
  };
  const Case cases[] = {
      {"White", static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)), FALSE, 0xFFFFFF},
      {"SysColour", reinterpret_cast<HBRUSH>(COLOR_WINDOWFRAME + 1), FALSE, 0x000000},
      {"None", nullptr, TRUE, 0xFFFFFFFF},
  };
  static PAINTSTRUCT ps;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cls);
    Reopen("");
    std::u16string name(c.cls, c.cls + std::strlen(c.cls));
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m != WM_PAINT) return DefWindowProcW(h, m, w, l);
      BeginPaint(h, &ps);
      EndPaint(h, &ps);
      return 0;
    };
    wc.lpszClassName = name.c_str();
    wc.hbrBackground = c.brush;
    ASSERT_NE(RegisterClassW(&wc), 0);
    HWND h = CreateWindowExW(0, name.c_str(), u"", WS_VISIBLE, 10, 10, 40, 40, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(h);
    EXPECT_EQ(ps.fErase, c.fErase);
    EXPECT_EQ(ps.rcPaint.right, 40);
    EXPECT_EQ(Pixel(20, 20), c.pixel == 0xFFFFFFFF ? Desktop() : c.pixel);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(h, &update, FALSE)) << "painting validated the window";
  }
}

TEST_F(Gdi, GetDcFailures) {
  Reopen("fault call GetDC error 8\n");
  HWND a = Make("a");
  EXPECT_EQ(GetDC(a), nullptr);
  EXPECT_EQ(GetLastError(), 8u);
  EXPECT_EQ(GetDC(reinterpret_cast<HWND>(0x999)), nullptr);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(WindowFromDC(screen), nullptr);
  EXPECT_EQ(ReleaseDC(a, screen), 0) << "given back with the wrong window";
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
}

TEST_F(Gdi, ObjectsInUseAreNotDeleted) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  ASSERT_NE(red, nullptr);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, red);
  EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(red));
  SelectObject(dc, old);
  EXPECT_TRUE(DeleteObject(red));
  EXPECT_FALSE(DeleteObject(red));
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(SelectObject(dc, red), nullptr) << "a deleted brush cannot be selected";
  EXPECT_EQ(GetStockObject(99), nullptr);
  RECT r{0, 0, 1, 1};
  EXPECT_EQ(FillRect(dc, &r, red), 0);
  EXPECT_EQ(FillRect(dc, nullptr, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
  ReleaseDC(nullptr, dc);
}

}  // namespace
}  // namespace user_test
