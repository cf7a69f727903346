#include "support/resource_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gdi/dc.h"

namespace testing_support {

namespace {

// The icon drawn at (0, 0) over a top-down 32-bit picture of its size filled with `under`.
std::vector<uint32_t> DrawOver(HICON icon, SIZE size, uint32_t under) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = size.cx;
  bi.bmiHeader.biHeight = -size.cy;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  EXPECT_NE(bitmap, nullptr);
  if (!bitmap) return {};
  auto* pixels = static_cast<uint32_t*>(bits);
  size_t n = static_cast<size_t>(size.cx) * static_cast<size_t>(size.cy);
  std::fill(pixels, pixels + n, under);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  std::vector<uint32_t> out(pixels, pixels + n);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(bitmap);
  return out;
}

}  // namespace

user::res::Bytes ResourceData(LPCWSTR name, LPCWSTR type) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(inst, name, type);
  EXPECT_NE(found, nullptr) << GetLastError();
  if (!found) return {};
  auto data = static_cast<const uint8_t*>(LockResource(LoadResource(inst, found)));
  return {data, SizeofResource(inst, found)};
}

user::res::NameOrId Ordinal(WORD n) { return user::res::NameOrId{false, n, {}}; }
user::res::NameOrId Text(const char16_t* text) { return user::res::NameOrId{true, 0, text}; }

IconImage DrawnIcon(HICON icon) {
  IconImage image;
  SIZE size{};
  if (!gdi::IconSize(icon, &size)) return image;
  // Over black an icon shows its colours; over white too where it is opaque, and white
  // turned by them where its mask lets the white through.
  std::vector<uint32_t> black = DrawOver(icon, size, 0x000000), white = DrawOver(icon, size, 0xFFFFFF);
  if (black.empty() || white.size() != black.size()) return image;
  image.width = size.cx;
  image.height = size.cy;
  image.rgb = black;
  for (size_t i = 0; i < black.size(); ++i) image.opaque.push_back(black[i] == white[i]);
  return image;
}

}  // namespace testing_support

namespace user::res {

void PrintTo(const NameOrId& id, std::ostream* out) {
  if (!id.isText) *out << "#" << id.ordinal;
  else *out << '"' << std::string(id.text.begin(), id.text.end()) << '"';
}

}  // namespace user::res
