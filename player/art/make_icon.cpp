// Draws the player's icon at build time: a note on a blue disc, 48, 32 and 16 pixels
// square, each at 16 colours, 256 colours and 24-bit colour, as one .ico file.
//   make_icon FOLDER   -> FOLDER/sonvale.ico
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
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

void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// One image as it sits in the file: header, palette, colour rows and mask rows, bottom up.
std::string Image(int size, int bits) {
  std::vector<Rgb> palette;
  if (bits == 4) palette.assign(kVga, kVga + 16);
  if (bits == 8) {
    palette.assign(kVga, kVga + 16);
    for (int i = 16; i < 256; ++i) palette.push_back(DiscColour((i - 16) * size / 240, size));
  }
  auto index = [&](int x, int y) -> unsigned {
    Part p = At(x, y, size);
    if (p == Part::None) return 0;
    if (p == Part::Note) return 15;
    if (bits == 4) return 12;
    return 16 + static_cast<unsigned>(std::min(239, (y * 240 + 120) / size));
  };
  size_t stride = (static_cast<size_t>(size) * bits + 31) / 32 * 4;
  size_t maskStride = (static_cast<size_t>(size) + 31) / 32 * 4;
  std::string out;
  Put32(out, 40);
  Put32(out, size);
  Put32(out, 2 * size);  // colour and mask
  Put16(out, 1);
  Put16(out, bits);
  Put32(out, 0);
  Put32(out, static_cast<uint32_t>((stride + maskStride) * size));
  Put32(out, 0), Put32(out, 0), Put32(out, 0), Put32(out, 0);
  for (const Rgb& c : palette) out += char(c.b), out += char(c.g), out += char(c.r), out += char(0);
  for (int y = size - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < size; ++x) {
      if (bits == 24) {
        Part p = At(x, y, size);
        Rgb c = p == Part::None ? Rgb{0, 0, 0} : p == Part::Note ? Rgb{255, 255, 255} : DiscColour(y, size);
        row[3 * x] = char(c.b), row[3 * x + 1] = char(c.g), row[3 * x + 2] = char(c.r);
      } else if (bits == 8) {
        row[x] = char(index(x, y));
      } else {
        row[x / 2] = char(row[x / 2] | (index(x, y) << (x % 2 ? 0 : 4)));
      }
    }
    out += row;
  }
  for (int y = size - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < size; ++x)
      if (At(x, y, size) == Part::None) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon FOLDER\n");
    return 2;
  }
  std::vector<std::pair<int, int>> images;  // size, bits
  for (int size : {48, 32, 16})
    for (int bits : {4, 8, 24}) images.push_back({size, bits});
  std::string head, body;
  Put16(head, 0);
  Put16(head, 1);  // icons
  Put16(head, static_cast<unsigned>(images.size()));
  size_t offset = 6 + 16 * images.size();
  for (auto [size, bits] : images) {
    std::string image = Image(size, bits);
    head += char(size), head += char(size);
    head += char(bits == 4 ? 16 : 0), head += char(0);
    Put16(head, 1);
    Put16(head, static_cast<unsigned>(bits));
    Put32(head, static_cast<uint32_t>(image.size()));
    Put32(head, static_cast<uint32_t>(offset));
    offset += image.size();
    body += image;
  }
  std::string path = std::string(argv[1]) + "/sonvale.ico";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return 1;
  }
  std::fwrite(head.data(), 1, head.size(), f);
  std::fwrite(body.data(), 1, body.size(), f);
  return std::fclose(f) == 0 ? 0 : 1;
}
