// Writes a program's icon file at build time: one picture at 48, 32 and 16 pixels, each
// in 16 colours, 256 colours and true colour, as nine images of one icon file.
//
// Usage: make_icon tv OUTPUT.ico
//   tv    a small television: dark cabinet, blue screen with a reflection, a stand
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Rgb = uint32_t;  // 0xRRGGBB

constexpr Rgb kClear = 0xFF000000;  // transparent
constexpr Rgb kCabinet = 0x202020, kScreen = 0x0000C0, kGlare = 0x8080FF, kStand = 0x808080;

// The picture at size n, top row first.
std::vector<Rgb> Picture(int n) {
  std::vector<Rgb> p(static_cast<size_t>(n * n), kClear);
  auto fill = [&](int x0, int y0, int x1, int y1, Rgb c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) p[static_cast<size_t>(y * n + x)] = c;
  };
  int u = n / 16;  // one unit of the 16-pixel design
  fill(0, 2 * u, n, 12 * u, kCabinet);
  fill(u, 3 * u, n - u, 11 * u, kScreen);
  fill(2 * u, 4 * u, 5 * u, 5 * u, kGlare);
  fill(7 * u, 12 * u, 9 * u, 14 * u, kStand);
  fill(4 * u, 14 * u, 12 * u, 15 * u, kStand);
  return p;
}

// The 16-colour palette holds every colour the picture uses; so does the 256-colour one.
const Rgb kPalette[] = {0x000000, kCabinet, kScreen, kGlare, kStand, 0xFFFFFF};

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

uint8_t PaletteIndex(Rgb c) {
  for (uint8_t i = 0; i < sizeof kPalette / sizeof kPalette[0]; ++i)
    if (kPalette[i] == c) return i;
  return 0;
}

// One image as an icon stores it: a bitmap header with twice the height, the palette,
// the colour rows bottom-up, then the 1-bit mask rows bottom-up.
std::vector<uint8_t> Image(int n, int bits) {
  std::vector<Rgb> pic = Picture(n);
  std::vector<uint8_t> out;
  int colours = bits <= 8 ? 1 << bits : 0;
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(n));
  Put32(out, static_cast<uint32_t>(2 * n));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  Put32(out, 0);
  int stride = (n * bits + 31) / 32 * 4, maskStride = (n + 31) / 32 * 4;
  Put32(out, static_cast<uint32_t>((stride + maskStride) * n));
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>(colours));
  Put32(out, 0);
  for (int i = 0; i < colours; ++i) {
    Rgb c = i < static_cast<int>(sizeof kPalette / sizeof kPalette[0]) ? kPalette[i] : 0;
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(0);
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(stride), 0);
    for (int x = 0; x < n; ++x) {
      Rgb c = pic[static_cast<size_t>(y * n + x)];
      if (c == kClear) c = 0;
      if (bits == 24) {
        row[static_cast<size_t>(3 * x)] = static_cast<uint8_t>(c);
        row[static_cast<size_t>(3 * x + 1)] = static_cast<uint8_t>(c >> 8);
        row[static_cast<size_t>(3 * x + 2)] = static_cast<uint8_t>(c >> 16);
      } else if (bits == 8) {
        row[static_cast<size_t>(x)] = PaletteIndex(c);
      } else {
        row[static_cast<size_t>(x / 2)] |= static_cast<uint8_t>(PaletteIndex(c) << (x % 2 ? 0 : 4));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  for (int y = n - 1; y >= 0; --y) {
    std::vector<uint8_t> row(static_cast<size_t>(maskStride), 0);
    for (int x = 0; x < n; ++x)
      if (pic[static_cast<size_t>(y * n + x)] == kClear) row[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::string what = argc == 3 ? argv[1] : "";
  if (what != "tv") {
    std::fprintf(stderr, "usage: make_icon tv OUTPUT.ico\n");
    return 2;
  }
  struct Entry {
    int size, bits;
    std::vector<uint8_t> data;
  };
  std::vector<Entry> entries;
  for (int size : {48, 32, 16})
    for (int bits : {4, 8, 24}) entries.push_back({size, bits, Image(size, bits)});

  std::vector<uint8_t> file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(entries.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
  for (const auto& e : entries) {
    file.push_back(static_cast<uint8_t>(e.size));
    file.push_back(static_cast<uint8_t>(e.size));
    file.push_back(static_cast<uint8_t>(e.bits < 8 ? 1 << e.bits : 0));
    file.push_back(0);
    Put16(file, 1);
    Put16(file, static_cast<unsigned>(e.bits));
    Put32(file, static_cast<uint32_t>(e.data.size()));
    Put32(file, offset);
    offset += static_cast<uint32_t>(e.data.size());
  }
  for (const auto& e : entries) file.insert(file.end(), e.data.begin(), e.data.end());

  std::FILE* f = std::fopen(argv[2], "wb");
  if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
