// UTF-8/UTF-16 conversion, wide-text helpers, and the 8-bit/wide text conversion calls.
#include "kernel/strings.h"

#include <climits>
#include <cstring>

#include <windows.h>

#include "calls.h"
#include "kernel/entry.h"

namespace kernel {
namespace {

// Both decoders return this code point (U+FFFD) for malformed input and also raise the optional
// bad flag.
constexpr char32_t kReplacement = 0xFFFD;

// Picks the length by how many bits the value needs. For example, U+00E9 has 0xE9 >> 6 = 3, which
// gives the lead byte 0xC3, and 0xE9 & 0x3F = 0x29, which gives the trail byte 0xA9.
void AppendUtf8(std::string* out, char32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Values from 0x10000 up become a surrogate pair. For example, U+1F600 - 0x10000 = 0xF600, so the
// high unit is 0xD800 + 0x3D = 0xD83D and the low unit is 0xDC00 + 0x200 = 0xDE00.
void AppendUtf16(std::u16string* out, char32_t c) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Only A to Z are folded: adding 32 turns 0x41 'A' into 0x61 'a'. Every other unit, including
// non-ASCII letters, compares as it is.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

// Requires *pos < text.size(). A valid high-low pair uses two units. A lone low surrogate, or a
// high surrogate not followed by a low one, uses only one unit and yields U+FFFD, so the next unit
// is decoded fresh.
char32_t NextUtf16(std::u16string_view text, size_t* pos, bool* bad) {
  char16_t u = text[(*pos)++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && *pos < text.size() && text[*pos] >= 0xDC00 && text[*pos] <= 0xDFFF) {
    char16_t low = text[(*pos)++];
    // Continuing the pair example: 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
  }
  if (bad) *bad = true;
  return kReplacement;
}

// Requires *pos < text.size(). Stray continuation bytes 0x80 to 0xBF, and the lead bytes 0xC0,
// 0xC1 and 0xF5 to 0xFF, reach the final else branch and use up one byte each.
char32_t NextUtf8(std::string_view text, size_t* pos, bool* bad) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b = byte(*pos);
  size_t need;
  char32_t c, min;
  if (b < 0x80) {
    ++*pos;
    return b;
  } else if (b >= 0xC2 && b <= 0xDF) {
    // min is the smallest value that truly needs this many bytes. A smaller result is an overlong
    // form and is rejected after decoding; for example, E0 80 80 decodes to 0, which is below
    // 0x800.
    need = 1, c = b & 0x1F, min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, c = b & 0x0F, min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, c = b & 0x07, min = 0x10000;
  } else {
    ++*pos;
    if (bad) *bad = true;
    return kReplacement;
  }
  size_t i = *pos + 1;
  for (size_t k = 0; k < need; ++k, ++i) {
    // When a continuation byte is missing, *pos is left on that byte rather than past it, so it is
    // decoded again as the start of the next character. For example, C3 41 gives U+FFFD and then
    // 'A'.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) {
      // A truncated sequence: one replacement for the bytes read so far.
      *pos = i;
      if (bad) *bad = true;
      return kReplacement;
    }
    c = (c << 6) | (byte(i) & 0x3F);
  }
  *pos = i;
  // Here the whole sequence has been used up, so one U+FFFD stands for all of it. This rejects
  // values above 0x10FFFF (F4 90 80 80) and encoded surrogates (ED A0 80 is 0xD800).
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    if (bad) *bad = true;
    return kReplacement;
  }
  return c;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // This is an upper bound. A 4-byte sequence gives 2 units, and every other sequence or malformed
  // byte gives at most 1.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf16(&out, NextUtf8(text, &pos, nullptr));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // This is only a first guess, since one unit can need up to 3 bytes.
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf8(&out, NextUtf16(text, &pos, nullptr));
  return out;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  AppendUtf8(&s, c);
  return s;
}

// The view points into the caller's buffer, up to but not including the zero unit, and is only
// valid while that buffer is.
std::u16string_view Wide(const WCHAR* text) {
  if (!text) return {};
  size_t n = 0;
  while (text[n]) ++n;
  return std::u16string_view(text, n);
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

std::u16string LowerAscii(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = FoldAscii(c);
  return out;
}

}  // namespace kernel

// Text conversion. The board's 8-bit code page (CP_ACP, CP_OEMCP) is UTF-8.

namespace {

// All three code pages decode as UTF-8. Any other code page fails with ERROR_INVALID_PARAMETER.
bool KnownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_UTF8; }

}  // namespace

// Converts UTF-16 to UTF-8. When cbMultiByte is 0 it only measures: it returns the byte count and
// writes nothing.
int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
  // A nonzero result from kernel::Enter ends the call with 0 before the arguments are checked.
  if (kernel::Enter("WideCharToMultiByte")) return 0;
  if (!KnownCodePage(CodePage) || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && !lpMultiByteStr) ||
      (CodePage == CP_UTF8 && (lpDefaultChar || lpUsedDefaultChar)) ||
      (lpMultiByteStr && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1: the text up to and including its terminator.
  size_t units = cchWideChar == -1 ? wcslen(lpWideCharStr) + 1 : static_cast<size_t>(cchWideChar);
  // When the length is -1, the view includes the terminator, so the output and the count include
  // the zero byte. For example, u"hi" gives "hi\0" and returns 3.
  std::u16string_view in(lpWideCharStr, units);
  bool usedDefault = false;
  size_t written = 0;
  for (size_t pos = 0; pos < in.size();) {
    bool bad = false;
    char32_t c = kernel::NextUtf16(in, &pos, &bad);
    // Bytes written before the failing unit stay in the buffer.
    if (bad && (dwFlags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    std::string bytes;
    // lpDefaultChar can only be set for CP_ACP or CP_OEMCP, because the check above rejects it for
    // CP_UTF8. An empty default falls back to U+FFFD, which is EF BF BD.
    if (bad && lpDefaultChar && *lpDefaultChar) bytes = lpDefaultChar;
    else bytes = kernel::Utf8Of(c);
    // This is set for every malformed unit, even when U+FFFD was written instead of lpDefaultChar.
    usedDefault = usedDefault || bad;
    if (cbMultiByte > 0) {
      // Whole characters only: a character that does not fit ends the output.
      if (written + bytes.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      std::memcpy(lpMultiByteStr + written, bytes.data(), bytes.size());
    }
    written += bytes.size();
    // The count is returned as an int, so it must not pass INT_MAX.
    if (written > INT_MAX) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  // This is set only when the whole conversion succeeds.
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return static_cast<int>(written);
}

// Converts UTF-8 to UTF-16. When cchWideChar is 0 it only measures the number of units and writes
// nothing.
int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
  if (kernel::Enter("MultiByteToWideChar")) return 0;
  if (!KnownCodePage(CodePage) || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && !lpWideCharStr) ||
      (lpWideCharStr && static_cast<const void*>(lpMultiByteStr) == static_cast<const void*>(lpWideCharStr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t bytes = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  std::string_view in(lpMultiByteStr, bytes);
  size_t written = 0;
  for (size_t pos = 0; pos < in.size();) {
    bool bad = false;
    char32_t c = kernel::NextUtf8(in, &pos, &bad);
    if (bad && (dwFlags & MB_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    // A code point needs two units when it is at or above 0x10000.
    size_t need = c >= 0x10000 ? 2 : 1;
    if (cchWideChar > 0) {
      // A surrogate pair is never split.
      if (written + need > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
      }
      if (need == 1) {
        lpWideCharStr[written] = static_cast<WCHAR>(c);
      } else {
        // This is the same split as AppendUtf16.
        lpWideCharStr[written] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
        lpWideCharStr[written + 1] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    written += need;
  }
  return static_cast<int>(written);
}
