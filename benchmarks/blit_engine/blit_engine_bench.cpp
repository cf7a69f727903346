// The blit library as blitwick uses it, each request its KZM2DBlt and its WaitForBlits on
// the destination (the core's check, queue, execution and completion included), against
// baselines doing the same to the same pixels in the same run:
//   - at 800 x 480 and 1920 x 1080: a copy with conversion ARGB8888 -> RGB565 against
//     pixman and memcpy of the destination's bytes; a fill against pixman and memset; a
//     90-degree rotation with the same conversion against pixman and a plain C loop in
//     16 x 16 tiles;
//   - small copies (16 x 16 and 64 x 64) against pixman and memcpy of the rows, where the
//     fixed cost of a request shows;
//   - a soak: a million small requests, with the process's resident memory before and after.
// Every round times the library and each of its baselines one after the other, in turns
// of who goes first, and a row's ratio is the median of the rounds' ratios, with their
// spread. The outputs of the library and of every baseline that makes the same pixels are
// compared before anything is timed. Each row prints its goal and whether it was met.
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/session.h"
#include "kzm2d.h"
#include "startup/parts.h"

namespace {

constexpr int kRounds = 31;

double Seconds(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Contender {
  const char* name;
  std::function<void()> work;
};

// One row: the library's work against its baselines; the goal is a ratio to one of them.
struct Row {
  std::string name;
  std::function<void()> library;
  std::vector<Contender> baselines;
  size_t goalAgainst = 0;  // index into baselines
  double goal = 1.0;       // the library's time at most this times the baseline's
  int perRound = 1;        // operations each timing runs
};

// Times the row's contenders side by side and prints the line; true when the goal is met.
bool Measure(const Row& row) {
  const size_t n = row.baselines.size() + 1;
  std::vector<std::vector<double>> times(n), ratios(n);
  auto run = [&](size_t k) { return Seconds(k == 0 ? row.library : row.baselines[k - 1].work); };
  for (size_t k = 0; k < n; ++k) run(k);  // warm up
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double> t(n);
    for (size_t step = 0; step < n; ++step) {
      size_t k = (step + round) % n;
      t[k] = run(k);
    }
    for (size_t k = 0; k < n; ++k) {
      times[k].push_back(t[k]);
      ratios[k].push_back(t[0] / t[k]);
    }
  }
  auto micros = [&](size_t k) { return Median(times[k]) * 1e6 / row.perRound; };
  std::printf("%-36s library %9.3f us", row.name.c_str(), micros(0));
  for (size_t k = 1; k < n; ++k) {
    auto [lo, hi] = std::minmax_element(ratios[k].begin(), ratios[k].end());
    std::printf(" | %s %9.3f us, ratio %5.2f (%.2f-%.2f)", row.baselines[k - 1].name, micros(k), Median(ratios[k]),
                *lo, *hi);
  }
  const double ratio = Median(ratios[row.goalAgainst + 1]);
  const bool met = ratio <= row.goal;
  std::printf(" | goal <= %.2f x %s: %s\n", row.goal, row.baselines[row.goalAgainst].name, met ? "met" : "NOT met");
  return met;
}

struct Library {
  BlitContext* ctx = nullptr;
  BlitMemory* Alloc(DWORD size) {
    BlitMemory* m = nullptr;
    return AllocBlitMemory(ctx, size, 64, 0, &m) == BLIT_OK ? m : nullptr;
  }
  // One request as blitwick makes it: queue it, then wait until the destination is done.
  bool Blit(BlitDescriptor* d) { return KZM2DBlt(ctx, d) == BLIT_OK && WaitForBlits(ctx, d->pDstMem, 1) == BLIT_OK; }
};

BlitDescriptor Copy(BlitMemory* src, int sw, int sh, BlitMemory* dst, int dstStride, int dw, int dh) {
  BlitDescriptor d{};
  d.dwRop = 0xCC;
  d.pDstMem = dst;
  d.lDstStride = dstStride;
  d.lDstWidth = dw;
  d.lDstHeight = dh;
  d.lDstFormat = BLIT_FMT_RGB565;
  d.pSrcMem = src;
  d.lSrcStride = sw * 4;
  d.lSrcWidth = sw;
  d.lSrcHeight = sh;
  d.lSrcFormat = BLIT_FMT_ARGB8888;
  return d;
}

void Pattern(BlitMemory* m, size_t pixels) {
  auto* p = static_cast<uint32_t*>(m->pvCpuAddress);
  for (size_t i = 0; i < pixels; ++i) p[i] = 0xFF000000u | (static_cast<uint32_t>(i) * 2654435761u >> 8);
}

inline uint16_t To565(uint32_t v) {
  return static_cast<uint16_t>(((v >> 8) & 0xF800) | ((v >> 5) & 0x07E0) | ((v >> 3) & 0x001F));
}

// The yardstick rotation: source (x, y) to destination (h - 1 - y, x), 16 x 16 tiles.
void TiledLoop(const uint32_t* src, int w, int h, uint16_t* dst) {
  for (int ty = 0; ty < h; ty += 16)
    for (int tx = 0; tx < w; tx += 16)
      for (int y = ty; y < ty + 16 && y < h; ++y)
        for (int x = tx; x < tx + 16 && x < w; ++x) dst[static_cast<size_t>(x) * h + (h - 1 - y)] = To565(src[static_cast<size_t>(y) * w + x]);
}

bool Same(const char* what, const void* a, const void* b, size_t bytes) {
  if (std::memcmp(a, b, bytes) == 0) return true;
  std::printf("%s: the outputs differ\n", what);
  return false;
}

bool MeasureScreen(Library& lib, int w, int h) {
  const size_t pixels = static_cast<size_t>(w) * h;
  BlitMemory* src = lib.Alloc(pixels * 4);
  BlitMemory* dst = lib.Alloc(pixels * 2);
  BlitMemory* rot = lib.Alloc(pixels * 2);
  if (!src || !dst || !rot) return false;
  Pattern(src, pixels);
  auto* s = static_cast<uint32_t*>(src->pvCpuAddress);
  std::vector<uint16_t> yard(pixels), bytes(pixels);

  BlitDescriptor copy = Copy(src, w, h, dst, w * 2, w, h);
  BlitDescriptor fill = copy;
  fill.dwRop = 0xF0;  // a pattern ROP without a pattern surface: a solid fill
  fill.dwFillColour = 0xFF3A6EA5;
  // 90 degrees: the rotated picture is h wide and w high.
  BlitDescriptor turn = Copy(src, w, h, rot, h * 2, h, w);
  turn.dwFlags = BLIT_FLAG_ROTATE_90;

  pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s, w * 4);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(yard.data()), w * 2);
  pixman_image_t* pr = pixman_image_create_bits(PIXMAN_r5g6b5, h, w, reinterpret_cast<uint32_t*>(yard.data()), h * 2);
  pixman_image_t* pt = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s, w * 4);
  // Destination pixel (dx, dy) samples source (dy, h - 1 - dx), centres at +0.5.
  pixman_transform_t t = {{{0, pixman_fixed_1, 0}, {-pixman_fixed_1, 0, pixman_int_to_fixed(h)}, {0, 0, pixman_fixed_1}}};
  pixman_image_set_transform(pt, &t);
  pixman_image_set_filter(pt, PIXMAN_FILTER_NEAREST, nullptr, 0);

  bool ok = true;
  auto libCopy = [&] { ok = lib.Blit(&copy) && ok; };
  auto libFill = [&] { ok = lib.Blit(&fill) && ok; };
  auto libTurn = [&] { ok = lib.Blit(&turn) && ok; };
  auto pixCopy = [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h); };
  auto pixFill = [&] { pixman_fill(reinterpret_cast<uint32_t*>(yard.data()), w * 2 / 4, 16, 0, 0, w, h, 0x3B74); };
  auto pixTurn = [&] { pixman_image_composite32(PIXMAN_OP_SRC, pt, nullptr, pr, 0, 0, 0, 0, 0, 0, h, w); };
  auto loopTurn = [&] { TiledLoop(s, w, h, yard.data()); };
  auto memCopy = [&] { std::memcpy(yard.data(), bytes.data(), pixels * 2); };
  auto memFill = [&] { std::memset(yard.data(), 0x74, pixels * 2); };

  // The outputs first.
  libCopy();
  pixCopy();
  ok = Same("copy, pixman", dst->pvCpuAddress, yard.data(), pixels * 2) && ok;
  libFill();
  pixFill();
  ok = Same("fill, pixman", dst->pvCpuAddress, yard.data(), pixels * 2) && ok;
  libTurn();
  pixTurn();
  ok = Same("rotation, pixman", rot->pvCpuAddress, yard.data(), pixels * 2) && ok;
  std::fill(yard.begin(), yard.end(), 0);
  loopTurn();
  ok = Same("rotation, tiled loop", rot->pvCpuAddress, yard.data(), pixels * 2) && ok;

  std::printf("\n%d x %d, median of %d rounds\n", w, h, kRounds);
  const std::string size = " " + std::to_string(w) + "x" + std::to_string(h);
  ok = Measure({"copy ARGB8888 -> RGB565" + size, libCopy, {{"pixman", pixCopy}, {"memcpy", memCopy}}, 0, 1.2}) && ok;
  ok = Measure({"fill RGB565" + size, libFill, {{"pixman", pixFill}, {"memset", memFill}}, 0, 1.2}) && ok;
  ok = Measure({"rotate 90, ARGB8888 -> RGB565" + size, libTurn, {{"pixman", pixTurn}, {"16x16 loop", loopTurn}}, 1,
                1.0}) &&
       ok;
  for (pixman_image_t* i : {ps, pd, pr, pt}) pixman_image_unref(i);
  for (BlitMemory* m : {src, dst, rot}) FreeBlitMemory(lib.ctx, m);
  return ok;
}

// Small copies ARGB8888 -> RGB565 on 256 x 256 surfaces, each of a batch at the next of
// eight spots, so that no side reuses one rectangle.
bool MeasureSmall(Library& lib) {
  constexpr int kSurface = 256, kBatch = 2000, kSpots = 8;
  BlitMemory* src = lib.Alloc(kSurface * kSurface * 4);
  BlitMemory* dst = lib.Alloc(kSurface * kSurface * 2);
  if (!src || !dst) return false;
  Pattern(src, kSurface * kSurface);
  std::memset(dst->pvCpuAddress, 0, kSurface * kSurface * 2);
  std::vector<uint16_t> yard(kSurface * kSurface), bytes(kSurface * kSurface);
  pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSurface, kSurface,
                                                static_cast<uint32_t*>(src->pvCpuAddress), kSurface * 4);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_r5g6b5, kSurface, kSurface,
                                                reinterpret_cast<uint32_t*>(yard.data()), kSurface * 2);
  bool ok = true;
  std::printf("\nsmall copies ARGB8888 -> RGB565 on %d x %d surfaces, %d per round, median of %d rounds, per copy\n",
              kSurface, kSurface, kBatch, kRounds);
  for (int size : {16, 64}) {
    std::vector<BlitDescriptor> descs;
    for (int k = 0; k < kSpots; ++k) {
      BlitDescriptor d = Copy(src, size, size, dst, kSurface * 2, size, size);
      d.lSrcStride = kSurface * 4;
      d.lSrcX = k * 24 % (kSurface - size);
      d.lSrcY = k * 20 % (kSurface - size);
      d.lDstX = d.lSrcY;
      d.lDstY = d.lSrcX;
      d.lSrcSurfWidth = d.lSrcSurfHeight = d.lDstSurfWidth = d.lDstSurfHeight = kSurface;
      descs.push_back(d);
    }
    auto libCopies = [&] {
      for (int i = 0; i < kBatch; ++i) ok = lib.Blit(&descs[i % kSpots]) && ok;
    };
    auto pixCopies = [&] {
      for (int i = 0; i < kBatch; ++i) {
        const BlitDescriptor& d = descs[i % kSpots];
        pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, d.lSrcX, d.lSrcY, 0, 0, d.lDstX, d.lDstY, size, size);
      }
    };
    auto memCopies = [&] {
      for (int i = 0; i < kBatch; ++i) {
        const BlitDescriptor& d = descs[i % kSpots];
        for (int y = 0; y < size; ++y)
          std::memcpy(&yard[static_cast<size_t>(d.lDstY + y) * kSurface + d.lDstX],
                      &bytes[static_cast<size_t>(d.lSrcY + y) * kSurface + d.lSrcX], size * 2);
      }
    };
    std::fill(yard.begin(), yard.end(), 0);
    libCopies();
    pixCopies();
    ok = Same("small copies, pixman", dst->pvCpuAddress, yard.data(), yard.size() * 2) && ok;
    std::string name = "copy " + std::to_string(size) + "x" + std::to_string(size);
    ok = Measure({name, libCopies, {{"pixman", pixCopies}, {"memcpy", memCopies}}, 0, 3.0, kBatch}) && ok;
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  for (BlitMemory* m : {src, dst}) FreeBlitMemory(lib.ctx, m);
  return ok;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

// A million 16 x 16 requests: nothing is kept per request once it is done.
bool Soak(Library& lib) {
  BlitMemory* src = lib.Alloc(16 * 16 * 4);
  BlitMemory* dst = lib.Alloc(16 * 16 * 2);
  if (!src || !dst) return false;
  BlitDescriptor copy = Copy(src, 16, 16, dst, 32, 16, 16);
  constexpr int kBlits = 1000000, kSettle = 100000;
  long settled = 0;
  double seconds = Seconds([&] {
    for (int i = 0; i < kBlits; ++i) {
      if (!lib.Blit(&copy)) {
        std::printf("soak: request %d failed\n", i);
        return;
      }
      if (i + 1 == kSettle) settled = ResidentKiB();
    }
  });
  long end = ResidentKiB();
  bool flat = end - settled < 1024;
  std::printf("\nsoak: %d requests of 16 x 16 in %.2f s; resident %ld KiB after %d, %ld KiB after %d | goal: flat: %s\n",
              kBlits, seconds, settled, kSettle, end, kBlits, flat ? "met" : "NOT met");
  for (BlitMemory* m : {src, dst}) FreeBlitMemory(lib.ctx, m);
  return flat;
}

}  // namespace

int main() {
  board::SessionOptions options;
  options.dir = "/tmp/blit-engine-bench";
  options.virtualClock = true;
  options.console = false;
  options.scriptText = "set svc.blit.time 0\n";
  std::string error;
  if (!startup::OpenBoard(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  Library lib;
  if (KZM2DCreateDeviceContext(1, &lib.ctx, 0) != BLIT_OK) {
    std::fprintf(stderr, "no blit context\n");
    return 1;
  }
  bool ok = MeasureScreen(lib, 800, 480);
  ok = MeasureScreen(lib, 1920, 1080) && ok;
  ok = MeasureSmall(lib) && ok;
  ok = Soak(lib) && ok;
  std::printf("\ngoals: copy and fill within 1.20x pixman, rotation at least as fast as the 16x16 loop, small copies "
              "within 3.00x pixman, outputs equal, soak flat: %s\n",
              ok ? "met" : "NOT met");
  CloseBlitContext(lib.ctx);
  board::CloseSession();
  return ok ? 0 : 1;
}
