// Draws the recorder's button bitmaps and its application icon at build time, so that
// no binary picture is kept in the tree.
//   make_button_art OUTPUT_DIR
// Each picture is drawn by index into a small palette on a white background and written
// as a BMP (8-bit with 256 colours or 4-bit with 16) or, for the icon, as an ICO file
// with a 32 x 32 and a 16 x 16 image of 16 colours.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image_files.h"

namespace {

// The 16 colours every palette starts with; the 256-colour palette repeats white after them.
enum Colour : uint8_t {
  kBlack,
  kDarkRed,
  kDarkGreen,
  kOlive,
  kDarkBlue,
  kPurple,
  kTeal,
  kLightGrey,
  kGrey,
  kRed,
  kGreen,
  kYellow,
  kBlue,
  kMagenta,
  kCyan,
  kWhite,
};
const uint32_t kPalette16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

struct Canvas {
  int width, height;
  std::vector<uint8_t> pixels;  // palette indices, top row first

  Canvas(int w, int h, Colour background = kWhite)
      : width(w), height(h), pixels(static_cast<size_t>(w) * h, background) {}

  void Set(int x, int y, Colour c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = c;
  }
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }

  // Inclusive corners.
  void Box(int x0, int y0, int x1, int y1, Colour c) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, c);
  }

  void Disc(double cx, double cy, double r, Colour c) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (std::hypot(x - cx, y - cy) <= r) Set(x, y, c);
  }

  // A solid triangle with its flat side at x = base and its point at x = tip, centred on
  // row cy with a half-height of `half`; it points right when tip > base.
  void Arrow(int base, int tip, int cy, int half, Colour c) {
    int length = std::abs(tip - base);
    int step = tip > base ? 1 : -1;
    for (int i = 0; i <= length; ++i) {
      int reach = half - (half * i + length / 2) / length;
      for (int dy = -reach; dy <= reach; ++dy) Set(base + i * step, cy + dy, c);
    }
  }
};

// The picture as a DIB of `bits` per pixel over the 16 colours (the 256-colour table
// repeats white after them), every pixel opaque.
image_files::Dib Dib(const Canvas& c, int bits) {
  image_files::Dib d;
  d.width = c.width;
  d.height = c.height;
  d.bits = bits;
  d.pixelsPerMetre = 2835;
  for (int i = 0; i < 1 << bits; ++i) d.palette.push_back(kPalette16[i < 16 ? i : kWhite]);
  d.pixels.assign(c.pixels.begin(), c.pixels.end());
  return d;
}

// The pictures, 18 x 18 unless said otherwise.
Canvas RecordPicture(Colour c) {
  Canvas p(18, 18);
  p.Disc(8.5, 8.5, 6.0, c);
  return p;
}
Canvas StopPicture(int w, int h, Colour c) {
  Canvas p(w, h);
  p.Box(w / 2 - 5, h / 2 - 5, w / 2 + 4, h / 2 + 4, c);
  return p;
}
Canvas PlayPicture(Colour c) {
  Canvas p(18, 18);
  p.Arrow(5, 13, 8, 6, c);
  return p;
}
Canvas PausePicture() {
  Canvas p(18, 18);
  p.Box(5, 4, 7, 13, kBlack);
  p.Box(10, 4, 12, 13, kBlack);
  return p;
}
// A bar at the left, then two triangles pointing left.
Canvas SkipStartPicture(Colour bar, Colour arrows) {
  Canvas p(18, 18);
  p.Box(2, 3, 3, 14, bar);
  p.Arrow(10, 4, 8, 5, arrows);
  p.Arrow(16, 10, 8, 5, arrows);
  return p;
}
// Two triangles pointing right, then a bar.
Canvas SkipEndPicture(Colour arrows, Colour bar) {
  Canvas p(18, 18);
  p.Arrow(1, 7, 8, 5, arrows);
  p.Arrow(7, 13, 8, 5, arrows);
  p.Box(14, 3, 15, 14, bar);
  return p;
}
// A loudspeaker (box and cone) beside a small vertical slider with its knob.
Canvas VolumePicture() {
  Canvas p(18, 18);
  p.Box(1, 7, 3, 10, kBlack);
  for (int i = 0; i <= 4; ++i) p.Box(4 + i, 7 - i, 4 + i, 10 + i, kBlack);
  p.Box(13, 2, 13, 15, kGrey);
  p.Box(11, 5, 15, 7, kDarkBlue);
  return p;
}

// A plain application window: grey frame, dark-blue title bar with three small boxes at
// its right, white client area.
Canvas IconPicture(int size) {
  Canvas p(size, size, kWhite);
  int frame = size / 16;  // 2 pixels at 32, 1 at 16
  int bar = size / 4;
  int box = size / 8;
  p.Box(0, 0, size - 1, size - 1, kGrey);
  p.Box(frame, frame, size - 1 - frame, size - 1 - frame, kWhite);
  p.Box(frame, frame, size - 1 - frame, frame + bar - 1, kDarkBlue);
  for (int i = 0; i < 3; ++i) {
    int right = size - 1 - frame - 1 - i * (box + 1);
    p.Box(right - box + 1, frame + (bar - box) / 2, right, frame + (bar - box) / 2 + box - 1, kLightGrey);
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_button_art OUTPUT_DIR\n");
    return 2;
  }
  std::string dir = argv[1];
  struct Picture {
    const char* file;
    Canvas canvas;
    int bits;
  } pictures[] = {
      {"record.bmp", RecordPicture(kRed), 8},
      {"stop.bmp", StopPicture(19, 20, kDarkBlue), 8},
      {"play.bmp", PlayPicture(kDarkRed), 8},
      {"pause.bmp", PausePicture(), 8},
      {"skip_start.bmp", SkipStartPicture(kBlue, kDarkRed), 8},
      {"skip_end.bmp", SkipEndPicture(kDarkRed, kDarkBlue), 8},
      {"volume.bmp", VolumePicture(), 8},
      {"record_off.bmp", RecordPicture(kLightGrey), 4},
      {"stop_off.bmp", StopPicture(18, 18, kLightGrey), 4},
      {"play_off.bmp", PlayPicture(kLightGrey), 8},
      {"skip_start_off.bmp", SkipStartPicture(kLightGrey, kLightGrey), 4},
      {"skip_end_off.bmp", SkipEndPicture(kLightGrey, kLightGrey), 4},
  };
  using image_files::WriteFile;
  bool ok = true;
  for (const auto& p : pictures)
    ok = ok && WriteFile(dir + "/" + p.file, image_files::BitmapFile(Dib(p.canvas, p.bits)));
  ok = ok && WriteFile(dir + "/record.ico", image_files::IconFile({Dib(IconPicture(32), 4), Dib(IconPicture(16), 4)}));
  if (!ok) std::fprintf(stderr, "make_button_art: cannot write into %s\n", dir.c_str());
  return ok ? 0 : 1;
}
