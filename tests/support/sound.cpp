/*
 * Builds RIFF/WAVE file images for tests and reads little-endian fields back from them. Bytes
 * appends each value least significant byte first. Each builder writes the header fields in file
 * order and then pads the data with `fill` bytes.
 */
#include "support/sound.h"

namespace testing_support {

namespace {

struct Bytes {
  std::vector<uint8_t> b;
  void Put(uint32_t v, int n) {
    // Put(0x12345678, 4) appends 78 56 34 12.
    for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Tag(const char* t) { b.insert(b.end(), t, t + 4); }
};

}  // namespace

std::vector<uint8_t> WaveFile(uint32_t rate, uint16_t bits, uint32_t dataBytes, uint8_t fill, uint16_t channels,
                              uint16_t tag) {
  Bytes w;
  // Bytes per frame: for 2 channels at 16 bits this is 4, so at 44100 Hz the byte rate is 176400.
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  // The RIFF size excludes the 8 bytes of "RIFF" and the size field, so it is the 44-byte header
  // minus 8, plus the data.
  w.Tag("RIFF"), w.Put(dataBytes + 36, 4), w.Tag("WAVE"), w.Tag("fmt "), w.Put(16, 4), w.Put(tag, 2),
      w.Put(channels, 2), w.Put(rate, 4), w.Put(rate * align, 4), w.Put(align, 2), w.Put(bits, 2), w.Tag("data"),
      w.Put(dataBytes, 4);
  w.b.resize(w.b.size() + dataBytes, fill);
  return w.b;
}

std::vector<uint8_t> ExtensibleWaveFile(uint32_t rate, uint16_t bits, uint16_t channels, uint16_t subformat,
                                        uint32_t dataBytes, uint8_t fill) {
  Bytes w;
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  // 60 is the 68-byte header minus 8; the fmt chunk body is 40 bytes.
  w.Tag("RIFF"), w.Put(dataBytes + 60, 4), w.Tag("WAVE"), w.Tag("fmt "), w.Put(40, 4), w.Put(0xFFFE, 2),
      w.Put(channels, 2), w.Put(rate, 4), w.Put(rate * align, 4), w.Put(align, 2), w.Put(bits, 2);
  w.Put(22, 2), w.Put(bits, 2), w.Put(channels == 2 ? 3 : 4, 4);  // extra size, valid bits, speaker mask
  // The subformat GUID: its first word is the format tag, then the fixed tail.
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  w.Put(subformat, 2);
  w.b.insert(w.b.end(), tail, tail + 14);
  w.Tag("data"), w.Put(dataBytes, 4);
  w.b.resize(w.b.size() + dataBytes, fill);
  return w.b;
}

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  // The top byte is widened to uint32_t before the 24-bit shift so that its high bit does not land
  // in the sign bit of an int.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

}  // namespace testing_support
