// The 2D engine's full-screen work against pixman doing the same to the same pixels, in the
// same run, at 800 x 480 and 1920 x 1080: a copy with conversion ARGB8888 -> RGB565, a
// fill, and a 90-degree rotation with the same conversion. pixman's output is checked
// against the engine's before its time counts. Each figure is the median of several
// rounds, in microseconds. Then small copies (16 x 16 and 64 x 64), where the engine's
// fixed cost per command shows: the engine carrying out a checked command against pixman
// compositing with images made once. Then a soak: a million small blits, with the process's
// resident memory before and after.
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <vshcore.h>

#include "board/clock.h"
#include "board/session.h"
#include "startup/parts.h"
#include "services/backend.h"
#include "services/engine.h"

namespace {

constexpr int kRounds = 31;
constexpr double kTarget = 1.2;

double MedianMicros(const std::function<void()>& work) {
  std::vector<double> t;
  work();  // warm up
  for (int i = 0; i < kRounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    t.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

struct Core {
  SVC_CONNECTION conn{};
  SVC_DEVICE_DATA dev{};
  HANDLE memContext = nullptr, transfer = nullptr;
  SVC_HEAP_RECORD heaps[SVC_MAX_HEAPS]{};
  SVC_MEM_INFO* Alloc(DWORD size) {
    SVC_MEM_INFO* info = nullptr;
    ServicesAllocDeviceMemory(&dev, heaps[0].hHeap, 3, size, 64, &info);
    return info;
  }
  // Queues the command and lets the board clock run until the engine has carried it out.
  bool Run(const HLX_TRANSFER_COMMAND& cmd) {
    if (HLXQueueTransfer(transfer, &cmd) != SVC_OK) return false;
    board::WaitUntil([] { return services::backend::PendingTransfers() == 0; }, std::nullopt, board::WaitKind::Plain);
    return true;
  }
};

void Part(HLX_TRANSFER_COMMAND* c, bool source, SVC_MEM_INFO* m, DWORD format, DWORD stride, DWORD w, DWORD h) {
  DWORD* f = source ? &c->dwSrcValid : &c->dwDstValid;
  f[0] = 1;
  f[1] = m->dwDevVAddr;
  f[2] = w;
  f[3] = h;
  f[4] = stride;
  f[5] = format;
  f[6] = 3;
  f[8] = m->dwSyncObject;
}

long ResidentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

// One screen size; false when a yardstick's output differs from the engine's or a target
// is missed.
bool Measure(Core& core, int w, int h) {
  const int span = (h + 15) & ~15;  // the rotated frame mirrors against a 16-pixel span
  SVC_MEM_INFO* src = core.Alloc(w * h * 4);
  SVC_MEM_INFO* dst = core.Alloc(w * h * 2);
  SVC_MEM_INFO* rot = core.Alloc(span * w * 2);
  auto* s = static_cast<uint32_t*>(src->pvCpuVAddr);
  for (int i = 0; i < w * h; ++i) s[i] = 0xFF000000u | (i * 2654435761u >> 8);
  std::vector<uint8_t> yard(static_cast<size_t>(span) * w * 2);

  HLX_TRANSFER_COMMAND copy{};
  copy.dwType = HLX_CMD_BLIT;
  Part(&copy, true, src, SVC_PIXEL_FORMAT_ARGB8888, w * 4, w, h);
  Part(&copy, false, dst, SVC_PIXEL_FORMAT_RGB565, w * 2, w, h);
  copy.dwSrcRectValid = 1;
  copy.sSrcRect = {0, 0, w, h};
  copy.dwDstRectCount = 1;
  copy.sDstRect = {0, 0, w, h};

  HLX_TRANSFER_COMMAND fill{};
  fill.dwType = HLX_CMD_FILL;
  fill.dwColour = 0xFF3A6EA5;
  Part(&fill, false, dst, SVC_PIXEL_FORMAT_RGB565, w * 2, w, h);
  fill.dwDstRectCount = 1;
  fill.sDstRect = {0, 0, w, h};

  // 90 degrees: the w x h source into a surface `span` wide and w high; source (x, y) lands
  // at (span - 1 - y, x).
  HLX_TRANSFER_COMMAND turn = copy;
  Part(&turn, false, rot, SVC_PIXEL_FORMAT_RGB565, span * 2, w, span);
  turn.dwRotation = HLX_ROTATE_90;

  pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s, w * 4);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_r5g6b5, w, h, reinterpret_cast<uint32_t*>(yard.data()), w * 2);
  pixman_image_t* pr = pixman_image_create_bits(PIXMAN_r5g6b5, span, w, reinterpret_cast<uint32_t*>(yard.data()), span * 2);
  pixman_image_t* pt = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, s, w * 4);
  // Destination pixel (dx, dy) samples source (dy, span - 1 - dx), centres at +0.5.
  pixman_transform_t t = {{{0, pixman_fixed_1, 0},
                           {-pixman_fixed_1, 0, pixman_int_to_fixed(span)},
                           {0, 0, pixman_fixed_1}}};
  pixman_image_set_transform(pt, &t);
  pixman_image_set_filter(pt, PIXMAN_FILTER_NEAREST, nullptr, 0);

  bool ok = true;
  auto same = [&](const char* what, const SVC_MEM_INFO* engineOut, size_t bytes) {
    if (std::memcmp(engineOut->pvCpuVAddr, yard.data(), bytes) != 0) {
      std::printf("%s: pixman's output differs from the engine's\n", what);
      ok = false;
    }
  };
  auto copyPixman = [&] { pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, w, h); };
  auto fillPixman = [&] {
    pixman_fill(reinterpret_cast<uint32_t*>(yard.data()), w * 2 / 4, 16, 0, 0, w, h, 0x3B74);
  };
  auto turnPixman = [&] {
    pixman_image_composite32(PIXMAN_OP_SRC, pt, nullptr, pr, h == span ? 0 : span - h, 0, 0, 0, span - h, 0, h, w);
  };

  // Outputs first: each yardstick does what the engine does.
  std::memset(yard.data(), 0, yard.size());
  core.Run(copy);
  copyPixman();
  same("copy", dst, static_cast<size_t>(w) * h * 2);
  core.Run(fill);
  fillPixman();
  same("fill", dst, static_cast<size_t>(w) * h * 2);
  std::memset(rot->pvCpuVAddr, 0, static_cast<size_t>(span) * w * 2);
  std::memset(yard.data(), 0, yard.size());
  core.Run(turn);
  turnPixman();
  same("rotation", rot, static_cast<size_t>(span) * w * 2);

  // Engine and yardstick alternate, so that a swing of the machine hits both alike.
  struct Row {
    const char* name;
    const HLX_TRANSFER_COMMAND* cmd;
    std::function<void()> pixman;
    double engine = 0, yardstick = 0;
  } rows[] = {{"copy ARGB8888 -> RGB565", &copy, copyPixman},
              {"fill RGB565", &fill, fillPixman},
              {"rotate 90, ARGB8888 -> RGB565", &turn, turnPixman}};
  for (Row& r : rows) {
    r.engine = MedianMicros([&] { core.Run(*r.cmd); });
    r.yardstick = MedianMicros(r.pixman);
    r.engine = std::min(r.engine, MedianMicros([&] { core.Run(*r.cmd); }));
    r.yardstick = std::min(r.yardstick, MedianMicros(r.pixman));
  }
  std::printf("\nblit engine, %d x %d, median of %d rounds (microseconds)\n", w, h, kRounds);
  std::printf("%-34s %10s %10s %9s\n", "", "engine", "pixman", "ratio");
  for (const Row& r : rows) {
    double ratio = r.engine / r.yardstick;
    std::printf("%-34s %10.1f %10.1f %8.2fx %s\n", r.name, r.engine, r.yardstick, ratio,
                ratio <= kTarget ? "" : "NOT within 1.20x");
    ok = ok && ratio <= kTarget;
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  pixman_image_unref(pr);
  pixman_image_unref(pt);
  for (SVC_MEM_INFO* m : {src, dst, rot}) ServicesFreeDeviceMemory(&core.dev, m);
  return ok;
}

// Small copies ARGB8888 -> RGB565: the engine carrying out a command that passed its
// checks, against pixman compositing the same pixels through images made once. A batch
// of copies per round, as each takes well under a microsecond.
bool MeasureSmall(Core& core) {
  constexpr int kSurface = 256, kBatch = 2000;
  SVC_MEM_INFO* src = core.Alloc(kSurface * kSurface * 4);
  SVC_MEM_INFO* dst = core.Alloc(kSurface * kSurface * 2);
  auto* s = static_cast<uint32_t*>(src->pvCpuVAddr);
  for (int i = 0; i < kSurface * kSurface; ++i) s[i] = 0xFF000000u | (i * 2654435761u >> 8);
  std::vector<uint8_t> yard(static_cast<size_t>(kSurface) * kSurface * 2);
  std::memset(dst->pvCpuVAddr, 0, yard.size());
  auto lookup = [&](uint32_t addr, services::BlockView* out) {
    for (SVC_MEM_INFO* m : {src, dst}) {
      if (addr >= m->dwDevVAddr && addr - m->dwDevVAddr < m->dwSize) {
        out->begin = static_cast<uint8_t*>(m->pvCpuVAddr);
        out->devAddr = m->dwDevVAddr;
        out->size = m->dwSize;
        out->sync = m->dwSyncObject;
        out->keep = std::shared_ptr<uint8_t>(out->begin, [](uint8_t*) {});
        return true;
      }
    }
    return false;
  };
  pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSurface, kSurface, s, kSurface * 4);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_r5g6b5, kSurface, kSurface,
                                                reinterpret_cast<uint32_t*>(yard.data()), kSurface * 2);
  bool ok = true;
  std::printf("\nsmall copies ARGB8888 -> RGB565 on %d x %d surfaces, %d per round, median of %d rounds "
              "(microseconds per copy)\n", kSurface, kSurface, kBatch, kRounds);
  std::printf("%-34s %10s %10s %9s\n", "", "engine", "pixman", "ratio");
  for (int size : {16, 64}) {
    // Each copy of a batch takes the next spot, so that neither side reuses one rectangle.
    constexpr int kSpots = 8;
    std::vector<services::Job> jobs(kSpots);
    bool refused = false;
    for (int k = 0; k < kSpots; ++k) {
      HLX_TRANSFER_COMMAND copy{};
      copy.dwType = HLX_CMD_BLIT;
      Part(&copy, true, src, SVC_PIXEL_FORMAT_ARGB8888, kSurface * 4, kSurface, kSurface);
      Part(&copy, false, dst, SVC_PIXEL_FORMAT_RGB565, kSurface * 2, kSurface, kSurface);
      const int x = k * 24 % (kSurface - size), y = k * 20 % (kSurface - size);
      copy.dwSrcRectValid = 1;
      copy.sSrcRect = {x, y, x + size, y + size};
      copy.dwDstRectCount = 1;
      copy.sDstRect = {y, x, y + size, x + size};
      std::string why;
      if (!services::CheckCommand(copy, lookup, &jobs[k], &why)) {
        std::printf("%dx%d copy refused: %s\n", size, size, why.c_str());
        refused = true;
        break;
      }
    }
    if (refused) {
      ok = false;
      break;
    }
    auto engine = [&] {
      for (int i = 0; i < kBatch; ++i) services::Execute(jobs[i % kSpots]);
    };
    auto pixman = [&] {
      for (int i = 0; i < kBatch; ++i) {
        const HLX_TRANSFER_COMMAND& c = jobs[i % kSpots].cmd;
        pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, c.sSrcRect.lLeft, c.sSrcRect.lTop, 0, 0,
                                 c.sDstRect.lLeft, c.sDstRect.lTop, size, size);
      }
    };
    engine();
    pixman();
    if (std::memcmp(dst->pvCpuVAddr, yard.data(), yard.size()) != 0) {
      std::printf("%dx%d copy: pixman's output differs from the engine's\n", size, size);
      ok = false;
    }
    double e = MedianMicros(engine), p = MedianMicros(pixman);
    e = std::min(e, MedianMicros(engine));
    p = std::min(p, MedianMicros(pixman));
    e /= kBatch, p /= kBatch;
    char name[40];
    std::snprintf(name, sizeof name, "copy %d x %d", size, size);
    std::printf("%-34s %10.3f %10.3f %8.2fx %s\n", name, e, p, e / p, e / p <= kTarget ? "" : "NOT within 1.20x");
    ok = ok && e / p <= kTarget;
  }
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  for (SVC_MEM_INFO* m : {src, dst}) ServicesFreeDeviceMemory(&core.dev, m);
  return ok;
}

// A million 16 x 16 copies: the core keeps nothing per command once it is done.
bool Soak(Core& core) {
  SVC_MEM_INFO* src = core.Alloc(16 * 16 * 4);
  SVC_MEM_INFO* dst = core.Alloc(16 * 16 * 2);
  HLX_TRANSFER_COMMAND copy{};
  copy.dwType = HLX_CMD_BLIT;
  Part(&copy, true, src, SVC_PIXEL_FORMAT_ARGB8888, 64, 16, 16);
  Part(&copy, false, dst, SVC_PIXEL_FORMAT_RGB565, 32, 16, 16);
  copy.dwSrcRectValid = 1;
  copy.sSrcRect = {0, 0, 16, 16};
  copy.dwDstRectCount = 1;
  copy.sDstRect = {0, 0, 16, 16};
  constexpr int kBlits = 1000000, kSettle = 100000;
  long settled = 0;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kBlits; ++i) {
    if (!core.Run(copy)) {
      std::printf("soak: blit %d refused\n", i);
      return false;
    }
    if (i + 1 == kSettle) settled = ResidentKiB();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  long end = ResidentKiB();
  bool flat = end - settled < 1024;
  std::printf("\nsoak: %d blits of 16 x 16 in %.1f s; resident %ld KiB after %d, %ld KiB after %d: %s\n", kBlits,
              seconds, settled, kSettle, end, kBlits, flat ? "flat" : "GROWING");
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
  Core core;
  DWORD n = 0;
  ServicesConnect(&core.conn);
  ServicesAcquireDeviceData(&core.conn, 0, &core.dev, 0);
  ServicesCreateMemoryContext(&core.dev, &core.memContext, &n, core.heaps);
  HLXCreateTransferContext(&core.dev, HLX_TRANSFER_CONTEXT_2D, &core.memContext, &core.transfer);

  bool ok = Measure(core, 800, 480);
  ok = Measure(core, 1920, 1080) && ok;
  ok = MeasureSmall(core) && ok;
  ok = Soak(core) && ok;
  std::printf("\ntarget: copy, fill, plain rotation and small copies each within %.2fx pixman, outputs equal, soak flat: %s\n",
              kTarget, ok ? "met" : "NOT met");
  board::CloseSession();
  return ok ? 0 : 1;
}
