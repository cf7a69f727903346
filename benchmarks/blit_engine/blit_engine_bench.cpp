// The 2D engine's full-screen work (800 x 480) against pixman and memcpy of the same bytes,
// in the same run: the copy with conversion ARGB8888 -> RGB565, a fill, and a rotation.
// Each figure is the median of several rounds, in microseconds.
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

namespace {

constexpr int kW = 800, kH = 480, kRounds = 31;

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
  void Run(const HLX_TRANSFER_COMMAND& cmd) {
    if (HLXQueueTransfer(transfer, &cmd) != SVC_OK) std::fprintf(stderr, "refused\n");
    board::WaitUntil([] { return services::backend::PendingTransfers() == 0; }, std::nullopt, board::WaitKind::Plain);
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

  SVC_MEM_INFO* src = core.Alloc(kW * kH * 4);
  SVC_MEM_INFO* dst = core.Alloc(kW * kH * 2);
  SVC_MEM_INFO* rot = core.Alloc(kH * kW * 2);
  auto* s = static_cast<uint32_t*>(src->pvCpuVAddr);
  for (int i = 0; i < kW * kH; ++i) s[i] = 0xFF000000u | (i * 2654435761u >> 8);

  HLX_TRANSFER_COMMAND copy{};
  copy.dwType = HLX_CMD_BLIT;
  Part(&copy, true, src, SVC_PIXEL_FORMAT_ARGB8888, kW * 4, kW, kH);
  Part(&copy, false, dst, SVC_PIXEL_FORMAT_RGB565, kW * 2, kW, kH);
  copy.dwSrcRectValid = 1;
  copy.sSrcRect = {0, 0, kW, kH};
  copy.dwDstRectCount = 1;
  copy.sDstRect = {0, 0, kW, kH};

  HLX_TRANSFER_COMMAND fill{};
  fill.dwType = HLX_CMD_FILL;
  fill.dwColour = 0xFF3A6EA5;
  Part(&fill, false, dst, SVC_PIXEL_FORMAT_RGB565, kW * 2, kW, kH);
  fill.dwDstRectCount = 1;
  fill.sDstRect = {0, 0, kW, kH};

  // 90 degrees: an 800 x 480 source into a 480-wide, 800-high RGB565 surface.
  HLX_TRANSFER_COMMAND turn = copy;
  Part(&turn, false, rot, SVC_PIXEL_FORMAT_RGB565, kH * 2, kW, kH);
  turn.dwRotation = HLX_ROTATE_90;
  turn.sDstRect = {0, 0, kW, kH};

  pixman_image_t* ps = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, s, kW * 4);
  pixman_image_t* pd = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, static_cast<uint32_t*>(dst->pvCpuVAddr), kW * 2);
  // pixman's rotation: a transform that turns the source by 90 degrees into the tall surface.
  pixman_image_t* pr = pixman_image_create_bits(PIXMAN_r5g6b5, kH, kW, static_cast<uint32_t*>(rot->pvCpuVAddr), kH * 2);
  pixman_transform_t t;
  pixman_transform_init_rotate(&t, 0, pixman_int_to_fixed(1));  // 90 degrees
  pixman_transform_translate(&t, nullptr, 0, pixman_int_to_fixed(kH));
  std::vector<uint8_t> bytes(kW * kH * 2), copyOut(kW * kH * 2);

  double engineCopy = MedianMicros([&] { core.Run(copy); });
  double pixmanCopy = MedianMicros([&] {
    pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pd, 0, 0, 0, 0, 0, 0, kW, kH);
  });
  double memcpyCopy = MedianMicros([&] { std::memcpy(copyOut.data(), bytes.data(), bytes.size()); });
  double engineFill = MedianMicros([&] { core.Run(fill); });
  double pixmanFill = MedianMicros([&] {
    pixman_fill(static_cast<uint32_t*>(dst->pvCpuVAddr), kW * 2 / 4, 16, 0, 0, kW, kH, 0x3A6E);
  });
  double memsetFill = MedianMicros([&] { std::memset(copyOut.data(), 0x3A, copyOut.size()); });
  double engineTurn = MedianMicros([&] { core.Run(turn); });
  pixman_image_set_transform(ps, &t);
  double pixmanTurn = MedianMicros([&] {
    pixman_image_composite32(PIXMAN_OP_SRC, ps, nullptr, pr, 0, 0, 0, 0, 0, 0, kH, kW);
  });

  std::printf("blit engine, 800 x 480, median of %d rounds (microseconds)\n", kRounds);
  std::printf("%-34s %10s %10s %10s %8s\n", "", "engine", "pixman", "memcpy", "vs pixman");
  std::printf("%-34s %10.1f %10.1f %10.1f %7.2fx\n", "copy ARGB8888 -> RGB565", engineCopy, pixmanCopy, memcpyCopy,
              engineCopy / pixmanCopy);
  std::printf("%-34s %10.1f %10.1f %10.1f %7.2fx\n", "fill RGB565", engineFill, pixmanFill, memsetFill,
              engineFill / pixmanFill);
  std::printf("%-34s %10.1f %10.1f %10.1f %7.2fx\n", "rotate 90, ARGB8888 -> RGB565", engineTurn, pixmanTurn,
              memcpyCopy, engineTurn / pixmanTurn);
  std::printf("target: plain copies and conversions within 1.20x pixman: %s\n",
              engineCopy <= 1.2 * pixmanCopy ? "met" : "NOT met");
  pixman_image_unref(ps);
  pixman_image_unref(pd);
  pixman_image_unref(pr);
  board::CloseSession();
  return 0;
}
