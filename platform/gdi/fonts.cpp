// Fonts through FreeType. Glyphs are rendered hinted and one bit deep, as the device's
// unsmoothed system font is, so a character's pixels are exactly the text colour.
#include "gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <tuple>

namespace gdi::fonts {
namespace {

// The em size of the system font, in pixels.
constexpr int kSystemPixelsPerEm = 12;
constexpr int kMaxPixelsPerEm = 512;
constexpr int kBold = 600;  // this weight and above take the bold face

// Where a DejaVu file is: its usual place, else anywhere under /usr/share/fonts.
std::string FindFontFile(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path usual = fs::path("/usr/share/fonts/truetype/dejavu") / name;
  std::error_code ec;
  if (fs::is_regular_file(usual, ec)) return usual.string();
  for (fs::recursive_directory_iterator it("/usr/share/fonts", fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec))
    if (it->path().filename() == name && it->is_regular_file(ec)) return it->path().string();
  return {};
}

class FreeTypeFont : public Font {
 public:
  FreeTypeFont(FT_Face face, bool underline) : face_(face) {
    const FT_Size_Metrics& m = face->size->metrics;
    metrics_.ascent = static_cast<int>((m.ascender + 63) >> 6);
    metrics_.descent = static_cast<int>((-m.descender + 63) >> 6);
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = std::max(0, metrics_.height - static_cast<int>(m.y_ppem));
    metrics_.maxCharWidth = static_cast<int>((m.max_advance + 63) >> 6);
    metrics_.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    metrics_.italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    metrics_.underline = underline;
    metrics_.aveCharWidth = GlyphOf(U'x').advance;
  }
  ~FreeTypeFont() override { FT_Done_Face(face_); }

  const Metrics& metrics() const override { return metrics_; }

  const Glyph& GlyphOf(char32_t c) const override {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    // A character the face lacks is drawn as its missing-glyph box.
    if (FT_Load_Char(face_, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      const FT_GlyphSlot slot = face_->glyph;
      const FT_Bitmap& b = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(b.width);
      g.height = static_cast<int>(b.rows);
      g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
      g.on.resize(static_cast<size_t>(g.width) * g.height);
      for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
          const unsigned char* row = b.buffer + static_cast<ptrdiff_t>(y) * b.pitch;
          bool on = b.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
          g.on[static_cast<size_t>(y) * g.width + x] = on;
        }
    }
    return glyphs_.emplace(c, std::move(g)).first->second;
  }

 private:
  FT_Face face_;
  Metrics metrics_;
  mutable std::map<char32_t, Glyph> glyphs_;
};

struct Library {
  FT_Library ft = nullptr;
  bool ok = false;
  // By file, pixel size and underline.
  std::map<std::tuple<std::string, int, bool>, std::unique_ptr<FreeTypeFont>> fonts;
  std::map<std::string, std::string> files;  // file name -> path ("" when missing)
  std::map<std::pair<std::string, int>, int> cellFits;  // (path, cell height) -> em
  Library() { ok = FT_Init_FreeType(&ft) == 0; }
  ~Library() {
    fonts.clear();
    if (ok) FT_Done_FreeType(ft);
  }
};

Library& TheLibrary() {
  static Library& lib = *new Library;
  return lib;
}

}  // namespace

int PixelsPerEm(LONG height) {
  if (height == 0) return kSystemPixelsPerEm;
  long long h = height < 0 ? -static_cast<long long>(height) : height;
  return static_cast<int>(std::clamp<long long>(h, 1, kMaxPixelsPerEm));
}

const Font* Resolve(const FontSpec& spec, std::string* error) {
  Library& lib = TheLibrary();
  if (!lib.ok) {
    *error = "FreeType did not start";
    return nullptr;
  }
  bool bold = spec.weight >= kBold, italic = spec.italic;
  std::string name = std::string("DejaVuSans") + (bold || italic ? "-" : "") + (bold ? "Bold" : "") +
                     (italic ? "Oblique" : "") + ".ttf";
  auto fileIt = lib.files.find(name);
  if (fileIt == lib.files.end()) fileIt = lib.files.emplace(name, FindFontFile(name)).first;
  const std::string& path = fileIt->second;
  if (path.empty()) {
    *error = "no font file " + name + " under /usr/share/fonts";
    return nullptr;
  }
  FT_Face face = nullptr;
  auto open = [&] {
    if (!face && FT_New_Face(lib.ft, path.c_str(), 0, &face) != 0) {
      face = nullptr;
      *error = "cannot read " + path;
    }
    return face != nullptr;
  };
  // A positive height is the whole cell: the largest em whose hinted cell fits it, found
  // once for each file and height.
  int ppem = PixelsPerEm(spec.height);
  if (spec.height > 0) {
    auto key = std::make_pair(path, ppem);
    auto known = lib.cellFits.find(key);
    if (known == lib.cellFits.end()) {
      if (!open()) return nullptr;
      int fit = 1;
      for (int em = ppem; em >= 1; --em) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) continue;
        const FT_Size_Metrics& m = face->size->metrics;
        if (((m.ascender + 63) >> 6) + ((-m.descender + 63) >> 6) <= ppem) {
          fit = em;
          break;
        }
      }
      known = lib.cellFits.emplace(key, fit).first;
    }
    ppem = known->second;
  }
  auto key = std::make_tuple(path, ppem, spec.underline);
  auto it = lib.fonts.find(key);
  if (it != lib.fonts.end()) {
    if (face) FT_Done_Face(face);
    return it->second.get();
  }
  if (!open()) return nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) {
    FT_Done_Face(face);
    *error = "cannot size " + path;
    return nullptr;
  }
  return lib.fonts.emplace(key, std::make_unique<FreeTypeFont>(face, spec.underline)).first->second.get();
}

}  // namespace gdi::fonts
