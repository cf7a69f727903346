// Memory device contexts, bitmaps and block transfers between the screen, windows and
// memory, with what a DC holds selected.
#include <gtest/gtest.h>

#include "board/screen.h"
#include "gdi/dc.h"
#include "gdi_fixture.h"
#include "message_log.h"

namespace user_test {
namespace {

class Surfaces : public UserTest {
 protected:
  uint32_t Pixel(int x, int y) { return board::TheScreen().GetPixel(x, y); }
  HDC Memory(int w, int h, uint32_t fill, uint32_t** bits, HBITMAP* bitmap) {
    return MemoryCanvas(w, h, fill, bits, bitmap);
  }
};

TEST_F(Surfaces, AMemoryDcDrawsIntoItsBitmapAndBackOntoAWindow) {
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  ASSERT_NE(mem, nullptr);
  EXPECT_EQ(GetObjectType(mem), static_cast<DWORD>(OBJ_MEMDC));
  HBITMAP bmp = CreateCompatibleBitmap(screen, 4, 3);
  ASSERT_NE(bmp, nullptr);
  HGDIOBJ first = SelectObject(mem, bmp);
  ASSERT_NE(first, nullptr) << "a memory DC starts with a bitmap of its own";
  EXPECT_EQ(GetCurrentObject(mem, OBJ_BITMAP), bmp);

  BITMAP bm{};
  EXPECT_EQ(GetObjectW(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 16) << "the board's screen is RGB565";
  EXPECT_EQ(bm.bmWidthBytes, 8);
  EXPECT_EQ(GetObjectW(bmp, 0, nullptr), static_cast<int>(sizeof bm)) << "no buffer: the size needed";

  RECT all{0, 0, 4, 3}, right{2, 0, 10, 10};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  FillRect(mem, &right, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  EXPECT_EQ(SetPixel(mem, 1, 2, RGB(255, 0, 0)), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 4, 0), CLR_INVALID) << "off the bitmap";
  EXPECT_EQ(SetPixel(mem, 3, 1, RGB(0x12, 0x34, 0x56)), RGB(0x10, 0x34, 0x52)) << "what RGB565 holds";

  // Onto a window whose left part is off the screen: only the visible part changes.
  HWND a = Make("a", WS_VISIBLE, 0, {-1, 10, 100, 100});
  UpdateWindow(a);
  HDC dc = GetDC(a);
  EXPECT_TRUE(BitBlt(dc, 0, 0, 4, 3, mem, 0, 0, SRCCOPY));
  const struct {
    int x, y;
    uint32_t rgb;
  } expected[] = {{0, 10, 0xFFFFFF}, {1, 10, 0x000000}, {2, 12, 0x000000}, {0, 12, 0xFF0000}, {3, 10, 0xFFFFFF}};
  for (const auto& e : expected) EXPECT_EQ(Pixel(e.x, e.y), e.rgb) << e.x << "," << e.y;

  // And back: the window's pixel lands in the bitmap at the origin set on the DC.
  SetPixel(dc, 50, 50, RGB(0, 0, 255));
  SetViewportOrgEx(mem, 1, 1, nullptr);
  EXPECT_TRUE(BitBlt(mem, 0, 0, 1, 1, dc, 50, 50, SRCCOPY));
  SetViewportOrgEx(mem, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));

  EXPECT_EQ(SelectObject(mem, first), bmp);
  EXPECT_TRUE(DeleteDC(mem));
  EXPECT_TRUE(DeleteObject(bmp));
  ReleaseDC(a, dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(Surfaces, RasterOperationsCombinePatternSourceAndDestination) {
  const uint32_t kDest = 0x00F0A050, kSource = 0x0033CC99, kPattern = 0x00125634;
  struct Case {
    const char* name;
    DWORD rop;
    uint32_t result;
  };
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, kSource},
      {"NOTSRCCOPY", NOTSRCCOPY, ~kSource & 0xFFFFFF},
      {"SRCAND", SRCAND, kSource & kDest},
      {"SRCPAINT", SRCPAINT, kSource | kDest},
      {"SRCINVERT", SRCINVERT, kSource ^ kDest},
      {"DSTINVERT", DSTINVERT, ~kDest & 0xFFFFFF},
      {"PATCOPY", PATCOPY, kPattern},
      {"PATINVERT", PATINVERT, kPattern ^ kDest},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFFFF},
  };
  uint32_t *src, *dst;
  HBITMAP sb, db;
  HDC s = Memory(1, 1, kSource, &src, &sb), d = Memory(1, 1, 0, &dst, &db);
  HBRUSH brush = CreateSolidBrush(gdi::RgbToColorRef(kPattern));
  SelectObject(d, brush);
  for (const auto& c : cases) {
    dst[0] = kDest;
    EXPECT_TRUE(BitBlt(d, 0, 0, 1, 1, s, 0, 0, c.rop));
    EXPECT_EQ(dst[0], c.result) << c.name;
  }
  // Operations without a source need none.
  dst[0] = kDest;
  EXPECT_TRUE(PatBlt(d, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(dst[0], kPattern);
  EXPECT_FALSE(PatBlt(d, 0, 0, 1, 1, SRCCOPY)) << "PatBlt has no source";
  EXPECT_FALSE(BitBlt(d, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_TRUE(BitBlt(d, 0, 0, 1, 1, nullptr, 0, 0, BLACKNESS));
  EXPECT_EQ(dst[0], 0u);
  SelectObject(d, GetStockObject(NULL_BRUSH));
  dst[0] = kDest;
  EXPECT_TRUE(PatBlt(d, 0, 0, 1, 1, PATCOPY));
  EXPECT_EQ(dst[0], kDest) << "a hollow brush paints nothing";
}

TEST_F(Surfaces, TransfersClipToTheDestinationAndTakeOnlyWhatTheSourceHas) {
  // Destination bitmap 4 x 4 of nines; source bitmap 2 x 2 with distinct pixels.
  uint32_t *src, *dst;
  HBITMAP sb, db;
  HDC s = Memory(2, 2, 0, &src, &sb), d = Memory(4, 4, 9, &dst, &db);
  src[0] = 1, src[1] = 2, src[2] = 3, src[3] = 4;
  // 3 x 3 from source (-1, 0) to (2, 2): one column and one row of it lie off the source,
  // and the block runs past the destination's right and bottom edges.
  EXPECT_TRUE(BitBlt(d, 2, 2, 3, 3, s, -1, 0, SRCCOPY));
  const uint32_t expected[16] = {
      9, 9, 9, 9,  //
      9, 9, 9, 9,  //
      9, 9, 9, 1,  //
      9, 9, 9, 3,  //
  };
  for (int i = 0; i < 16; ++i) EXPECT_EQ(dst[i], expected[i]) << "pixel " << i;

  // Within one bitmap, overlapping: the block moves as it was before the copy.
  for (int i = 0; i < 16; ++i) dst[i] = static_cast<uint32_t>(i);
  EXPECT_TRUE(BitBlt(d, 1, 0, 3, 1, d, 0, 0, SRCCOPY));
  EXPECT_EQ(dst[1], 0u);
  EXPECT_EQ(dst[2], 1u);
  EXPECT_EQ(dst[3], 2u);

  // Wild coordinates clip rather than wrap.
  EXPECT_TRUE(BitBlt(d, 0x7FFFFFF0, 0x7FFFFFF0, 0x7FFFFFFF, 0x7FFFFFFF, s, -0x7FFFFFFF, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(d, -0x7FFFFFFF, 0, 0x7FFFFFFF, 2, s, 0x7FFFFFFF, 0, SRCCOPY));

  // Onto a window covered in part by another: the covered part keeps the top window's pixels.
  HWND under = Make("under", WS_VISIBLE, 0, {0, 0, 100, 100});
  HWND over = Make("over", WS_VISIBLE, 0, {1, 0, 100, 100});
  (void)over;
  HDC w = GetDC(under);
  uint32_t covered = Pixel(1, 0);
  src[0] = src[1] = src[2] = src[3] = 0xFF0000;
  EXPECT_TRUE(BitBlt(w, 0, 0, 2, 2, s, 0, 0, SRCCOPY));
  EXPECT_EQ(Pixel(0, 0), OnScreen(0xFF0000));
  EXPECT_EQ(Pixel(1, 0), covered) << "covered by the window above";
  ReleaseDC(under, w);
}

TEST_F(Surfaces, SelectedObjectsAndTheirRefusals) {
  HDC screen = GetDC(nullptr);
  HDC m1 = CreateCompatibleDC(screen), m2 = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 2, 2);
  HGDIOBJ first = SelectObject(m1, bmp);
  ASSERT_NE(first, nullptr);

  struct Case {
    const char* what;
    bool ok;
  };
  const Case cases[] = {
      {"a bitmap into a window DC", SelectObject(screen, bmp) != nullptr},
      {"a bitmap already in another memory DC", SelectObject(m2, bmp) != nullptr},
      {"deleting a selected bitmap", DeleteObject(bmp) != FALSE},
      {"DeleteDC of a DC from GetDC", DeleteDC(screen) != FALSE},
      {"a memory DC of no DC", CreateCompatibleDC(reinterpret_cast<HDC>(0x1234)) != nullptr},
      {"a zero-sized bitmap", CreateCompatibleBitmap(screen, 0, 5) != nullptr},
      {"a bitmap too large to make", CreateCompatibleBitmap(screen, 100000, 100000) != nullptr},
      {"ReleaseDC of a memory DC", ReleaseDC(nullptr, m1) != 0},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.ok) << c.what;
  EXPECT_EQ(SelectObject(m1, bmp), bmp) << "selecting it again where it is";
  EXPECT_EQ(GetPixel(m2, 0, 0), CLR_INVALID) << "the starting bitmap takes no drawing";

  // Deleting the DC frees the bitmap for another DC, and for deletion.
  EXPECT_TRUE(DeleteDC(m1));
  EXPECT_FALSE(DeleteDC(m1));
  EXPECT_NE(SelectObject(m2, bmp), nullptr);
  EXPECT_EQ(SelectObject(m2, first), bmp);
  EXPECT_TRUE(DeleteObject(bmp));
  EXPECT_EQ(GetObjectW(bmp, 0, nullptr), 0);
  EXPECT_TRUE(DeleteDC(m2));
  ReleaseDC(nullptr, screen);
}

TEST_F(Surfaces, BitmapsFromPixelsKeepWhatTheyAreGiven) {
  std::vector<uint32_t> pixels{0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x000000};
  HBITMAP b = gdi::CreateBitmapFromPixels(3, 2, 24, pixels);
  ASSERT_NE(b, nullptr);
  HDC m = CreateCompatibleDC(nullptr);
  SelectObject(m, b);
  EXPECT_EQ(GetPixel(m, 0, 0), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(GetPixel(m, 0, 1), RGB(0xAA, 0xBB, 0xCC)) << "rows are top-down";
  BITMAP bm{};
  GetObjectW(b, sizeof bm, &bm);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(gdi::CreateBitmapFromPixels(3, 3, 24, pixels), nullptr) << "too few pixels";
  EXPECT_EQ(gdi::CreateBitmapFromPixels(3, 2, 7, pixels), nullptr) << "no such depth";
  DeleteDC(m);
  DeleteObject(b);
}

}  // namespace
}  // namespace user_test
