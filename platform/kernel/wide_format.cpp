// The device's wide printf formatting, and the run-time's printf family on WCHAR texts.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>

#include "kernel/strings.h"

namespace kernel {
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

// Reads the flags, width, precision and size prefix after a '%'; *p is left on the
// conversion character.
Spec ReadSpec(const WCHAR*& p, va_list* args) {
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
    s.width = va_arg(*args, int);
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
      s.precision = va_arg(*args, int);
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
  return s;
}

// %d %i
void FormatSigned(std::u16string* out, const Spec& s, va_list* args) {
  long long v;
  switch (s.size) {
    case Spec::Short: v = static_cast<short>(va_arg(*args, int)); break;
    case Spec::LongLong: v = va_arg(*args, long long); break;
    case Spec::Ptr: v = va_arg(*args, intptr_t); break;
    default: v = va_arg(*args, int); break;
  }
  unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : v;
  std::u16string prefix = v < 0 ? u"-" : s.plus ? u"+" : s.blank ? u" " : u"";
  std::u16string body = s.precision == 0 && v == 0 ? u"" : Digits(mag, 10, false, s.precision);
  Field(out, s, prefix, body, s.precision < 0);
}

// %u %x %X %o
void FormatUnsigned(std::u16string* out, const Spec& s, WCHAR conv, va_list* args) {
  unsigned long long v;
  switch (s.size) {
    case Spec::Short: v = static_cast<unsigned short>(va_arg(*args, unsigned)); break;
    case Spec::LongLong: v = va_arg(*args, unsigned long long); break;
    case Spec::Ptr: v = va_arg(*args, uintptr_t); break;
    default: v = va_arg(*args, unsigned); break;
  }
  unsigned base = conv == u'u' ? 10 : conv == u'o' ? 8 : 16;
  std::u16string body = s.precision == 0 && v == 0 ? u"" : Digits(v, base, conv == u'X', s.precision);
  std::u16string prefix;
  if (s.alt && v != 0 && base == 16) prefix = conv == u'X' ? u"0X" : u"0x";
  if (s.alt && base == 8 && (body.empty() || body[0] != u'0')) body.insert(0, 1, u'0');
  Field(out, s, prefix, body, s.precision < 0);
}

// %c %C: %c is a wide character in a wide format, %C (and %hc) an 8-bit one.
void FormatChar(std::u16string* out, const Spec& s, WCHAR conv, va_list* args) {
  bool narrow = s.narrow || (conv == u'C' && !s.wide);
  int v = va_arg(*args, int);
  char16_t c = narrow ? static_cast<char16_t>(static_cast<unsigned char>(v)) : static_cast<char16_t>(v);
  Field(out, s, u"", std::u16string_view(&c, 1), false);
}

// %s %S, wide or narrow as %c; a precision reads no further than needed.
void FormatString(std::u16string* out, const Spec& s, WCHAR conv, va_list* args) {
  bool narrow = s.narrow || (conv == u'S' && !s.wide);
  std::u16string text;
  if (narrow) {
    const char* a = va_arg(*args, const char*);
    if (!a) {
      text = u"(null)";
    } else {
      size_t n = 0;
      while (a[n] && (s.precision < 0 || n < static_cast<size_t>(s.precision) * 4)) ++n;
      text = Utf8ToUtf16(std::string_view(a, n));
    }
  } else {
    const WCHAR* w = va_arg(*args, const WCHAR*);
    if (!w) {
      text = u"(null)";
    } else {
      size_t n = 0;
      while (w[n] && (s.precision < 0 || n < static_cast<size_t>(s.precision))) ++n;
      text.assign(w, n);
    }
  }
  if (s.precision >= 0 && text.size() > static_cast<size_t>(s.precision)) text.resize(s.precision);
  Field(out, s, u"", text, false);
}

// %e %E %f %F %g %G, through the C library's own formatting.
void FormatFloat(std::u16string* out, const Spec& s, WCHAR conv, va_list* args) {
  double v = va_arg(*args, double);
  std::string spec = "%";
  if (s.left) spec += '-';
  if (s.plus) spec += '+';
  if (s.zero) spec += '0';
  if (s.blank) spec += ' ';
  if (s.alt) spec += '#';
  spec += "*.*";
  spec += static_cast<char>(conv);
  int precision = s.precision < 0 ? 6 : s.precision > 99 ? 99 : s.precision;
  int width = s.width > 512 ? 512 : s.width;
  char text[1024];
  int n = std::snprintf(text, sizeof text, spec.c_str(), width, precision, v);
  if (n > 0) out->append(Utf8ToUtf16(std::string_view(text, std::min<size_t>(n, sizeof text - 1))));
}

}  // namespace

std::u16string FormatWide(const WCHAR* format, va_list argsIn, bool floats) {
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
    Spec s = ReadSpec(p, &args);
    WCHAR conv = *p;
    if (!conv) {
      out.append(start, p);  // an unfinished conversion at the end is printed as is
      break;
    }
    ++p;
    switch (conv) {
      case u'd': case u'i': FormatSigned(&out, s, &args); break;
      case u'u': case u'x': case u'X': case u'o': FormatUnsigned(&out, s, conv, &args); break;
      case u'p': {
        auto v = reinterpret_cast<uintptr_t>(va_arg(args, void*));
        Field(&out, s, u"", Digits(v, 16, true, v > 0xFFFFFFFFu ? 16 : 8), false);
        break;
      }
      case u'c': case u'C': FormatChar(&out, s, conv, &args); break;
      case u's': case u'S': FormatString(&out, s, conv, &args); break;
      case u'%': out.push_back(u'%'); break;
      case u'e': case u'E': case u'f': case u'F': case u'g': case u'G':
        if (floats) FormatFloat(&out, s, conv, &args);
        else out.append(start, p);
        break;
      default:
        out.append(start, p);  // not a conversion: printed as written
        break;
    }
  }
  va_end(args);
  return out;
}

}  // namespace kernel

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
