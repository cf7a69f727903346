// Formatting of wide texts and conversion between UTF-16 and the 8-bit code page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "kernel/strings.h"
#include "support/board_fixture.h"

namespace {

// Gathers the variadic arguments into a va_list so each case can call kernel::FormatWide the way a
// printf-style caller would; va_end runs only after the result has been copied out.
std::u16string F(const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string s = kernel::FormatWide(format, args);
  va_end(args);
  return s;
}

// Converts results to UTF-8 so that they compare against narrow literals and so a failure prints
// readable text.
std::string U8(const std::u16string& s) { return kernel::Utf16ToUtf8(s); }

// Each case records its __LINE__, because every case is checked in one loop and the failure
// message must point back to its row.
struct FormatCase {
  int line;
  std::u16string actual;
  const char* expected;
};

// Some expectations need a trace. In "%08.3d" with 7, the precision makes the zero flag be
// ignored, so 007 is space-padded to width 8. "%.0d" with 0 prints nothing. "%hd" with 70000 keeps
// the low 16 bits, 70000 - 65536 = 4464. Unknown conversions and a trailing % are copied through
// as they are.
TEST(FormatWide, Conversions) {
  const FormatCase cases[] = {
      {__LINE__, F(u"plain"), "plain"},
      {__LINE__, F(u"%d|%i|%u", -42, 7, 4000000000u), "-42|7|4000000000"},
      {__LINE__, F(u"%x|%X|%o|%#x|%#X|%#o", 0xbeefu, 0xbeefu, 8u, 255u, 255u, 8u), "beef|BEEF|10|0xff|0XFF|010"},
      {__LINE__, F(u"%#x", 0u), "0"},
      {__LINE__, F(u"%5d|%-5d|%05d|%+d|% d", 42, 42, -42, 42, 42), "   42|42   |-0042|+42| 42"},
      {__LINE__, F(u"%.3d|%8.3d|%-8.3d|%08.3d", 7, 7, 7, 7), "007|     007|007     |     007"},
      {__LINE__, F(u"%.0d|%.0x", 0, 0u), "|"},
      {__LINE__, F(u"%*d|%-*d|%*d", 4, 1, 4, 2, -4, 3), "   1|2   |3   "},
      {__LINE__, F(u"%.*s|%.*d", 2, u"abcdef", 3, 5), "ab|005"},
      {__LINE__, F(u"%s|%S|%hs|%ls|%ws", u"wide", "narrow", "h", u"l", u"w"), "wide|narrow|h|l|w"},
      {__LINE__, F(u"[%6s][%-6S][%.2S]", u"ab", "cd", "efgh"), "[    ab][cd    ][ef]"},
      {__LINE__, F(u"%s|%S", static_cast<const WCHAR*>(nullptr), static_cast<const char*>(nullptr)), "(null)|(null)"},
      {__LINE__, F(u"%S", "\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9"},
      {__LINE__, F(u"%c%C%hc%lc", u'\x20AC', 'b', 'c', u'd'), "\xE2\x82\xAC" "bcd"},
      {__LINE__, F(u"[%3c][%-3c]", u'x', u'y'), "[  x][y  ]"},
      {__LINE__, F(u"%ld|%lu|%lx", static_cast<LONG>(-5), static_cast<DWORD>(5), static_cast<DWORD>(0xABCDEF01)),
       "-5|5|abcdef01"},
      {__LINE__, F(u"%lld|%llu|%I64d|%I64x", -9000000000LL, 18000000000ULL, 123456789012LL, 0x1234567890ULL),
       "-9000000000|18000000000|123456789012|1234567890"},
      {__LINE__, F(u"%hd|%hu", 70000, 70000), "4464|4464"},
      {__LINE__, F(u"100%%"), "100%"},
      {__LINE__, F(u"%p", reinterpret_cast<void*>(0x1234)), "00001234"},
      {__LINE__, F(u"%d%%%s", 5, u"x"), "5%x"},
      {__LINE__, F(u"%y"), "%y"},
      {__LINE__, F(u"end%"), "end%"},
  };
  for (const auto& c : cases) EXPECT_EQ(U8(c.actual), c.expected) << "case at line " << c.line;
}

TEST(FormatWide, SwprintfFamilyFormatsAlikeAndNeverOverruns) {
  WCHAR buf[8];
  // The '#' fill acts as a sentinel, so any write past the returned length shows up as a changed
  // unit.
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(swprintf(buf, 8, u"%d-%s", 12, u"ab"), 5);
  EXPECT_EQ(std::u16string(buf), u"12-ab");
  // Six units into a count of 4 returns -1, and the buffer keeps the first three units plus a
  // terminator.
  EXPECT_EQ(swprintf(buf, 4, u"%s", u"abcdef"), -1);  // cut and terminated
  EXPECT_EQ(std::u16string(buf), u"abc");
  std::fill(std::begin(buf), std::end(buf), u'#');
  // Output that fills the count exactly returns 3 and leaves buf[3] as the '#' sentinel, because
  // no terminator is written.
  EXPECT_EQ(_snwprintf(buf, 3, u"%s", u"abc"), 3);  // fits exactly: not terminated
  EXPECT_EQ(buf[3], u'#');
  EXPECT_EQ(_snwprintf(buf, 3, u"%s", u"abcd"), -1);
  EXPECT_EQ(buf[3], u'#');
}

TEST(WideHelpers, BehaveAsTheRunTime) {
  WCHAR buf[16];
  wcscpy(buf, u"Abc");
  wcscat(buf, u"Def");
  EXPECT_EQ(wcslen(buf), 6u);
  EXPECT_EQ(_wcsicmp(buf, u"ABCDEF"), 0);
  EXPECT_LT(wcscmp(u"abc", u"abd"), 0);
  EXPECT_EQ(wcsncmp(u"abcx", u"abcy", 3), 0);
  EXPECT_EQ(wcschr(buf, u'D'), buf + 3);
  EXPECT_EQ(std::u16string(wcsrchr(u"a\\b\\c", u'\\')), u"\\c");
  // _wtol skips leading spaces and stops at the first non-digit. _wtoi on an overflowing value is
  // expected to clamp to INT32_MAX.
  EXPECT_EQ(_wtol(u"  -123x"), -123);
  EXPECT_EQ(_wtoi(u"99999999999"), INT32_MAX);
  // wcsncpy pads with zeros up to the count, so both buf[2] and buf[3] must be cleared.
  wcsncpy(buf, u"xy", 4);
  EXPECT_EQ(buf[2], 0);
  EXPECT_EQ(buf[3], 0);
}

class Conversion : public testing_support::BoardTest {};

struct WcCase {
  int line;
  std::u16string text;
  // 0 is rejected by the API, as the case below expects.
  int cch;       // -1: terminated
  // 0 turns the call into a size query with a null output, and -1 is an invalid size.
  int cb;        // output size
  int result;
  DWORD error;   // when result is 0
  std::string bytes;  // what is in the buffer afterwards (up to the written part)
};

// The expectations treat CP_ACP as UTF-8. Here é takes 2 bytes, € takes 3, and the terminator
// takes 1, giving 6. U+1F600 is a surrogate pair that becomes 4 bytes plus the terminator, giving
// 5. A lone D800 becomes EF BF BD (U+FFFD) before 'x', giving 4.
TEST_F(Conversion, WideCharToMultiByteEdges) {
  const WcCase cases[] = {
      {__LINE__, u"abc", -1, 0, 4, 0, ""},                            // size with the terminator
      {__LINE__, u"abc", 3, 0, 3, 0, ""},                             // exactly 3 units, no terminator
      {__LINE__, u"abc", -1, 10, 4, 0, std::string("abc\0", 4)},
      {__LINE__, u"abc", 2, 10, 2, 0, "ab"},
      {__LINE__, u"\u00e9\u20ac", -1, 0, 6, 0, ""},
      {__LINE__, u"a\u20ac", -1, 3, 0, ERROR_INSUFFICIENT_BUFFER, "a"},  // never half a character
      {__LINE__, u"abcdef", -1, 4, 0, ERROR_INSUFFICIENT_BUFFER, "abcd"},
      {__LINE__, u"\U0001F600", -1, 0, 5, 0, ""},
      {__LINE__, std::u16string(1, u'\xD800') + u"x", 2, 10, 4, 0, "\xEF\xBF\xBDx"},  // lone surrogate
      {__LINE__, u"abc", 0, 10, 0, ERROR_INVALID_PARAMETER, ""},
      {__LINE__, u"abc", -2, 10, 0, ERROR_INVALID_PARAMETER, ""},
      {__LINE__, u"abc", 3, -1, 0, ERROR_INVALID_PARAMETER, ""},
  };
  for (const auto& c : cases) {
    char out[16];
    std::memset(out, '#', sizeof out);
    // Clears the last error so that a stale code cannot satisfy the error check.
    SetLastError(0);
    int r = WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), c.cch, c.cb > 0 ? out : nullptr, c.cb, nullptr, nullptr);
    EXPECT_EQ(r, c.result) << "case at line " << c.line;
    if (r == 0) {
      EXPECT_EQ(GetLastError(), c.error) << "case at line " << c.line;
    }
    // Checks only the prefix that should be written, which also covers the partial output left
    // behind by failed calls.
    EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes) << "case at line " << c.line;
    if (c.cb > 0) {
      // out[cb] must still be '#'. The index is clamped to stay inside the 16-byte array, and cb
      // <= 0 skips the check because no buffer was passed.
      EXPECT_EQ(out[c.cb < 16 ? c.cb : 15], '#') << "wrote past the buffer, case at line " << c.line;
    }
  }
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, nullptr, -1, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(Conversion, MultiByteToWideCharEdges) {
  WCHAR out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 8), 3);
  EXPECT_EQ(out[3], u'#');  // no terminator added
  // The four-byte sequence decodes to two UTF-16 units, and the terminator adds one, giving 3.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, nullptr, 0), 3);
  std::fill(std::begin(out), std::end(out), u'#');
  // 'a' plus the pair needs 3 units and only 2 fit. The call fails with 'a' already written and
  // out[1] untouched.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, out, 2), 0);  // the pair is never split
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(out[0], u'a');
  EXPECT_EQ(out[1], u'#');
  // Without MB_ERR_INVALID_CHARS an invalid byte becomes U+FFFD, while with the flag the call
  // fails instead.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xFF", 1, out, 8), 1);
  EXPECT_EQ(out[0], u'\xFFFD');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, out, 8), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

TEST(Utf, RoundTrip) {
  // The text covers 2-, 3- and 4-byte UTF-8 sequences, so the round trip exercises every sequence
  // length.
  std::u16string text = u"Gr\u00fc\u00dfe \U0001F600 \u20ac";
  EXPECT_EQ(kernel::Utf8ToUtf16(kernel::Utf16ToUtf8(text)), text);
  EXPECT_TRUE(kernel::EqualsNoCase(u"PKM1:", u"pkm1:"));
  EXPECT_FALSE(kernel::EqualsNoCase(u"PKM1:", u"PKM2:"));
  EXPECT_TRUE(kernel::Wide(nullptr).empty());
}

}  // namespace
