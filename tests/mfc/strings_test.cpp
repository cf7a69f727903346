// CString: construction, the text operations the programs use, formatting and the
// writable buffer, with positions and counts out of range clamped.
#include <gtest/gtest.h>

#include <afx.h>

#include <string>

namespace {

// The text is copied up to its terminator so expectations can compare it as a std::u16string.
std::u16string S(const CString& s) { return std::u16string(static_cast<LPCTSTR>(s)); }

// Positions and counts are clamped: Left(-2) gives an empty text, Mid(-5, 3) starts at 0 and gives
// "\My", and Mid(40, 3) gives an empty text.
TEST(CString, TextOperations) {
  const CString path(u"\\My Documents\\song.Mp3");
  struct Case {
    const char* what;
    CString got;
    std::u16string want;
  } const cases[] = {
      {"Left", path.Left(3), u"\\My"},
      {"Left beyond the end", path.Left(99), u"\\My Documents\\song.Mp3"},
      {"Left negative", path.Left(-2), u""},
      {"Mid", path.Mid(14), u"song.Mp3"},
      {"Mid with count", path.Mid(14, 4), u"song"},
      {"Mid from beyond the end", path.Mid(40, 3), u""},
      {"Mid from before the start", path.Mid(-5, 3), u"\\My"},
      {"Right", path.Right(3), u"Mp3"},
      {"Right beyond the length", CString(u"ab").Right(5), u"ab"},
      {"extension after the last dot", path.Mid(path.ReverseFind(u'.') + 1), u"Mp3"},
      {"name after the last folder", path.Mid(path.ReverseFind(u'\\') + 1), u"song.Mp3"},
      {"MakeUpper", CString(u"song.mp3 \u00e9").MakeUpper(), u"SONG.MP3 \u00e9"},
      {"MakeLower", CString(u"SONG.Mp3").MakeLower(), u"song.mp3"},
      {"Trim", CString(u" \t x y \r\n").Trim(), u"x y"},
      {"+ of texts and units", CString(u"a") + u"b" + CString(u"c") + u'd', u"abcd"},
      {"repeated unit", CString(u'-', 3), u"---"},
      {"counted text", CString(u"abcdef", 2), u"ab"},
      {"null text", CString(static_cast<LPCTSTR>(nullptr)), u""},
  };
  for (const auto& c : cases) EXPECT_EQ(S(c.got), c.want) << c.what;
}

// Find(u"one", 1) skips the match at 0 and finds the one at 8; a start past the end or below zero
// gives -1.
TEST(CString, SearchAndCompare) {
  const CString s(u"one two one");
  EXPECT_EQ(s.Find(u'o'), 0);
  EXPECT_EQ(s.Find(u'o', 1), 6);
  EXPECT_EQ(s.Find(u"one", 1), 8);
  EXPECT_EQ(s.Find(u'z'), -1);
  EXPECT_EQ(s.Find(u'o', 99), -1);
  EXPECT_EQ(s.Find(u'o', -1), -1);
  EXPECT_EQ(s.ReverseFind(u'o'), 8);
  EXPECT_EQ(CString(u"nodot").ReverseFind(u'.'), -1);
  EXPECT_EQ(s.FindOneOf(u"wt"), 4);

  // CompareNoCase ignores case, so "mp3x" is greater than "MP3" only because it is longer.
  EXPECT_EQ(CString(u"MP3").CompareNoCase(u"mp3"), 0);
  EXPECT_LT(CString(u"mp2").CompareNoCase(u"MP3"), 0);
  EXPECT_GT(CString(u"mp3x").CompareNoCase(u"MP3"), 0);
  EXPECT_NE(CString(u"MP3").Compare(u"mp3"), 0);
  EXPECT_TRUE(CString(u"mp3") == u"mp3");
  EXPECT_TRUE(u"mp3" == CString(u"mp3"));
  EXPECT_TRUE(CString(u"mp3") != CString(u"Mp3"));
  EXPECT_TRUE(CString(u"a") < CString(u"b"));
}

TEST(CString, FormatAndEdit) {
  struct Case {
    const char16_t* format;
    CString got;
    std::u16string want;
  };
  // Each result starts from "old text", which shows that Format replaces the contents rather than
  // appending to them.
  auto fmt = [](const char16_t* f, auto... args) {
    CString s(u"old text");
    s.Format(f, args...);
    return s;
  };
  // 2.25 is exact in binary, so "%5.1f" rounds the tie to the even digit and gives "  2.2", padded
  // to five units.
  const Case cases[] = {
      {u"%d", fmt(u"%d", -1), u"-1"},
      {u"%lu", fmt(u"%lu", static_cast<DWORD>(4294967295u)), u"4294967295"},
      {u"%u%%", fmt(u"%u%%", 63u), u"63%"},
      {u"%s", fmt(u"[%s]", u"song.mp3"), u"[song.mp3]"},
      {u"%5.1f", fmt(u"%5.1f", 2.25), u"  2.2"},
      {u"%.*g", fmt(u"%.*g", 6, static_cast<double>(0.0f)), u"0"},
      {u"%.*g", fmt(u"%.*g", 6, static_cast<double>(12.5f)), u"12.5"},
      {u"%.*g", fmt(u"%.*g", 6, 1234567.0), u"1.23457e+06"},
  };
  // Only the format's first unit is streamed, after the char16_t units are narrowed into a
  // four-character std::string.
  for (const auto& c : cases) EXPECT_EQ(S(c.got), c.want) << std::string(c.format, c.format + 4)[0];

  CString s(u"abc");
  s.AppendFormat(u"-%d", 7);
  EXPECT_EQ(S(s), u"abc-7");
  // Replace returns the number of replacements made, here 1.
  EXPECT_EQ(s.Replace(u"-", u"--"), 1);
  EXPECT_EQ(S(s), u"abc--7");
  // Delete clamps the count to the three units after index 3, removing "--7", and returns the new
  // length 3.
  EXPECT_EQ(s.Delete(3, 99), 3);
  // Insert clamps index 99 to the end and returns the new length 4.
  EXPECT_EQ(s.Insert(99, u"!"), 4);
  EXPECT_EQ(S(s), u"abc!");
  s.SetAt(99, u'x');  // out of range: nothing
  EXPECT_EQ(s.GetAt(-1), 0);
  s += s;  // appending to itself
  EXPECT_EQ(S(s), u"abc!abc!");
  // Adding 4 points into the second copy of "abc!", so the source lies inside the string being
  // assigned.
  s = static_cast<LPCTSTR>(s) + 4;  // assigning part of itself
  EXPECT_EQ(S(s), u"abc!");
}

TEST(CString, BufferRoundTrip) {
  CString s(u"abc");
  // ReleaseBuffer() with no length takes the text up to the first zero, so the zero at index 6
  // cuts "longer text" to "longer".
  LPTSTR p = s.GetBuffer(10);
  std::char_traits<char16_t>::copy(p, u"longer text", 11);
  p[6] = 0;
  s.ReleaseBuffer();  // up to the terminator
  EXPECT_EQ(S(s), u"longer");
  EXPECT_EQ(s.GetLength(), 6);

  p = s.GetBuffer(2);  // never shorter than the text
  EXPECT_EQ(std::u16string(p), u"longer");
  // ReleaseBuffer(3) keeps the first three units, "lon".
  s.ReleaseBuffer(3);
  EXPECT_EQ(S(s), u"lon");
  s.GetBuffer();
  s.ReleaseBuffer(50);  // a length past the buffer is clamped
  EXPECT_EQ(S(s), u"lon");

  // GetBufferSetLength(5) keeps "lon" and has a terminator at index 5; ReleaseBuffer(0) then
  // empties the text.
  EXPECT_EQ(s.GetBufferSetLength(5)[5], 0);
  s.ReleaseBuffer(0);
  EXPECT_TRUE(s.IsEmpty());
}

}  // namespace
