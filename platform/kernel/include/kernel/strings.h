// Text helpers shared by the platform: UTF-8/UTF-16 conversion and the device's
// printf-style formatting of wide texts.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

#include <windef.h>

namespace kernel {

std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);
// A null pointer reads as an empty text.
std::u16string_view Wide(const WCHAR* text);
// Case-insensitive comparison of wide texts (ASCII letters), as the device compares
// names of classes, files, devices and registry keys.
bool EqualsNoCase(std::u16string_view a, std::u16string_view b);
// The text with ASCII letters in lower case: a key for case-insensitive lookups.
std::u16string LowerAscii(std::u16string_view text);

// One code point from text at *pos, advancing it. Ill-formed input (a lone surrogate,
// an invalid or truncated UTF-8 sequence) gives U+FFFD and sets *bad when bad is given.
char32_t NextUtf16(std::u16string_view text, size_t* pos, bool* bad);
char32_t NextUtf8(std::string_view text, size_t* pos, bool* bad);
// The UTF-8 bytes of one code point.
std::string Utf8Of(char32_t c);

// Formats as the device's wide printf family does: in a wide format %s is a wide text
// and %S an 8-bit text (%hs and %ls name them explicitly); %c and %C likewise; %d %i %u
// %x %X %o %p %%, with the flags - + 0 blank #, widths, precisions, '*', and the size
// prefixes h, l, ll and I64. A null text pointer prints "(null)". With `floats`, %e %f %g
// (and upper-case forms) take a double as the run-time's printf does; without, as
// wsprintfW, they are printed as written.
std::u16string FormatWide(const WCHAR* format, va_list args, bool floats = false);

}  // namespace kernel
