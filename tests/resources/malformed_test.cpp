// The parsers over malformed resources: each must fail with an error and read nothing
// outside the bytes it is given (the sanitizer build catches a read past them, as every
// case is copied into a buffer of exactly its size).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "support/board_fixture.h"
#include "user/resources.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace user::res;

struct Build {
  Bytes b;
  Build& W(uint32_t v) {
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
    return *this;
  }
  Build& D(uint32_t v) { return W(v & 0xFFFF).W(v >> 16); }
  Build& Text(const std::u16string& t) {
    for (char16_t c : t) W(c);
    return W(0);
  }
  Build& Pad4() {
    while (b.size() % 4) b.push_back(0);
    return *this;
  }
  Build& Raw(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Bytes Cut(size_t n) const { return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size()))); }
};

// One .res entry of an ordinal type and name; headerSize and dataSize may lie.
Bytes Entry(WORD type, WORD name, const Bytes& data, int headerDelta = 0, int dataDelta = 0) {
  Build h;
  h.D(static_cast<uint32_t>(static_cast<int>(data.size()) + dataDelta))
      .D(static_cast<uint32_t>(32 + headerDelta))
      .W(0xFFFF).W(type).W(0xFFFF).W(name)
      .D(0).W(0x30).W(0x0409).D(0).D(0)
      .Raw(data)
      .Pad4();
  return h.b;
}

Bytes Image(std::initializer_list<Bytes> entries) {
  Build b;
  b.Raw(Entry(0, 0, {}));  // the leading empty entry
  for (const auto& e : entries) b.Raw(e);
  return b.b;
}

// A string block with the given lengths and no more.
Bytes StringBlock(std::initializer_list<std::u16string> strings) {
  Build b;
  for (const auto& s : strings) {
    b.W(static_cast<uint32_t>(s.size()));
    for (char16_t c : s) b.W(c);
  }
  return b.b;
}

// A plain dialog template header with no font, `count` items announced.
Build PlainDialog(WORD count) {
  Build d;
  d.D(WS_POPUP).D(0).W(count).W(1).W(2).W(30).W(40).W(0).W(0).Text(u"T");
  return d;
}

// Appends an item on its 4-byte boundary.
void PlainItem(Build& d, WORD id, WORD extra, const Bytes& data) {
  d.Pad4();
  d.D(WS_CHILD).D(0).W(1).W(2).W(3).W(4).W(id).W(0xFFFF).W(0x80).Text(u"ok").W(extra).Raw(data);
}

TEST(ResourceImage, DirectoryEntriesMustFit) {
  Bytes good = Image({Entry(10, 1, {1, 2, 3})});
  std::vector<user::res::Entry> entries;
  ASSERT_EQ(ParseImage(good, &entries), 0u);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].data.size(), 3u);
  EXPECT_EQ(entries[0].language, 0x0409);

  // The name runs on into the data, where a terminator and zeros follow.
  Build unterminatedName;
  unterminatedName.D(24).D(16).W(0xFFFF).W(10).W('A').W('B').Raw(Bytes(24, 0));
  struct Case {
    const char* what;
    Bytes image;
  } cases[] = {
      {"truncated header", Build{good}.Cut(32 + 6)},
      {"header size below its fixed part", Image({Entry(10, 1, {1}, -8)})},
      {"header size past the end", Image({Entry(10, 1, {1}, 100)})},
      {"data size past the end", Image({Entry(10, 1, {1, 2, 3}, 0, 100)})},
      {"data size wraps", Image({Entry(10, 1, {1, 2, 3}, 0, -10)})},
      {"name not terminated in its header", Build{Image({})}.Raw(unterminatedName.b).b},
  };
  for (const auto& c : cases) {
    Bytes exact = c.image;
    EXPECT_EQ(ParseImage(exact, &entries), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
    EXPECT_EQ(ValidateImage(exact), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
  }
}

TEST(ResourceImage, StringBlocks) {
  size_t offset = 0, length = 0;
  Bytes sixteen = StringBlock({u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"end"});
  ASSERT_EQ(FindInStringBlock(sixteen, 15, &offset, &length), 0u);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(offset, 32u);
  struct Case {
    const char* what;
    Bytes block;
    unsigned index;
  } cases[] = {
      {"empty block", {}, 0},
      {"length past the end", Build{StringBlock({u"abc"})}.Cut(6), 0},
      {"index beyond the strings present", StringBlock({u"a", u"b"}), 5},
      {"odd byte left", Build{StringBlock({u"a"})}.Raw({0}).b, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FindInStringBlock(c.block, c.index, &offset, &length), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
}

TEST(ResourceImage, DialogTemplates) {
  // A well-formed plain template with creation data on its one item.
  Build good = PlainDialog(1);
  PlainItem(good, 7, 4, {9, 8, 7, 6});
  DialogTemplate t;
  ASSERT_EQ(ParseDialogTemplate(good.b, &t), 0u);
  ASSERT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.items[0].id, 7u);
  EXPECT_EQ(t.items[0].creationData, Bytes({9, 8, 7, 6}));

  Build twoAnnounced = PlainDialog(2);
  PlainItem(twoAnnounced, 7, 0, {});
  Build manyAnnounced = PlainDialog(0xFFFF);
  PlainItem(manyAnnounced, 7, 0, {});
  Build creationPastEnd = PlainDialog(1);
  PlainItem(creationPastEnd, 7, 40, {1, 2});
  Build fontCut;
  fontCut.D(WS_POPUP | DS_SETFONT).D(0).W(0).W(0).W(0).W(10).W(10).W(0).W(0).Text(u"T").W(8).W('S');
  Build extendedCut;
  extendedCut.W(1).W(0xFFFF).D(0).D(0).D(WS_POPUP).W(0).W(0);
  struct Case {
    const char* what;
    Bytes data;
  } cases[] = {
      {"empty", {}},
      {"header cut", good.Cut(10)},
      {"title not terminated", good.Cut(24)},
      {"item cut", good.Cut(good.b.size() - 3)},
      {"item count past the data", twoAnnounced.b},
      {"huge item count", manyAnnounced.b},
      {"creation data past the end", creationPastEnd.b},
      {"typeface not terminated", fontCut.b},
      {"extended header cut", extendedCut.b},
  };
  for (const auto& c : cases) {
    Bytes exact = c.data;
    EXPECT_EQ(ParseDialogTemplate(exact, &t), static_cast<DWORD>(ERROR_INVALID_DATA)) << c.what;
  }
}

TEST(ResourceImage, MenusAndAcceleratorTables) {
  std::vector<MenuTemplateItem> items;
  Build deep;
  deep.W(0).W(0);
  for (int i = 0; i < 40; ++i) deep.W(MF_POPUP | MF_END).Text(u"p");
  deep.W(MF_END).W(1).Text(u"x");
  Build noEnd;
  noEnd.W(0).W(0).W(0).W(5).Text(u"item");
  Build textCut;
  textCut.W(0).W(0).W(MF_END).W(5).W('a');
  Build headerPastEnd;
  headerPastEnd.W(0).W(50).W(MF_END).W(5).Text(u"x");
  for (const auto& [what, data] : std::vector<std::pair<const char*, Bytes>>{
           {"no last item", noEnd.b},
           {"text not terminated", textCut.b},
           {"popups nested deeper than any menu", deep.b},
           {"header size past the end", headerPastEnd.b},
           {"cut header", {0}}}) {
    Bytes exact = data;
    EXPECT_EQ(ParseMenuTemplate(exact, &items), static_cast<DWORD>(ERROR_INVALID_DATA)) << what;
  }
  Build extended;
  extended.W(1).W(4).D(0);
  EXPECT_EQ(ParseMenuTemplate(extended.b, &items), static_cast<DWORD>(ERROR_NOT_SUPPORTED));

  std::vector<ACCEL> accel;
  Build twoEntries;
  twoEntries.W(FVIRTKEY).W(VK_F4).W(1).W(0).W(FALT | 0x80).W('/').W(2).W(0);
  ASSERT_EQ(ParseAccelerators(twoEntries.b, &accel), 0u);
  EXPECT_EQ(accel.size(), 2u);
  Build unflagged;
  unflagged.W(FVIRTKEY).W(VK_F4).W(1).W(0);
  EXPECT_EQ(ParseAccelerators(unflagged.b, &accel), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(ParseAccelerators(twoEntries.Cut(14), &accel), static_cast<DWORD>(ERROR_INVALID_DATA));
}

// A DIB header; the caller adds the colour table and rows.
Build DibHeader(int32_t width, int32_t height, WORD bits, uint32_t used = 0, uint32_t compression = 0) {
  Build b;
  b.D(40).D(static_cast<uint32_t>(width)).D(static_cast<uint32_t>(height)).W(1).W(bits).D(compression).D(0).D(0).D(0)
      .D(used).D(0);
  return b;
}

TEST(ResourceImage, BitmapsAndIcons) {
  Picture p;
  Build good = DibHeader(2, 2, 8, 2);
  good.D(0x000000).D(0xFFFFFF).Raw({0, 1, 0, 0, 1, 0, 0, 0});
  ASSERT_EQ(DecodeDib(good.b, false, &p), 0u);
  EXPECT_EQ(p.rgb, std::vector<uint32_t>({0xFFFFFF, 0, 0, 0xFFFFFF}));  // bottom row stored first

  Build indexBeyondTable = DibHeader(2, 1, 8, 2);
  indexBeyondTable.D(0).D(0xFFFFFF).Raw({5, 0, 0, 0});
  Build tablePastEnd = DibHeader(2, 1, 8, 256);
  tablePastEnd.D(0).Raw({0, 0, 0, 0});
  Build tooManyColours = DibHeader(2, 1, 1, 3);
  tooManyColours.D(0).D(0).D(0).Raw({0, 0, 0, 0});
  Build oddBits = DibHeader(2, 1, 7);
  oddBits.Raw({0, 0, 0, 0});
  Build rle = DibHeader(2, 1, 8, 0, 1);
  Build hugeWidth = DibHeader(0x7FFFFFFF, 1, 24);
  Build masksMissing = DibHeader(1, 1, 16, 0, 3);
  Build gappedMask = DibHeader(1, 1, 32, 0, 3);
  gappedMask.D(0xF0F000).D(0xFF00).D(0xFF).D(0);
  Build iconWithoutMask = DibHeader(2, 4, 8, 2);
  iconWithoutMask.D(0).D(0xFFFFFF).Raw(Bytes(8, 1));
  Build iconOddHeight = DibHeader(1, 3, 24);
  iconOddHeight.Raw(Bytes(16, 0));
  struct Case {
    const char* what;
    Bytes data;
    bool icon;
    DWORD error;
  } cases[] = {
      {"header cut", good.Cut(30), false, ERROR_INVALID_DATA},
      {"rows past the end", good.Cut(good.b.size() - 1), false, ERROR_INVALID_DATA},
      {"index beyond the colour table", indexBeyondTable.b, false, ERROR_INVALID_DATA},
      {"colour table past the end", tablePastEnd.b, false, ERROR_INVALID_DATA},
      {"more colours than the depth holds", tooManyColours.b, false, ERROR_INVALID_DATA},
      {"bit count", oddBits.b, false, ERROR_INVALID_DATA},
      {"compressed", rle.b, false, ERROR_NOT_SUPPORTED},
      {"width past any image", hugeWidth.b, false, ERROR_INVALID_DATA},
      {"bit masks missing", masksMissing.b, false, ERROR_INVALID_DATA},
      {"bit mask with a gap", gappedMask.b, false, ERROR_INVALID_DATA},
      {"icon mask rows missing", iconWithoutMask.b, true, ERROR_INVALID_DATA},
      {"icon of odd height", iconOddHeight.b, true, ERROR_INVALID_DATA},
      {"icon stored as PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, true, ERROR_NOT_SUPPORTED},
  };
  for (const auto& c : cases) {
    Bytes exact = c.data;
    EXPECT_EQ(DecodeDib(exact, c.icon, &p), c.error) << c.what;
  }

  std::vector<IconImageInfo> images;
  Build group;
  group.W(0).W(1).W(2);
  group.b.insert(group.b.end(), {32, 32, 16, 0});
  group.W(1).W(4).D(100).W(1);
  group.b.insert(group.b.end(), {0, 0, 0, 0});
  group.W(1).W(32).D(100).W(2);
  ASSERT_EQ(ParseIconGroup(group.b, &images), 0u);
  EXPECT_EQ(images[1].width, 256);
  EXPECT_EQ(ChooseIconImage(images, 16, 16)->id, 1);    // the nearest larger
  EXPECT_EQ(ChooseIconImage(images, 300, 300)->id, 2);  // none larger: the largest
  Build cursorGroup;
  cursorGroup.W(0).W(2).W(0);
  for (const auto& [what, data] : std::vector<std::pair<const char*, Bytes>>{
           {"count past the data", group.Cut(group.b.size() - 1)},
           {"a cursor group", cursorGroup.b},
           {"no images", Build{}.W(0).W(1).W(0).b}}) {
    Bytes exact = data;
    EXPECT_EQ(ParseIconGroup(exact, &images), static_cast<DWORD>(ERROR_INVALID_DATA)) << what;
  }
}

// Malformed resources met through the calls fail cleanly and leave the caller's buffer
// terminated.
class MalformedThroughCalls : public testing_support::BoardTest {
 protected:
  void TearDown() override {
    UseImage({});
    BoardTest::TearDown();
  }
  Bytes image_;
};

TEST_F(MalformedThroughCalls, BrokenDirectoryHidesEveryResource) {
  image_ = Build{Image({Entry(6, 1, StringBlock({u"a"}))})}.Cut(40);
  UseImage(image_);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

TEST_F(MalformedThroughCalls, EachCallRefusesItsBrokenResource) {
  Build menuWithoutEnd;
  menuWithoutEnd.W(0).W(0).W(0).W(5).Text(u"x");
  image_ = Image({
      Entry(6, 1, Build{StringBlock({u"ok"})}.Raw({9, 0}).b),  // string 1 claims 9 units
      Entry(4, 1, menuWithoutEnd.b),
      Entry(9, 1, Build{}.W(1).W(2).W(3).W(0).b),  // no entry flagged last
      Entry(2, 1, DibHeader(4, 4, 24).b),          // no rows
      Entry(14, 1, Build{}.W(0).W(1).W(1).b),      // announces an image it lacks
      Entry(5, 1, PlainDialog(3).b),               // three items, none there
  });
  UseImage(image_);
  EXPECT_EQ(ValidateImage(image_), static_cast<DWORD>(ERROR_INVALID_DATA));

  WCHAR buf[16] = u"junk";
  EXPECT_EQ(LoadStringW(nullptr, 0, buf, 16), 2);  // string 0 is sound
  EXPECT_EQ(LoadStringW(nullptr, 1, buf, 16), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(1)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  HRSRC dialog = FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_DIALOG);
  ASSERT_NE(dialog, nullptr);
  DialogTemplate t;
  EXPECT_EQ(ParseDialogTemplate(RestOfResource(LockResource(LoadResource(nullptr, dialog))), &t),
            static_cast<DWORD>(ERROR_INVALID_DATA));
}

}  // namespace
