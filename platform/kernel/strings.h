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

// Formats as the device's wide printf family does: in a wide format %s is a wide text
// and %S an 8-bit text (%hs and %ls name them explicitly); %c and %C likewise; %d %i %u
// %x %X %o %p %%, with the flags - + 0 blank #, widths, precisions, '*', and the size
// prefixes h, l, ll and I64. A null text pointer prints "(null)".
std::u16string FormatWide(const WCHAR* format, va_list args);

}  // namespace kernel
