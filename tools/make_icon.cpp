// Writes a program's icon file at build time: one picture at 48, 32 and 16 pixels, each
// in 16 colours, 256 colours and true colour, as nine images of one icon file.
//
// Usage: make_icon tv|note OUTPUT.ico
//   tv    lumaport's: a small television, dark cabinet, blue screen with a reflection, a stand
//   note  sonvale's: a white note on a blue disc shaded from top to bottom
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image_files.h"

namespace {

using image_files::Dib;

// One image of the icon with its size, depth, mask and colour table, ready for its pixels.
Dib Blank(int n, int bits) {
  Dib d;
  d.width = d.height = n;
  d.bits = bits;
  d.countImageBytes = true;
  d.pixels.assign(static_cast<size_t>(n) * n, 0);
  d.transparent.assign(static_cast<size_t>(n) * n, false);
  return d;
}

// --- tv -----------------------------------------------------------------------------------
namespace tv {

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

uint32_t PaletteIndex(Rgb c) {
  for (uint32_t i = 0; i < std::size(kPalette); ++i)
    if (kPalette[i] == c) return i;
  return 0;
}

Dib Image(int n, int bits) {
  std::vector<Rgb> pic = Picture(n);
  Dib d = Blank(n, bits);
  if (bits <= 8)
    for (size_t i = 0; i < size_t{1} << bits; ++i) d.palette.push_back(i < std::size(kPalette) ? kPalette[i] : 0);
  for (size_t i = 0; i < pic.size(); ++i) {
    d.transparent[i] = pic[i] == kClear;
    Rgb c = d.transparent[i] ? 0 : pic[i];
    d.pixels[i] = bits == 24 ? c : PaletteIndex(c);
  }
  return d;
}

}  // namespace tv

// --- note ---------------------------------------------------------------------------------
namespace note {

struct Rgb {
  uint8_t r, g, b;
  uint32_t Value() const { return uint32_t{r} << 16 | uint32_t{g} << 8 | b; }
};

// The standard 16-colour palette; the 256-colour one starts with it.
const Rgb kVga[16] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
                      {0, 128, 128},   {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0}, {255, 255, 0},
                      {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// What the icon shows at a point of a size x size square: nothing (transparent), the
// disc (shaded from top to bottom) or the note.
enum class Part { None, Disc, Note };

Part At(int x, int y, int size) {
  double u = (x + 0.5) / size, v = (y + 0.5) / size;  // top-down, 0..1
  double dx = u - 0.5, dy = v - 0.5;
  if (dx * dx + dy * dy > 0.46 * 0.46) return Part::None;
  // A note: a head at lower left, a stem, a flag.
  double hx = (u - 0.42) / 0.13, hy = (v - 0.68) / 0.09;
  if (hx * hx + hy * hy <= 1) return Part::Note;
  if (u >= 0.50 && u <= 0.56 && v >= 0.22 && v <= 0.68) return Part::Note;
  if (u >= 0.50 && u <= 0.72 && v >= 0.22 && v <= 0.30) return Part::Note;
  return Part::Disc;
}

Rgb DiscColour(int y, int size) {
  double t = (y + 0.5) / size;
  return {static_cast<uint8_t>(20 + 40 * t), static_cast<uint8_t>(90 + 60 * t), static_cast<uint8_t>(230 - 60 * t)};
}

// The colour table is not counted in the header: its length follows from the depth.
Dib Image(int size, int bits) {
  Dib d = Blank(size, bits);
  d.countColours = false;
  if (bits <= 8)
    for (const Rgb& c : kVga) d.palette.push_back(c.Value());
  if (bits == 8)
    for (int i = 16; i < 256; ++i) d.palette.push_back(DiscColour((i - 16) * size / 240, size).Value());
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Part p = At(x, y, size);
      size_t i = static_cast<size_t>(y) * size + x;
      d.transparent[i] = p == Part::None;
      if (bits == 24)
        d.pixels[i] = p == Part::None ? 0 : p == Part::Note ? 0xFFFFFF : DiscColour(y, size).Value();
      else
        d.pixels[i] = p == Part::None   ? 0
                      : p == Part::Note ? 15
                      : bits == 4       ? 12
                                        : 16 + static_cast<uint32_t>(std::min(239, (y * 240 + 120) / size));
    }
  return d;
}

}  // namespace note

}  // namespace

int main(int argc, char** argv) {
  struct Subject {
    const char* name;
    Dib (*image)(int size, int bits);
  } const subjects[] = {{"tv", tv::Image}, {"note", note::Image}};
  const Subject* subject = nullptr;
  for (const Subject& s : subjects)
    if (argc == 3 && std::strcmp(argv[1], s.name) == 0) subject = &s;
  if (!subject) {
    std::fprintf(stderr, "usage: make_icon tv|note OUTPUT.ico\n");
    return 2;
  }
  std::vector<Dib> images;
  for (int size : {48, 32, 16})
    for (int bits : {4, 8, 24}) images.push_back(subject->image(size, bits));
  if (!image_files::WriteFile(argv[2], image_files::IconFile(images))) {
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
