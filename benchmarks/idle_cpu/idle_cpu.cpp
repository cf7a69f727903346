// CPU time of a program idle in GetMessageW on the real clock for one second, against a
// plain one-second sleep measured in the same run. With --check it fails (exit 1) when
// the idle second costs 1% of a core or more.
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <windows.h>

#include "board/session.h"
#include "startup/parts.h"

namespace {

double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) PostQuitMessage(0);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
  char dir[] = "/tmp/idle-cpu-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  board::SessionOptions options;
  options.dir = dir;
  options.virtualClock = false;
  options.console = false;
  std::string error;
  if (!startup::OpenBoard(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  // Baseline: the process asleep for a second.
  double cpu0 = CpuMs(), wall0 = WallMs();
  timespec second{1, 0};
  nanosleep(&second, nullptr);
  double sleepCpu = CpuMs() - cpu0, sleepWall = WallMs() - wall0;

  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = u"Idle";
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, u"Idle", u"idle", WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  UpdateWindow(hwnd);
  SetTimer(hwnd, 1, 1000, nullptr);
  double cpu1 = CpuMs(), wall1 = WallMs();
  MSG m;
  while (GetMessageW(&m, nullptr, 0, 0) > 0) DispatchMessageW(&m);
  double idleCpu = CpuMs() - cpu1, idleWall = WallMs() - wall1;

  double share = 100.0 * idleCpu / idleWall;
  std::printf("baseline sleep:      %7.1f ms wall, %6.2f ms CPU\n", sleepWall, sleepCpu);
  std::printf("idle in GetMessageW: %7.1f ms wall, %6.2f ms CPU (%.3f%% of a core)\n", idleWall, idleCpu, share);
  std::string rm = std::string("rm -rf ") + dir;
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  if (check && (share >= 1.0 || idleWall < 900)) {
    std::printf("FAIL: an idle second must cost under 1%% of a core\n");
    return 1;
  }
  return 0;
}
