// Writes the bitmaps and icons the test resource script compiles in, so that no binary
// file is kept in the tree. Every picture follows test_images.h, which the tests read
// back against.
//   make_images OUTPUT_DIR
#include <cstdio>
#include <string>
#include <vector>

#include "test_images.h"

namespace {

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// An info header, colour table (or masks) and rows: the DIB as a resource holds it.
// An icon image has its mask rows after the colour rows and twice the height.
Bytes Dib(const test_images::Spec& s, bool icon, uint32_t solid = 0) {
  using namespace test_images;
  Bytes b;
  int rowsHigh = icon ? s.height * 2 : s.height;
  Put32(b, 40);
  Put32(b, s.width);
  Put32(b, static_cast<uint32_t>(s.topDown ? -rowsHigh : rowsHigh));
  Put16(b, 1);
  Put16(b, s.bits);
  Put32(b, s.bitfields565 ? 3 : 0);
  Put32(b, 0);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, s.bits <= 8 ? kPaletteSize(s.bits) : 0);
  Put32(b, 0);
  if (s.bitfields565) {
    Put32(b, 0xF800);
    Put32(b, 0x07E0);
    Put32(b, 0x001F);
  }
  if (s.bits <= 8)
    for (int i = 0; i < kPaletteSize(s.bits); ++i) {
      uint32_t c = kColours[i];
      b.push_back(c & 0xFF);
      b.push_back((c >> 8) & 0xFF);
      b.push_back((c >> 16) & 0xFF);
      b.push_back(0);
    }
  size_t stride = (static_cast<size_t>(s.width) * s.bits + 31) / 32 * 4;
  for (int row = 0; row < s.height; ++row) {
    int y = s.topDown ? row : s.height - 1 - row;
    Bytes line(stride, 0);
    for (int x = 0; x < s.width; ++x) {
      int index = icon ? 0 : ColourIndex(s.bits, x, y);
      uint32_t c = icon ? solid : kColours[index];
      uint8_t r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, bl = c & 0xFF;
      switch (s.bits) {
        case 1:
        case 4:
        case 8: {
          if (icon) index = IconIndex(solid);
          size_t bit = static_cast<size_t>(x) * s.bits;
          line[bit / 8] |= static_cast<uint8_t>(index << (8 - s.bits - bit % 8));
          break;
        }
        case 16: {
          uint32_t v = s.bitfields565 ? (r >> 3) << 11 | (g >> 2) << 5 | bl >> 3 : (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3;
          line[x * 2] = v & 0xFF;
          line[x * 2 + 1] = v >> 8;
          break;
        }
        case 24:
          line[x * 3] = bl, line[x * 3 + 1] = g, line[x * 3 + 2] = r;
          break;
        case 32:
          line[x * 4] = bl, line[x * 4 + 1] = g, line[x * 4 + 2] = r, line[x * 4 + 3] = 0;
          break;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  if (icon) {
    // The mask: the first column is transparent.
    size_t maskStride = (static_cast<size_t>(s.width) + 31) / 32 * 4;
    for (int row = 0; row < s.height; ++row) {
      Bytes line(maskStride, 0);
      line[0] = 0x80;
      b.insert(b.end(), line.begin(), line.end());
    }
  }
  return b;
}

bool Write(const std::string& path, const Bytes& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && ok;
}

Bytes BitmapFile(const test_images::Spec& s) {
  Bytes dib = Dib(s, false);
  size_t offBits = 14 + 40 + (s.bitfields565 ? 12 : 0) + (s.bits <= 8 ? 4 * test_images::kPaletteSize(s.bits) : 0);
  Bytes b{'B', 'M'};
  Put32(b, static_cast<uint32_t>(14 + dib.size()));
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(offBits));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

Bytes IconFile(const std::vector<test_images::IconSpec>& images) {
  Bytes head, body;
  Put16(head, 0);
  Put16(head, 1);
  Put16(head, static_cast<uint32_t>(images.size()));
  size_t offset = 6 + 16 * images.size();
  for (const auto& i : images) {
    test_images::Spec s{i.size, i.size, i.bits, false, false};
    Bytes dib = Dib(s, true, i.colour);
    head.push_back(static_cast<uint8_t>(i.size));
    head.push_back(static_cast<uint8_t>(i.size));
    head.push_back(i.bits == 4 ? 16 : 0);
    head.push_back(0);
    Put16(head, 1);
    Put16(head, i.bits);
    Put32(head, static_cast<uint32_t>(dib.size()));
    Put32(head, static_cast<uint32_t>(offset + body.size()));
    body.insert(body.end(), dib.begin(), dib.end());
  }
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_images OUTPUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  bool ok = true;
  for (const auto& b : test_images::kBitmaps) ok = ok && Write(dir + "/" + b.file, BitmapFile(b.spec));
  ok = ok && Write(dir + "/app.ico", IconFile(test_images::kAppIcon));
  ok = ok && Write(dir + "/wide.ico", IconFile(test_images::kWideIcon));
  if (!ok) std::fprintf(stderr, "make_images: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
