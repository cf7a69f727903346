// UTF-8/UTF-16 conversion, the device's wide printf formatting, and the wide-string
// helpers of the run-time library.
#include "kernel/strings.h"

#include <climits>
#include <cstring>

#include <windows.h>

namespace kernel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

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

void AppendUtf16(std::u16string* out, char32_t c) {
  if (c < 0x10000) {
    out->push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

char32_t NextUtf16(std::u16string_view text, size_t* pos, bool* bad) {
  char16_t u = text[(*pos)++];
  if (u < 0xD800 || u > 0xDFFF) return u;
  if (u <= 0xDBFF && *pos < text.size() && text[*pos] >= 0xDC00 && text[*pos] <= 0xDFFF) {
    char16_t low = text[(*pos)++];
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00);
  }
  if (bad) *bad = true;
  return kReplacement;
}

char32_t NextUtf8(std::string_view text, size_t* pos, bool* bad) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b = byte(*pos);
  size_t need;
  char32_t c, min;
  if (b < 0x80) {
    ++*pos;
    return b;
  } else if (b >= 0xC2 && b <= 0xDF) {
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
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) {
      // A truncated sequence: one replacement for the bytes read so far.
      *pos = i;
      if (bad) *bad = true;
      return kReplacement;
    }
    c = (c << 6) | (byte(i) & 0x3F);
  }
  *pos = i;
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    if (bad) *bad = true;
    return kReplacement;
  }
  return c;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf16(&out, NextUtf8(text, &pos, nullptr));
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) AppendUtf8(&out, NextUtf16(text, &pos, nullptr));
  return out;
}

std::string Utf8Of(char32_t c) {
  std::string s;
  AppendUtf8(&s, c);
  return s;
}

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

namespace {

struct Spec {
  bool left = false, plus = false, zero = false, blank = false, alt = false;
  int width = 0;
  int precision = -1;
  enum Size { None, Short, Long, LongLong, Ptr } size = None;
  bool narrow = false, wide = false;  // h / l (w) on %s and %c
};

void Pad(std::u16string* out, size_t n, char16_t c) { out->append(n, c); }

// Puts a converted field into the output with its width.
void Field(std::u16string* out, const Spec& s, std::u16string_view prefix, std::u16string_view body,
           bool zeroPadAllowed) {
  size_t len = prefix.size() + body.size();
  size_t pad = s.width > 0 && static_cast<size_t>(s.width) > len ? s.width - len : 0;
  if (s.left) {
    out->append(prefix);
    out->append(body);
    Pad(out, pad, u' ');
  } else if (s.zero && zeroPadAllowed) {
    out->append(prefix);
    Pad(out, pad, u'0');
    out->append(body);
  } else {
    Pad(out, pad, u' ');
    out->append(prefix);
    out->append(body);
  }
}

std::u16string Digits(unsigned long long v, unsigned base, bool upper, int precision) {
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::u16string d;
  while (v) {
    d.insert(d.begin(), static_cast<char16_t>(set[v % base]));
    v /= base;
  }
  int minDigits = precision < 0 ? 1 : precision;
  if (static_cast<int>(d.size()) < minDigits) d.insert(0, minDigits - d.size(), u'0');
  return d;
}

}  // namespace

std::u16string FormatWide(const WCHAR* format, va_list argsIn) {
  std::u16string out;
  if (!format) return out;
  va_list args;
  va_copy(args, argsIn);
  const WCHAR* p = format;
  while (*p) {
    if (*p != u'%') {
      out.push_back(*p++);
      continue;
    }
    const WCHAR* start = p++;
    Spec s;
    for (;; ++p) {
      if (*p == u'-') s.left = true;
      else if (*p == u'+') s.plus = true;
      else if (*p == u'0') s.zero = true;
      else if (*p == u' ') s.blank = true;
      else if (*p == u'#') s.alt = true;
      else break;
    }
    if (*p == u'*') {
      s.width = va_arg(args, int);
      if (s.width < 0) {
        s.left = true;
        s.width = s.width == INT_MIN ? INT_MAX : -s.width;
      }
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') s.width = s.width * 10 + (*p++ - u'0');
    }
    if (*p == u'.') {
      ++p;
      s.precision = 0;
      if (*p == u'*') {
        s.precision = va_arg(args, int);
        if (s.precision < 0) s.precision = -1;
        ++p;
      } else {
        while (*p >= u'0' && *p <= u'9') s.precision = s.precision * 10 + (*p++ - u'0');
      }
    }
    // Size prefixes. On the device `long` is 32 bits, so l reads a 32-bit value.
    if (*p == u'h') {
      s.size = Spec::Short, s.narrow = true, ++p;
      if (*p == u'h') ++p;
    } else if (*p == u'l' && p[1] == u'l') {
      s.size = Spec::LongLong, p += 2;
    } else if (*p == u'l' || *p == u'w') {
      s.size = Spec::Long, s.wide = true, ++p;
    } else if (*p == u'L' || *p == u'q' || *p == u'j') {
      s.size = Spec::LongLong, ++p;
    } else if (*p == u'I' && p[1] == u'6' && p[2] == u'4') {
      s.size = Spec::LongLong, p += 3;
    } else if (*p == u'I' && p[1] == u'3' && p[2] == u'2') {
      s.size = Spec::Long, p += 3;
    } else if (*p == u'I' || *p == u'z' || *p == u't') {
      s.size = Spec::Ptr, ++p;
    }
    WCHAR conv = *p;
    if (!conv) {
      out.append(start, p);  // an unfinished conversion at the end is printed as is
      break;
    }
    ++p;
    switch (conv) {
      case u'd':
      case u'i': {
        long long v;
        switch (s.size) {
          case Spec::Short: v = static_cast<short>(va_arg(args, int)); break;
          case Spec::LongLong: v = va_arg(args, long long); break;
          case Spec::Ptr: v = va_arg(args, intptr_t); break;
          default: v = va_arg(args, int); break;
        }
        unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
        std::u16string prefix = v < 0 ? u"-" : s.plus ? u"+" : s.blank ? u" " : u"";
        std::u16string body = s.precision == 0 && v == 0 ? u"" : Digits(mag, 10, false, s.precision);
        Field(&out, s, prefix, body, s.precision < 0);
        break;
      }
      case u'u':
      case u'x':
      case u'X':
      case u'o': {
        unsigned long long v;
        switch (s.size) {
          case Spec::Short: v = static_cast<unsigned short>(va_arg(args, unsigned)); break;
          case Spec::LongLong: v = va_arg(args, unsigned long long); break;
          case Spec::Ptr: v = va_arg(args, uintptr_t); break;
          default: v = va_arg(args, unsigned); break;
        }
        unsigned base = conv == u'u' ? 10 : conv == u'o' ? 8 : 16;
        std::u16string body = s.precision == 0 && v == 0 ? u"" : Digits(v, base, conv == u'X', s.precision);
        std::u16string prefix;
        if (s.alt && v != 0 && base == 16) prefix = conv == u'X' ? u"0X" : u"0x";
        if (s.alt && base == 8 && (body.empty() || body[0] != u'0')) body.insert(0, 1, u'0');
        Field(&out, s, prefix, body, s.precision < 0);
        break;
      }
      case u'p': {
        auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        Field(&out, s, u"", Digits(v, 16, true, v > 0xFFFFFFFFu ? 16 : 8), false);
        break;
      }
      case u'c':
      case u'C': {
        // %c is a wide character in a wide format, %C (and %hc) an 8-bit one.
        bool narrow = s.narrow || (conv == u'C' && !s.wide);
        int v = va_arg(args, int);
        char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
        Field(&out, s, u"", std::u16string_view(&c, 1), false);
        break;
      }
      case u's':
      case u'S': {
        bool narrow = s.narrow || (conv == u'S' && !s.wide);
        std::u16string text;
        if (narrow) {
          const char* a = va_arg(args, const char*);
          if (!a) {
            text = u"(null)";
          } else {
            size_t n = 0;
            // With a precision, read no further than needed.
            while (a[n] && (s.precision < 0 || n < static_cast<size_t>(s.precision) * 4)) ++n;
            text = Utf8ToUtf16(std::string_view(a, n));
          }
        } else {
          const WCHAR* w = va_arg(args, const WCHAR*);
          if (!w) {
            text = u"(null)";
          } else {
            size_t n = 0;
            while (w[n] && (s.precision < 0 || n < static_cast<size_t>(s.precision))) ++n;
            text.assign(w, n);
          }
        }
        if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) text.resize(s.precision);
        Field(&out, s, u"", text, false);
        break;
      }
      case u'%':
        out.push_back(u'%');
        break;
      default:
        // Not a conversion: printed as written.
        out.append(start, p);
        break;
    }
  }
  va_end(args);
  return out;
}

}  // namespace kernel

// The wide-string helpers of the run-time library, on 16-bit WCHAR texts.

size_t wcslen(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  WCHAR* d = dst;
  while ((*d++ = *src++)) {
  }
  return dst;
}

WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;
  return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a < *b ? -1 : *a > *b ? 1 : 0;
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    if (!a[i]) return 0;
  }
  return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
  auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
  while (*a && lower(*a) == lower(*b)) ++a, ++b;
  WCHAR x = lower(*a), y = lower(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}

WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    if (*s == c) return const_cast<WCHAR*>(s);
    if (!*s) return nullptr;
  }
}

WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    if (*s == c) found = s;
    if (!*s) return const_cast<WCHAR*>(found);
  }
}

long _wtol(const WCHAR* s) {
  while (*s == u' ' || (*s >= u'\t' && *s <= u'\r')) ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
  long long v = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    v = v * 10 + (*s - u'0');
    if (v > static_cast<long long>(INT32_MAX) + 1) break;
  }
  if (negative) v = -v;
  // The device's long is 32 bits: out-of-range values saturate as the run-time does.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<long>(v);
}

int _wtoi(const WCHAR* s) { return static_cast<int>(_wtol(s)); }

int vswprintf(WCHAR* buffer, size_t count, const WCHAR* format, va_list args) {
  std::u16string text = kernel::FormatWide(format, args);
  if (!buffer || count == 0) return -1;
  size_t n = text.size() < count ? text.size() : count - 1;
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return text.size() < count ? static_cast<int>(text.size()) : -1;
}

int swprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vswprintf(buffer, count, format, args);
  va_end(args);
  return n;
}

// The run-time's _snwprintf: a text that fits exactly is not terminated; a longer one
// is cut to `count` characters (not terminated) and gives -1.
int _snwprintf(WCHAR* buffer, size_t count, const WCHAR* format, ...) {
  va_list args;
  va_start(args, format);
  std::u16string text = kernel::FormatWide(format, args);
  va_end(args);
  if (!buffer) return -1;
  size_t n = text.size() < count ? text.size() : count;
  std::memcpy(buffer, text.data(), n * sizeof(WCHAR));
  if (n < count) buffer[n] = 0;
  return text.size() <= count ? static_cast<int>(text.size()) : -1;
}

// Text conversion. The board's 8-bit code page (CP_ACP, CP_OEMCP) is UTF-8.

#include "kernel/entry.h"

namespace {

bool KnownCodePage(UINT cp) { return cp == CP_ACP || cp == CP_OEMCP || cp == CP_UTF8; }

}  // namespace

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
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
  std::u16string_view in(lpWideCharStr, units);
  bool usedDefault = false;
  size_t written = 0;
  for (size_t pos = 0; pos < in.size();) {
    bool bad = false;
    char32_t c = kernel::NextUtf16(in, &pos, &bad);
    if (bad && (dwFlags & WC_ERR_INVALID_CHARS)) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    std::string bytes;
    if (bad && lpDefaultChar && *lpDefaultChar) bytes = lpDefaultChar;
    else bytes = kernel::Utf8Of(c);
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
    if (written > INT_MAX) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
  }
  if (lpUsedDefaultChar) *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
  return static_cast<int>(written);
}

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
        lpWideCharStr[written] = static_cast<WCHAR>(0xD800 + ((c - 0x10000) >> 10));
        lpWideCharStr[written + 1] = static_cast<WCHAR>(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
    }
    written += need;
  }
  return static_cast<int>(written);
}
