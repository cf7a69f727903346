// Fonts: the faces text is drawn with, rendered by FreeType. The Tahoma-metric faces of
// fonts-wine stand for the device's system font and for every face a program names
// (DejaVu Sans where they are missing, and for italics); weight and slant pick the file.
// Characters the face lacks come from DejaVu Sans, then from a CJK face.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gdi/dc.h"

namespace gdi::fonts {

struct Metrics {
  int ascent = 0;   // baseline to the top of the cell
  int descent = 0;  // baseline to the bottom of the cell
  int height = 0;   // ascent + descent: one line
  int internalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = 400;
  bool italic = false;
  bool underline = false;
};

// One character, as pixels on (1) or off (0), placed from the pen position on the baseline.
struct Glyph {
  int left = 0;  // from the pen to the first column
  int top = 0;   // from the baseline up to the first row
  int width = 0;
  int height = 0;
  int advance = 0;
  std::vector<uint8_t> on;
};

class Font {
 public:
  virtual ~Font() = default;
  virtual const Metrics& metrics() const = 0;
  virtual const Glyph& GlyphOf(char32_t c) const = 0;
};

// The font a font object stands for, loaded at first use and kept. Null, with *error
// saying why, when no font file can be read.
const Font* Resolve(const FontSpec& spec, std::string* error);

// The pixels of a LOGFONT height (0: the system font's em), limited to what can be drawn.
int PixelsPerEm(LONG height);

}  // namespace gdi::fonts
