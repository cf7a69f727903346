// Fonts through FreeType. Glyphs are rendered hinted and one bit deep, as the device's
// unsmoothed system font is, so a character's pixels are exactly the text colour.
//
// The device's face is Tahoma; fonts-wine's Tahoma-metric faces stand for it (DejaVu Sans
// where they are missing, and for italics, which Tahoma has not). A character the face
// lacks is taken from DejaVu Sans, then from a CJK face, at the same size.
#include "gdi/fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <set>
#include <tuple>

namespace gdi::fonts {
namespace {

// The em size of the system font, in pixels.
constexpr int kSystemPixelsPerEm = 12;
constexpr int kMaxPixelsPerEm = 512;
constexpr int kBold = 600;  // this weight and above take the bold face

// Where font packages put their files.
constexpr const char* kFontDirs[] = {"/usr/share/fonts", "/usr/share/wine/fonts"};

// Faces that stand in for characters the main face lacks, first found first tried.
constexpr const char* kCjkFaces[] = {"wqy-microhei.ttc", "wqy-zenhei.ttc", "NotoSansCJK-Regular.ttc",
                                     "DroidSansFallbackFull.ttf"};

// Where a font file is: anywhere under the font directories; "" when missing.
std::string FindFontFile(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const char* dir : kFontDirs) {
    for (const char* usual : {"truetype/dejavu", "truetype/wqy", ""}) {
      const fs::path p = fs::path(dir) / usual / name;
      if (fs::is_regular_file(p, ec)) return p.string();
    }
  }
  for (const char* dir : kFontDirs)
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
      if (it->path().filename() == name && it->is_regular_file(ec)) return it->path().string();
  return {};
}

// The cell above and below the baseline at the face's current size: from the Windows
// metrics of its OS/2 table where it has one, as GDI takes them; else FreeType's.
std::pair<int, int> CellOf(FT_Face face) {
  const FT_Size_Metrics& m = face->size->metrics;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && face->units_per_EM && (os2->usWinAscent || os2->usWinDescent)) {
    long upem = face->units_per_EM, ppem = m.y_ppem;
    return {static_cast<int>((os2->usWinAscent * ppem + upem / 2) / upem),
            static_cast<int>((os2->usWinDescent * ppem + upem / 2) / upem)};
  }
  return {static_cast<int>((m.ascender + 63) >> 6), static_cast<int>((-m.descender + 63) >> 6)};
}

class FreeTypeFont : public Font {
 public:
  // `fallbacks` are paths of faces tried for characters `face` lacks, opened when first needed.
  FreeTypeFont(FT_Library lib, FT_Face face, bool underline, std::vector<std::string> fallbacks)
      : lib_(lib), face_(face), fallbackPaths_(std::move(fallbacks)) {
    const FT_Size_Metrics& m = face->size->metrics;
    auto [ascent, descent] = CellOf(face);
    metrics_.ascent = ascent;
    metrics_.descent = descent;
    metrics_.height = metrics_.ascent + metrics_.descent;
    metrics_.internalLeading = std::max(0, metrics_.height - static_cast<int>(m.y_ppem));
    metrics_.maxCharWidth = static_cast<int>((m.max_advance + 63) >> 6);
    metrics_.weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    metrics_.italic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    metrics_.underline = underline;
    metrics_.aveCharWidth = GlyphOf(U'x').advance;
  }
  ~FreeTypeFont() override {
    for (FT_Face f : fallbacks_)
      if (f) FT_Done_Face(f);
    FT_Done_Face(face_);
  }

  const Metrics& metrics() const override { return metrics_; }

  const Glyph& GlyphOf(char32_t c) const override {
    auto it = glyphs_.find(c);
    if (it != glyphs_.end()) return it->second;
    // A character no face has is drawn as the main face's missing-glyph box.
    FT_Face from = face_;
    if (FT_Get_Char_Index(face_, c) == 0) {
      for (size_t i = 0; i < fallbackPaths_.size(); ++i)
        if (FT_Face f = Fallback(i); f && FT_Get_Char_Index(f, c) != 0) {
          from = f;
          break;
        }
    }
    Glyph g;
    if (FT_Load_Char(from, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) == 0) {
      const FT_GlyphSlot slot = from->glyph;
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
  // The i-th fallback face at the main face's size; null when it cannot be read.
  FT_Face Fallback(size_t i) const {
    if (fallbacks_.size() < fallbackPaths_.size()) fallbacks_.resize(fallbackPaths_.size(), nullptr);
    if (fallbacks_[i] || tried_.count(i)) return fallbacks_[i];
    tried_.insert(i);
    FT_Face f = nullptr;
    if (FT_New_Face(lib_, fallbackPaths_[i].c_str(), 0, &f) != 0) return nullptr;
    if (FT_Set_Pixel_Sizes(f, 0, face_->size->metrics.y_ppem) != 0) {
      FT_Done_Face(f);
      return nullptr;
    }
    return fallbacks_[i] = f;
  }

  FT_Library lib_;
  FT_Face face_;
  std::vector<std::string> fallbackPaths_;
  mutable std::vector<FT_Face> fallbacks_;
  mutable std::set<size_t> tried_;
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
  const std::string& PathOf(const std::string& name) {
    auto it = files.find(name);
    if (it == files.end()) it = files.emplace(name, FindFontFile(name)).first;
    return it->second;
  }
};

Library& TheLibrary() {
  static Library& lib = *new Library;
  return lib;
}

std::string DejaVuName(bool bold, bool italic) {
  return std::string("DejaVuSans") + (bold || italic ? "-" : "") + (bold ? "Bold" : "") + (italic ? "Oblique" : "") +
         ".ttf";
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
  const std::string dejaVu = DejaVuName(bold, italic);
  std::string name = italic ? dejaVu : bold ? "tahomabd.ttf" : "tahoma.ttf";
  std::string path = lib.PathOf(name);
  if (path.empty() && name != dejaVu) path = lib.PathOf(name = dejaVu);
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
  // A positive height is the whole cell: the largest em whose cell fits it, found once
  // for each file and height.
  int ppem = PixelsPerEm(spec.height);
  if (spec.height > 0) {
    auto key = std::make_pair(path, ppem);
    auto known = lib.cellFits.find(key);
    if (known == lib.cellFits.end()) {
      if (!open()) return nullptr;
      int fit = 1;
      for (int em = ppem; em >= 1; --em) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) continue;
        auto [ascent, descent] = CellOf(face);
        if (ascent + descent <= ppem) {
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
  std::vector<std::string> fallbacks;
  if (name != dejaVu)
    if (const std::string& p = lib.PathOf(dejaVu); !p.empty()) fallbacks.push_back(p);
  for (const char* cjk : kCjkFaces)
    if (const std::string& p = lib.PathOf(cjk); !p.empty()) fallbacks.push_back(p);
  return lib.fonts.emplace(key, std::make_unique<FreeTypeFont>(lib.ft, face, spec.underline, std::move(fallbacks)))
      .first->second.get();
}

}  // namespace gdi::fonts
