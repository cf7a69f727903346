// Writes the bitmaps and icons the test resource script compiles in, so that no binary
// file is kept in the tree. Every picture follows test_images.h, which the tests read
// back against.
//   make_images OUTPUT_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "image_files.h"
#include "test_images.h"

namespace {

using image_files::Dib;

// A picture's header fields and table as the resource script's pictures all have them.
Dib Blank(const test_images::Spec& s) {
  Dib d;
  d.width = s.width;
  d.height = s.height;
  d.bits = s.bits;
  d.topDown = s.topDown;
  d.pixelsPerMetre = 2835;
  if (s.bitfields565) d.masks = {0xF800, 0x07E0, 0x001F};
  if (s.bits <= 8) d.palette.assign(test_images::kColours, test_images::kColours + test_images::kPaletteSize(s.bits));
  return d;
}

// The value a pixel of colour 0xRRGGBB is stored as at a depth of more than 8 bits.
uint32_t Stored(const test_images::Spec& s, uint32_t c) {
  uint32_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
  if (s.bits != 16) return c;
  return s.bitfields565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
}

Dib Bitmap(const test_images::Spec& s) {
  Dib d = Blank(s);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      int index = test_images::ColourIndex(s.bits, x, y);
      d.pixels.push_back(s.bits <= 8 ? static_cast<uint32_t>(index) : Stored(s, test_images::kColours[index]));
    }
  return d;
}

// Each image one colour; the mask makes the first column transparent.
std::vector<Dib> Icon(const std::vector<test_images::IconSpec>& images) {
  std::vector<Dib> out;
  for (const auto& i : images) {
    test_images::Spec s{i.size, i.size, i.bits, false, false};
    Dib d = Blank(s);
    uint32_t v = i.bits <= 8 ? static_cast<uint32_t>(test_images::IconIndex(i.colour)) : Stored(s, i.colour);
    d.pixels.assign(static_cast<size_t>(i.size) * i.size, v);
    for (int y = 0; y < i.size; ++y)
      for (int x = 0; x < i.size; ++x) d.transparent.push_back(x == 0);
    out.push_back(d);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images OUTPUT_DIR\n");
    return 2;
  }
  using image_files::WriteFile;
  std::string dir = argv[1];
  bool ok = true;
  for (const auto& b : test_images::kBitmaps)
    ok = ok && WriteFile(dir + "/" + b.file, image_files::BitmapFile(Bitmap(b.spec)));
  ok = ok && WriteFile(dir + "/app.ico", image_files::IconFile(Icon(test_images::kAppIcon)));
  ok = ok && WriteFile(dir + "/wide.ico", image_files::IconFile(Icon(test_images::kWideIcon)));
  if (!ok) std::fprintf(stderr, "make_images: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
