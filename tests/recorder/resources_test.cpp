// The recorder's resource script, compiled by the resource compiler with the pictures
// drawn at build time, read back through the platform's resource calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "gdi/dc.h"
#include "resource.h"
#include "support/board_fixture.h"
#include "support/resource_data.h"
#include "user/resources.h"

namespace {

using testing_support::Ordinal;
using testing_support::ResourceData;
using testing_support::Text;
using user::res::NameOrId;

// A fresh board whose resources are read from the running test program's own module, where the
// compiled script is linked.
class RecordResources : public testing_support::BoardTest {
 protected:
  HINSTANCE inst_ = GetModuleHandleW(nullptr);

  // Parses the RT_DIALOG resource of `id`. A parse result other than 0 marks the test failed and
  // names the id, but the template is returned anyway, so the later checks still report what was
  // read.
  user::res::DialogTemplate Dialog(int id) {
    user::res::DialogTemplate t;
    EXPECT_EQ(user::res::ParseDialogTemplate(ResourceData(MAKEINTRESOURCEW(id), RT_DIALOG), &t), 0u) << id;
    return t;
  }
};

TEST_F(RecordResources, TitleAndClassName) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {{IDS_APP_TITLE, u"Record"}, {IDS_CLASS_NAME, u"RECORD"}};
  for (const auto& c : cases) {
    WCHAR buf[100];
    // LoadStringW returns the count of characters copied, without the terminator. For example,
    // "Record" gives 6, well inside the 100-character buffer.
    EXPECT_EQ(LoadStringW(inst_, c.id, buf, 100), static_cast<int>(std::char_traits<char16_t>::length(c.text)));
    EXPECT_EQ(std::u16string(buf), c.text);
  }
  WCHAR buf[8];
  // LoadStringW gives 0 when the table holds no string of that id.
  EXPECT_EQ(LoadStringW(inst_, 2, buf, 8), 0);  // nothing else in the table
}

TEST_F(RecordResources, MainMenuWithoutSeparatorsOrStates) {
  HMENU menu = LoadMenuW(inst_, MAKEINTRESOURCEW(IDR_MAINMENU));
  ASSERT_NE(menu, nullptr);
  // MenuItems reads the item list behind a menu handle. The bar must hold exactly the two popups,
  // in this order.
  const auto* bar = user::res::MenuItems(menu);
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->size(), 2u);
  EXPECT_EQ((*bar)[0].text, u"&File");
  EXPECT_EQ((*bar)[1].text, u"&Help");

  struct Item {
    int popup;
    UINT id;
    const char16_t* text;
  } expected[] = {
      {0, IDM_OPTION, u"O&ption"},
      {0, IDM_DELETE, u"D&elete"},
      {0, IDM_RENAME, u"R&ename"},
      {1, IDM_ABOUT, u"&About"},
  };
  std::vector<Item> seen;
  // Items are matched to `expected` by position across both popups in turn, so order counts. The
  // ASSERT_LE stops before indexing past the table when a popup holds extra items, and the final
  // size check catches missing ones.
  for (int popup = 0; popup < 2; ++popup) {
    const auto* items = user::res::MenuItems(GetSubMenu(menu, popup));
    ASSERT_NE(items, nullptr);
    for (const auto& item : *items) {
      EXPECT_EQ(item.flags, 0u) << "no separators, greyed or marked items";
      // Only the popup and id are kept; the text is checked against `expected` at once.
      seen.push_back({popup, item.id, nullptr});
      ASSERT_LE(seen.size(), std::size(expected));
      const Item& e = expected[seen.size() - 1];
      EXPECT_EQ(popup, e.popup);
      EXPECT_EQ(item.id, e.id);
      EXPECT_EQ(item.text, e.text);
    }
  }
  EXPECT_EQ(seen.size(), std::size(expected));
  EXPECT_TRUE(DestroyMenu(menu));
}

TEST_F(RecordResources, AcceleratorsForAboutAndAltF4) {
  HACCEL table = LoadAcceleratorsW(inst_, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(table, nullptr);
  const auto* entries = user::res::AcceleratorEntries(table);
  ASSERT_NE(entries, nullptr);
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].fVirt, FALT);  // the character "/", not a virtual key
  EXPECT_EQ((*entries)[0].key, '/');
  EXPECT_EQ((*entries)[0].cmd, IDM_ABOUT);
  // With FVIRTKEY the key is a virtual-key code, so Alt+F4 sends IDM_CLOSE.
  EXPECT_EQ((*entries)[1].fVirt, FVIRTKEY | FALT);
  EXPECT_EQ((*entries)[1].key, VK_F4);
  EXPECT_EQ((*entries)[1].cmd, IDM_CLOSE);
}

// Each button picture: its size and depth, and a few pixels that show what it is.
TEST_F(RecordResources, ButtonBitmapsSizesDepthsAndPictures) {
  // Colours in the 0xRRGGBB form that the pixel reader returns, with red in the top byte.
  const uint32_t white = 0xFFFFFF, red = 0xFF0000, darkBlue = 0x000080, darkRed = 0x800000, black = 0x000000,
                 blue = 0x0000FF, lightGrey = 0xC0C0C0;
  struct Probe {
    int x, y;
    uint32_t rgb;
  };
  struct Case {
    int id;
    int width, height, bits;
    std::vector<Probe> probes;
  } cases[] = {
      {IDB_RECORD, 18, 18, 8, {{9, 9, red}, {0, 0, white}, {17, 17, white}}},
      {IDB_STOP, 19, 20, 8, {{9, 10, darkBlue}, {0, 0, white}, {18, 19, white}}},
      {IDB_PLAY, 18, 18, 8, {{6, 8, darkRed}, {12, 8, darkRed}, {12, 3, white}, {3, 8, white}}},
      {IDB_PAUSE, 18, 18, 8, {{6, 8, black}, {11, 8, black}, {9, 8, white}}},
      {IDB_SKIP_START, 18, 18, 8, {{2, 8, blue}, {6, 8, darkRed}, {13, 8, darkRed}, {9, 3, white}}},
      {IDB_SKIP_END, 18, 18, 8, {{3, 8, darkRed}, {9, 8, darkRed}, {15, 8, darkBlue}, {6, 3, white}}},
      {IDB_VOLUME, 18, 18, 8, {{2, 8, black}, {0, 0, white}}},
      {IDB_RECORD_OFF, 18, 18, 4, {{9, 9, lightGrey}, {0, 0, white}}},
      {IDB_STOP_OFF, 18, 18, 4, {{9, 9, lightGrey}, {0, 0, white}}},
      {IDB_PLAY_OFF, 18, 18, 8, {{6, 8, lightGrey}, {3, 8, white}}},
      {IDB_SKIP_START_OFF, 18, 18, 4, {{2, 8, lightGrey}, {6, 8, lightGrey}, {9, 3, white}}},
      {IDB_SKIP_END_OFF, 18, 18, 4, {{3, 8, lightGrey}, {15, 8, lightGrey}, {6, 3, white}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    HBITMAP bitmap = LoadBitmapW(inst_, MAKEINTRESOURCEW(c.id));
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    BITMAP bm{};
    // GetObjectW returns the number of bytes it filled, which is the whole BITMAP when the handle
    // is a bitmap.
    ASSERT_EQ(GetObjectW(bitmap, sizeof(bm), &bm), static_cast<int>(sizeof(bm)));
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, c.height);
    EXPECT_EQ(bm.bmBitsPixel, c.bits);
    // The probes read single pixels of the loaded picture, such as the red centre of Record at 9,9
    // against its white corners. Each bitmap is deleted before the next case.
    auto bits = gdi::BitmapOf(bitmap);
    ASSERT_NE(bits, nullptr);
    for (const auto& p : c.probes) EXPECT_EQ(bits->Get(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
    EXPECT_TRUE(DeleteObject(bitmap));
  }
}

TEST_F(RecordResources, IconGroupOfTwoSixteenColourWindows) {
  // The group: a 32 x 32 and a 16 x 16 image, 16 colours each.
  auto group = ResourceData(MAKEINTRESOURCEW(IDI_RECORD), RT_GROUP_ICON);
  // The group data is a 6-byte header ending in a little-endian image count at bytes 4 and 5. One
  // 14-byte entry follows per image, so two images make 34 bytes.
  ASSERT_EQ(group.size(), 6u + 2 * 14);
  EXPECT_EQ(group[4] | group[5] << 8, 2);
  for (int i = 0; i < 2; ++i) {
    const uint8_t* entry = group.data() + 6 + 14 * i;
    // In each entry, byte 0 is the width and byte 1 the height. Byte 2 is the colour count, and
    // bytes 6 and 7 hold the bits per pixel, where 16 colours take 4.
    EXPECT_EQ(entry[0], i == 0 ? 32 : 16) << i;
    EXPECT_EQ(entry[1], i == 0 ? 32 : 16) << i;
    EXPECT_EQ(entry[2], 16) << i;
    EXPECT_EQ(entry[6] | entry[7] << 8, 4) << i;
  }
  // The picture: grey frame, dark-blue title bar with light boxes, white client area.
  HICON icon = LoadIconW(inst_, MAKEINTRESOURCEW(IDI_RECORD));
  ASSERT_NE(icon, nullptr);
  testing_support::IconImage picture = testing_support::DrawnIcon(icon);
  ASSERT_EQ(picture.width, 32);
  ASSERT_EQ(picture.height, 32);
  // Pixels are stored row by row, 32 to a row.
  auto at = [&](int x, int y) { return picture.rgb[y * 32 + x]; };
  EXPECT_EQ(at(0, 0), 0x808080u);
  EXPECT_EQ(at(31, 31), 0x808080u);
  EXPECT_EQ(at(4, 4), 0x000080u);
  EXPECT_EQ(at(16, 20), 0xFFFFFFu);
  int boxes = 0;
  // Counts the light-grey runs on row 5 by their first pixel, one whose left neighbour is not
  // light grey. Three runs are the title bar's three boxes; a run starting at x 0 would not be
  // counted.
  for (int x = 1; x < 32; ++x) boxes += at(x, 5) == 0xC0C0C0u && at(x - 1, 5) != 0xC0C0C0u;
  EXPECT_EQ(boxes, 3);
  // The icon's mask hides no pixel.
  for (uint8_t o : picture.opaque) ASSERT_EQ(o, 1);
  EXPECT_TRUE(DestroyIcon(icon));
}

// One control as the template must hold it: class and text each as a name or an ordinal, and
// position and size in dialog units.
struct ExpectedItem {
  DWORD id;
  NameOrId cls;
  NameOrId text;
  DWORD style;
  short x, y, cx, cy;
};

// Compares controls in template order after the counts agree, tagging each mismatch with its
// index. The four coordinates are compared as one vector, so a failure shows them all.
void ExpectItems(const user::res::DialogTemplate& t, const std::vector<ExpectedItem>& expected) {
  ASSERT_EQ(t.items.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto& item = t.items[i];
    const auto& e = expected[i];
    EXPECT_EQ(item.id, e.id) << i;
    EXPECT_EQ(item.windowClass, e.cls) << i;
    EXPECT_EQ(item.text, e.text) << i;
    EXPECT_EQ(item.style, e.style) << i;
    EXPECT_EQ(std::vector<short>({item.x, item.y, item.cx, item.cy}), std::vector<short>({e.x, e.y, e.cx, e.cy})) << i;
  }
}

TEST_F(RecordResources, DialogTemplates) {
  // The frame style that every dialog of the script shares.
  const DWORD frame = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  struct Case {
    int id;
    const char16_t* caption;
    short x, y, cx, cy;
    WORD pointSize;
    DWORD exStyle;
    // The About box carries a static icon and a text line, Option has no controls, and Volumn
    // holds one vertical trackbar.
    std::vector<ExpectedItem> items;
  } cases[] = {
      {IDD_ABOUTBOX,
       u"About Record",
       0,
       0,
       115,
       53,
       8,
       WS_EX_CAPTIONOKBTN,
       {
           // A CONTROL statement keeps its class name as text (sized, unlike ICON's).
           {0xFFFFFFFF, Text(u"STATIC"), Ordinal(IDI_RECORD), WS_CHILD | WS_VISIBLE | SS_ICON, 11, 17, 21, 20},
           {0xFFFFFFFF, Ordinal(0x82), Text(u"Record Version 1.0"),
            WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX | WS_GROUP, 38, 10, 70, 8},
       }},
      {IDD_OPTION, u"OPTION", 0, 0, 135, 152, 10, 0, {}},
      {IDD_VOLUME,
       u"Volumn",
       100,
       100,
       43,
       85,
       10,
       0,
       {
           {IDC_VOLUME_SLIDER, Text(u"MSCTLS_TRACKBAR32"), Text(u"Slider1"),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS | TBS_VERT | TBS_LEFT, 11, 8, 24, 63},
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto t = Dialog(c.id);
    EXPECT_EQ(t.style, frame);
    EXPECT_EQ(t.exStyle, c.exStyle);
    EXPECT_EQ(t.title, c.caption);
    EXPECT_EQ(std::vector<short>({t.x, t.y, t.cx, t.cy}), std::vector<short>({c.x, c.y, c.cx, c.cy}));
    // DS_SETFONT in the style puts a font in the template: System at each dialog's own point size.
    EXPECT_TRUE(t.hasFont);
    EXPECT_EQ(t.pointSize, c.pointSize);
    EXPECT_EQ(t.typeface, u"System");
    // The template names no menu and no window class of its own.
    EXPECT_EQ(t.menu, Ordinal(0));
    EXPECT_EQ(t.windowClass, Ordinal(0));
    ExpectItems(t, c.items);
  }
}

}  // namespace
