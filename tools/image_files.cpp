#include "image_files.h"

#include <cstdio>

namespace image_files {

namespace {

constexpr uint32_t kInfoHeaderBytes = 40, kFileHeaderBytes = 14;
constexpr uint32_t kIconDirBytes = 6, kIconEntryBytes = 16;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

size_t Stride(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// The rows in the order they are stored, each padded to four bytes.
void PutRows(Bytes& b, const Dib& d) {
  size_t stride = Stride(d.width, d.bits);
  for (int row = 0; row < d.height; ++row) {
    int y = d.topDown ? row : d.height - 1 - row;
    Bytes line(stride, 0);
    for (int x = 0; x < d.width; ++x) {
      uint32_t v = d.pixels[static_cast<size_t>(y) * d.width + x];
      if (d.bits <= 8) {
        size_t bit = static_cast<size_t>(x) * d.bits;
        line[bit / 8] |= static_cast<uint8_t>(v << (8 - d.bits - bit % 8));
      } else {
        size_t at = static_cast<size_t>(x) * (d.bits / 8);
        for (int i = 0; i < d.bits / 8; ++i) line[at + i] = static_cast<uint8_t>(v >> 8 * i);
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
}

void PutMask(Bytes& b, const Dib& d) {
  size_t stride = Stride(d.width, 1);
  for (int row = 0; row < d.height; ++row) {
    int y = d.topDown ? row : d.height - 1 - row;
    Bytes line(stride, 0);
    for (int x = 0; x < d.width && !d.transparent.empty(); ++x)
      if (d.transparent[static_cast<size_t>(y) * d.width + x]) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    b.insert(b.end(), line.begin(), line.end());
  }
}

}  // namespace

Bytes DibBytes(const Dib& d, bool icon) {
  Bytes b;
  int32_t rowsHigh = icon ? d.height * 2 : d.height;
  size_t rowBytes = (Stride(d.width, d.bits) + (icon ? Stride(d.width, 1) : 0)) * d.height;
  Put32(b, kInfoHeaderBytes);
  Put32(b, static_cast<uint32_t>(d.width));
  Put32(b, static_cast<uint32_t>(d.topDown ? -rowsHigh : rowsHigh));
  Put16(b, 1);  // planes
  Put16(b, static_cast<uint32_t>(d.bits));
  Put32(b, d.masks.empty() ? 0 : 3);  // BI_RGB or BI_BITFIELDS
  Put32(b, d.countImageBytes ? static_cast<uint32_t>(rowBytes) : 0);
  Put32(b, static_cast<uint32_t>(d.pixelsPerMetre));
  Put32(b, static_cast<uint32_t>(d.pixelsPerMetre));
  Put32(b, d.countColours ? static_cast<uint32_t>(d.palette.size()) : 0);
  Put32(b, 0);  // every colour important
  for (uint32_t m : d.masks) Put32(b, m);
  for (uint32_t c : d.palette) Put32(b, c & 0xFFFFFF);  // blue, green, red, 0
  PutRows(b, d);
  if (icon) PutMask(b, d);
  return b;
}

Bytes BitmapFile(const Dib& d) {
  Bytes dib = DibBytes(d, false);
  Bytes b{'B', 'M'};
  Put32(b, static_cast<uint32_t>(kFileHeaderBytes + dib.size()));
  Put32(b, 0);
  Put32(b, static_cast<uint32_t>(kFileHeaderBytes + kInfoHeaderBytes + 4 * (d.masks.size() + d.palette.size())));
  b.insert(b.end(), dib.begin(), dib.end());
  return b;
}

Bytes IconFile(const std::vector<Dib>& images) {
  Bytes head, body;
  Put16(head, 0);
  Put16(head, 1);  // icons
  Put16(head, static_cast<uint32_t>(images.size()));
  size_t offset = kIconDirBytes + kIconEntryBytes * images.size();
  for (const Dib& image : images) {
    Bytes dib = DibBytes(image, true);
    head.push_back(static_cast<uint8_t>(image.width));
    head.push_back(static_cast<uint8_t>(image.height));
    head.push_back(static_cast<uint8_t>(image.bits < 8 ? 1 << image.bits : 0));
    head.push_back(0);
    Put16(head, 1);  // planes
    Put16(head, static_cast<uint32_t>(image.bits));
    Put32(head, static_cast<uint32_t>(dib.size()));
    Put32(head, static_cast<uint32_t>(offset + body.size()));
    body.insert(body.end(), dib.begin(), dib.end());
  }
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace image_files
