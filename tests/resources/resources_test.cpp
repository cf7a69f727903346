// The resource calls over the test script, compiled at build time and linked in.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "board/trace.h"
#include "gdi/dc.h"
#include "support/board_fixture.h"
#include "support/resource_data.h"
#include "support/run_program.h"
#include "test_images.h"
#include "test_resource.h"
#include "user/resources.h"

namespace {

using testing_support::Ordinal;
using testing_support::ResourceData;
using testing_support::Text;
using user::res::NameOrId;

extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// The bytes the program's heap holds now: the sanitizers' count where they take the
// allocations over, else the C library's.
long long HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes) return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
  struct mallinfo2 m = mallinfo2();
  return static_cast<long long>(m.uordblks + m.hblkhd);
}

class Resources : public testing_support::BoardTest {
 protected:
  HINSTANCE inst_ = GetModuleHandleW(nullptr);
};

TEST_F(Resources, StringsAcrossBlocks) {
  struct Case {
    UINT id;
    const char16_t* text;
  } cases[] = {
      {IDS_TITLE, u"Record"},
      {IDS_CLASS, u"RECORD"},
      {IDS_LAST_OF_FIRST_BLOCK, u"last of the first block"},
      {IDS_FIRST_OF_SECOND_BLOCK, u"first of the second block"},
      {IDS_FAR, u"the very last id"},
  };
  for (const auto& c : cases) {
    WCHAR buf[64];
    int n = LoadStringW(inst_, c.id, buf, 64);
    EXPECT_EQ(std::u16string(buf), c.text) << c.id;
    EXPECT_EQ(n, static_cast<int>(std::char_traits<char16_t>::length(c.text))) << c.id;
  }
  // Ids the table does not hold: in a block that exists, and in one that does not.
  for (UINT missing : {2u, 17u, 1000u}) {
    WCHAR buf[8] = u"junk";
    SetLastError(0);
    EXPECT_EQ(LoadStringW(inst_, missing, buf, 8), 0) << missing;
    EXPECT_EQ(buf[0], 0) << missing;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND)) << missing;
  }
}

TEST_F(Resources, StringIsCutToTheBufferOrGivenInPlace) {
  WCHAR small[5];
  EXPECT_EQ(LoadStringW(inst_, IDS_LONG, small, 5), 4);
  EXPECT_EQ(std::u16string(small), u"a st");

  LPCWSTR inPlace = nullptr;
  int n = LoadStringW(inst_, IDS_LONG, reinterpret_cast<LPWSTR>(&inPlace), 0);
  ASSERT_NE(inPlace, nullptr);
  EXPECT_EQ(std::u16string(inPlace, n), u"a string too long for a small buffer");
}

TEST_F(Resources, MenuHasPopupsItemsAndStates) {
  HMENU menu = LoadMenuW(inst_, MAKEINTRESOURCEW(IDR_MAINMENU));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(GetMenuItemCount(menu), 2);
  const auto* bar = user::res::MenuItems(menu);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ((*bar)[0].text, u"&File");
  EXPECT_EQ((*bar)[1].text, u"&Help");
  EXPECT_EQ(GetMenuItemID(menu, 0), static_cast<UINT>(-1));  // a popup

  HMENU file = GetSubMenu(menu, 0);
  ASSERT_NE(file, nullptr);
  struct Item {
    UINT id;
    const char16_t* text;
    UINT flags;
  } expected[] = {
      {IDM_OPTION, u"O&ption", 0},
      {0, u"", MF_SEPARATOR},
      {IDM_DELETE, u"D&elete", MF_GRAYED},
      {IDM_RENAME, u"R&ename", MF_CHECKED},
  };
  const auto* items = user::res::MenuItems(file);
  ASSERT_NE(items, nullptr);
  ASSERT_EQ(items->size(), std::size(expected));
  for (size_t i = 0; i < items->size(); ++i) {
    EXPECT_EQ((*items)[i].id, expected[i].id) << i;
    EXPECT_EQ(GetMenuItemID(file, static_cast<int>(i)), expected[i].id) << i;
    EXPECT_EQ((*items)[i].text, expected[i].text) << i;
    EXPECT_EQ((*items)[i].flags, expected[i].flags) << i;
  }
  HMENU help = GetSubMenu(menu, 1);
  ASSERT_EQ(GetMenuItemCount(help), 1);
  EXPECT_EQ(GetMenuItemID(help, 0), static_cast<UINT>(IDM_ABOUT));
  EXPECT_EQ(GetSubMenu(menu, 2), nullptr);

  // By command, from the bar down into its popups; the previous state comes back.
  EXPECT_EQ(EnableMenuItem(menu, IDM_DELETE, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(EnableMenuItem(menu, IDM_DELETE, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
  EXPECT_EQ((*items)[2].flags, static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(CheckMenuItem(file, 3, MF_BYPOSITION | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ((*items)[3].flags, 0u);
  EXPECT_EQ(EnableMenuItem(menu, 12345, MF_BYCOMMAND | MF_GRAYED), -1);
  EXPECT_EQ(CheckMenuItem(file, 9, MF_BYPOSITION | MF_CHECKED), static_cast<DWORD>(-1));

  // Destroying the bar destroys its popups.
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_EQ(GetMenuItemCount(file), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_MENU_HANDLE));
  EXPECT_FALSE(DestroyMenu(menu));
}

TEST_F(Resources, MenusBuiltByHand) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(popup, MF_STRING, 7, u"Seven"));
  ASSERT_TRUE(AppendMenuW(popup, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), u"Menu"));
  EXPECT_FALSE(AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(bar), u"Itself"));
  EXPECT_FALSE(AppendMenuW(bar, MF_POPUP, 0x1234, u"No menu"));
  EXPECT_EQ(GetSubMenu(bar, 0), popup);
  EXPECT_EQ(GetMenuItemCount(popup), 2);
  EXPECT_EQ(GetMenuItemID(popup, 0), 7u);
  EXPECT_EQ((*user::res::MenuItems(popup))[1].flags, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(user::res::MenuItems(popup), nullptr);
}

TEST_F(Resources, AcceleratorTable) {
  HACCEL table = LoadAcceleratorsW(inst_, MAKEINTRESOURCEW(IDR_ACCELERATORS));
  ASSERT_NE(table, nullptr);
  const auto* entries = user::res::AcceleratorEntries(table);
  ASSERT_NE(entries, nullptr);
  struct Expected {
    BYTE flags;
    WORD key;
    WORD cmd;
  } expected[] = {
      {FALT, '/', IDM_ABOUT},
      {FVIRTKEY | FALT, VK_F4, IDM_EXIT},
      {FVIRTKEY | FCONTROL | FSHIFT, 'A', IDM_SHIFTED},
  };
  ASSERT_EQ(entries->size(), std::size(expected));
  for (size_t i = 0; i < entries->size(); ++i) {
    EXPECT_EQ((*entries)[i].fVirt, expected[i].flags) << i;
    EXPECT_EQ((*entries)[i].key, expected[i].key) << i;
    EXPECT_EQ((*entries)[i].cmd, expected[i].cmd) << i;
  }
  EXPECT_EQ(LoadAcceleratorsW(inst_, MAKEINTRESOURCEW(IDR_ACCELERATORS)), table);  // loaded once
  EXPECT_EQ(LoadAcceleratorsW(inst_, MAKEINTRESOURCEW(4)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_EQ(user::res::AcceleratorEntries(table), nullptr);
  EXPECT_FALSE(DestroyAcceleratorTable(table));
}

TEST_F(Resources, BitmapsOfEveryDepthAndRowOrder) {
  for (const auto& b : test_images::kBitmaps) {
    SCOPED_TRACE(b.file);
    HBITMAP bitmap = LoadBitmapW(inst_, MAKEINTRESOURCEW(b.id));
    ASSERT_NE(bitmap, nullptr) << GetLastError();
    EXPECT_EQ(GetObjectType(bitmap), static_cast<DWORD>(OBJ_BITMAP));
    auto bits = gdi::BitmapOf(bitmap);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(bits->width, b.spec.width);
    EXPECT_EQ(bits->height, b.spec.height);
    EXPECT_EQ(bits->bitsPerPixel, b.spec.bits);
    for (int y = 0; y < b.spec.height; ++y)
      for (int x = 0; x < b.spec.width; ++x)
        ASSERT_EQ(bits->Get(x, y), test_images::kColours[test_images::ColourIndex(b.spec.bits, x, y)])
            << "at " << x << "," << y;
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  EXPECT_EQ(LoadBitmapW(inst_, MAKEINTRESOURCEW(202)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// The compiler drops a .bmp file's own header; other readers go by it: its size and where
// the rows start, which is right after the colour table or masks, the rows filling the rest.
TEST(BitmapFiles, TheFileHeaderCountsTheFileAndPointsAtTheRows) {
  for (const auto& b : test_images::kBitmaps) {
    SCOPED_TRACE(b.file);
    std::string file = testing_support::ReadFile(std::string(TEST_IMAGES_DIR) + "/" + b.file);
    ASSERT_GE(file.size(), 14u);
    auto le32 = [&](size_t at) {
      return uint32_t(uint8_t(file[at])) | uint8_t(file[at + 1]) << 8 | uint8_t(file[at + 2]) << 16 |
             uint32_t(uint8_t(file[at + 3])) << 24;
    };
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(le32(2), file.size());
    size_t rows = (size_t(b.spec.width) * b.spec.bits + 31) / 32 * 4 * b.spec.height;
    EXPECT_EQ(le32(10), file.size() - rows);
  }
}

TEST_F(Resources, IconShowsTheBestImageOfItsGroup) {
  struct Case {
    LPCWSTR name;
    int size;
    int bits;
    uint32_t colour;
  } cases[] = {
      {MAKEINTRESOURCEW(IDI_APP), 32, 8, 0x0000FF},         // exact size, most colours
      {u"#101", 32, 8, 0x0000FF},                           // the same by its number
      {MAKEINTRESOURCEW(IDR_MAINFRAME), 48, 8, 0x00FFFF},  // no 32: the nearest larger
  };
  for (const auto& c : cases) {
    HICON icon = LoadIconW(inst_, c.name);
    ASSERT_NE(icon, nullptr) << GetLastError();
    testing_support::IconImage picture = testing_support::DrawnIcon(icon);
    ASSERT_EQ(picture.width, c.size);
    ASSERT_EQ(picture.height, c.size);
    EXPECT_EQ(picture.rgb[c.size + 1], c.colour);
    EXPECT_EQ(picture.opaque[c.size], 0);  // the mask's first column
    EXPECT_EQ(picture.opaque[c.size + 1], 1);
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
  }
  EXPECT_EQ(LoadIconW(inst_, MAKEINTRESOURCEW(999)), nullptr);
  // A destroyed icon leaves nothing behind: loads and destroys by the hundred (each
  // picture some 5 kB) leave the heap as it was. The trace's recorded lines would grow
  // it too: none are kept meanwhile.
  board::trace::StopRecording();
  long long before = HeapInUse();
  for (int i = 0; i < 500; ++i) EXPECT_TRUE(DestroyIcon(LoadIconW(inst_, MAKEINTRESOURCEW(IDI_APP))));
  long long grown = HeapInUse() - before;
  board::trace::StartRecording();
  EXPECT_LT(grown, 16 * 1024);
}

TEST_F(Resources, ExtendedDialogTemplate) {
  user::res::DialogTemplate t;
  ASSERT_EQ(user::res::ParseDialogTemplate(ResourceData(MAKEINTRESOURCEW(IDD_ABOUTBOX), RT_DIALOG), &t), 0u);
  EXPECT_TRUE(t.extended);
  EXPECT_EQ(t.style, static_cast<DWORD>(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
  EXPECT_EQ(t.exStyle, static_cast<DWORD>(WS_EX_CAPTIONOKBTN));
  EXPECT_EQ(std::vector<short>({t.x, t.y, t.cx, t.cy}), std::vector<short>({0, 0, 115, 53}));
  EXPECT_EQ(t.title, u"About Record");
  EXPECT_EQ(t.menu, Ordinal(0));
  EXPECT_EQ(t.windowClass, Ordinal(0));
  EXPECT_TRUE(t.hasFont);
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.typeface, u"System");

  struct Item {
    DWORD id;
    NameOrId cls;
    NameOrId text;
    DWORD style;
    short x, y, cx, cy;
  } expected[] = {
      // The compiler writes no size for an ICON statement (the icon sizes itself), no
      // WS_GROUP for LTEXT, and class names in capitals (classes match without case).
      {0xFFFFFFFF, Ordinal(0x82), Ordinal(IDI_APP), WS_CHILD | WS_VISIBLE | SS_ICON, 11, 17, 0, 0},
      {0xFFFFFFFF, Ordinal(0x82), Text(u"Record Version 1.0"), WS_CHILD | WS_VISIBLE | SS_NOPREFIX, 38, 10, 70, 8},
      {IDC_SLIDER, Text(u"MSCTLS_TRACKBAR32"), Text(u"Slider1"),
       WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_AUTOTICKS | TBS_VERT | TBS_LEFT, 11, 8, 24, 63},
  };
  ASSERT_EQ(t.items.size(), std::size(expected));
  for (size_t i = 0; i < t.items.size(); ++i) {
    const auto& item = t.items[i];
    const auto& e = expected[i];
    EXPECT_EQ(item.id, e.id) << i;
    EXPECT_EQ(item.windowClass, e.cls) << i;
    EXPECT_EQ(item.text, e.text) << i;
    EXPECT_EQ(item.style, e.style) << i;
    EXPECT_EQ(std::vector<short>({item.x, item.y, item.cx, item.cy}), std::vector<short>({e.x, e.y, e.cx, e.cy}))
        << i;
    EXPECT_TRUE(item.creationData.empty()) << i;
  }

  ASSERT_EQ(user::res::ParseDialogTemplate(ResourceData(MAKEINTRESOURCEW(IDD_CLASSY), RT_DIALOG), &t), 0u);
  EXPECT_EQ(t.windowClass, Text(u"PANELCLASS"));
  EXPECT_EQ(t.menu, Ordinal(IDR_MAINMENU));
  EXPECT_EQ(t.x, 100);
  EXPECT_FALSE(t.hasFont);
  EXPECT_TRUE(t.items.empty());
}

TEST_F(Resources, PlainDialogTemplateInItsLanguage) {
  auto data = ResourceData(MAKEINTRESOURCEW(IDD_PANEL), RT_DIALOG);
  user::res::DialogTemplate t;
  ASSERT_EQ(user::res::ParseDialogTemplate(data, &t), 0u);
  EXPECT_FALSE(t.extended);
  EXPECT_EQ(t.style, 0x90C800C8u);
  EXPECT_EQ(t.title, u"Velkor_lumaport");
  EXPECT_EQ(std::vector<short>({t.x, t.y, t.cx, t.cy}), std::vector<short>({0, 0, 331, 146}));
  EXPECT_EQ(t.pointSize, 8);
  EXPECT_EQ(t.typeface, u"MS Shell Dlg");
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(t.items[0].id, static_cast<DWORD>(IDC_TURN_ON));
  EXPECT_EQ(t.items[0].windowClass, Ordinal(0x80));
  EXPECT_EQ(t.items[0].text, Text(u"Turn on TV"));
  EXPECT_EQ(t.items[0].style, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON));
  EXPECT_EQ(std::vector<short>({t.items[0].x, t.items[0].y, t.items[0].cx, t.items[0].cy}),
            std::vector<short>({23, 14, 83, 36}));
  EXPECT_EQ(t.items[1].id, static_cast<DWORD>(IDOK));
  EXPECT_EQ(t.items[1].style & 0xF, static_cast<DWORD>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(t.items[2].windowClass, Ordinal(0x81));
  EXPECT_EQ(t.items[2].style & ES_AUTOHSCROLL, static_cast<DWORD>(ES_AUTOHSCROLL));
  EXPECT_EQ(t.items[2].text, Text(u"")) << "an empty title is an empty text, not an ordinal";

  // A template passed by pointer is bounded by its resource.
  auto rest = user::res::RestOfResource(data.data() + 4);
  EXPECT_EQ(rest.data(), data.data() + 4);
  EXPECT_EQ(rest.size(), data.size() - 4);
  int local = 0;
  EXPECT_TRUE(user::res::RestOfResource(&local).empty());
}

TEST_F(Resources, CustomTypesByNameAndLanguageChoice) {
  // Names and types compare without regard to case.
  for (const char16_t* name : {u"HI_RES_AWARE", u"hi_res_aware"}) {
    auto data = ResourceData(name, u"ceux");
    ASSERT_EQ(data.size(), 2u);
    EXPECT_EQ(data[0] | data[1] << 8, 1);
  }
  // Resource 300 exists in German and English: the board's English one is found.
  auto data = ResourceData(u"#300", RT_RCDATA);
  EXPECT_EQ(std::string(data.begin(), data.end()), "en");

  auto version = ResourceData(MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
  const uint8_t signature[] = {0xBD, 0x04, 0xEF, 0xFE};
  EXPECT_NE(std::search(version.begin(), version.end(), std::begin(signature), std::end(signature)), version.end());
}

TEST_F(Resources, LookupsThatFail) {
  struct Case {
    HMODULE module;
    LPCWSTR name;
    LPCWSTR type;
    DWORD error;
  } cases[] = {
      {inst_, MAKEINTRESOURCEW(IDD_PANEL), RT_MENU, ERROR_RESOURCE_NAME_NOT_FOUND},
      {inst_, MAKEINTRESOURCEW(1), RT_FONT, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {inst_, u"HI_RES", u"CEUX", ERROR_RESOURCE_NAME_NOT_FOUND},
      {inst_, u"#", RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
      {reinterpret_cast<HMODULE>(0x123456), MAKEINTRESOURCEW(IDD_PANEL), RT_DIALOG, ERROR_RESOURCE_DATA_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, c.name, c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDD_PANEL), RT_DIALOG);  // null: the program itself
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(LoadResource(reinterpret_cast<HMODULE>(0x123456), found), nullptr);
  EXPECT_EQ(LoadResource(inst_, reinterpret_cast<HRSRC>(0x42)), nullptr);
  EXPECT_EQ(SizeofResource(inst_, reinterpret_cast<HRSRC>(0x42)), 0u);
}

}  // namespace
