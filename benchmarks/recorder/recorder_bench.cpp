// A 60-second recording at 11025 Hz with 16 bits (the whole capture buffer) and its
// playback, on the virtual clock: the transport's 10-ms capture poll and 1-s slider step,
// the capture itself, the save of the file and the load and playback of it, wall and CPU
// time. The baseline, measured in the same run, is the same two minutes of board time with
// the main window's timers running and nothing behind them. Goal: the whole run under 1 s
// of CPU.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <windows.h>
#include <commctrl.h>

#include "board/clock.h"
#include "board/session.h"
#include "devices/speaker.h"
#include "recording_files.h"
#include "resource.h"
#include "shared_state.h"
#include "startup/parts.h"
#include "transport.h"
#include "user/api.h"
#include "wave_devices.h"

CWavePlayer g_player;
CWaveRecorder g_recorder;
CVolumeControl g_volume;

namespace {

constexpr double kGoalCpuMs = 1000;

double CpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool g_transportBehind = true;  // false: the timers arrive and nothing is done with them

// The main window's part: the transport's timers.
LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    if (!g_transportBehind) return 0;
    if (wParam == IDT_RECORD_TICK) UpdateRecordedTime(hwnd);
    if (wParam == IDT_SLIDER_STEP && g_bSliderRunning)
      SendMessageW(GetDlgItem(hwnd, IDC_POSITION), TBM_SETPOS, TRUE, g_nSliderTicks++);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// The message loop for `ms` of board time.
void Pump(board::Millis ms) {
  board::Millis end = board::Now() + ms;
  for (;;) {
    MSG m{};
    bool got = false;
    board::WaitUntil([&] { return got = user::Retrieve(&m, user::MessageFilter{}, true); }, end, board::WaitKind::Input);
    if (!got) return;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

struct Figure {
  double wall, cpu;
};

template <class Work>
Figure Measure(Work work) {
  double cpu = CpuMs(), wall = WallMs();
  work();
  return {WallMs() - wall, CpuMs() - cpu};
}

}  // namespace

int main() {
  char dir[] = "/tmp/recorder-bench-XXXXXX";
  if (!mkdtemp(dir)) return 2;
  board::SessionOptions options;
  options.dir = dir;
  options.virtualClock = true;
  options.console = false;
  std::string error;
  if (!startup::OpenBoard(options, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.lpszClassName = u"RECORD";
  RegisterClassW(&wc);
  HWND main = CreateWindowExW(0, u"RECORD", u"Record", WS_VISIBLE, 0, 0, 480, 272, nullptr, nullptr, nullptr, nullptr);
  ResetTransportState();
  g_hFileList = CreateWindowExW(0, u"listbox", u"", WS_CHILD | WS_VISIBLE, 0, 26, 480, 200, main,
                                reinterpret_cast<HMENU>(IDC_FILELIST), nullptr, nullptr);
  CreateWindowExW(0, u"msctls_trackbar32", u"TrackBar", WS_CHILD | WS_VISIBLE, 63, 220, 110, 22, main,
                  reinterpret_cast<HMENU>(IDC_POSITION), nullptr, nullptr);
  SendMessageW(GetDlgItem(main, IDC_POSITION), TBM_SETRANGE, TRUE, MAKELONG(0, 30));
  if (!g_hFileList) {
    std::fprintf(stderr, "no list box\n");
    return 2;
  }
  InitTransportButtons(main);
  FillFileList();

  // Baseline: two minutes of the same timers with nothing behind them.
  g_transportBehind = false;
  Figure timers = Measure([&] {
    SetTimer(main, IDT_SLIDER_STEP, 1000, nullptr);
    SetTimer(main, IDT_RECORD_TICK, 10, nullptr);
    Pump(120000);
    KillTimer(main, IDT_RECORD_TICK);
    KillTimer(main, IDT_SLIDER_STEP);
  });

  g_transportBehind = true;
  g_nSampleRate = 11025;
  g_iRateSel = 1;
  g_nBitsPerSample = 16;
  g_iBitsSel = 1;
  Figure record = Measure([&] {
    StartRecording(main);
    Pump(60005);
    StopRecording(main);
  });
  bool saved = g_cbData == 1323000 && g_msTotal == 60000;
  SendMessageW(g_hFileList, LB_SETCURSEL, 0, 0);
  Figure play = Measure([&] {
    StartPlayback(main);
    Pump(60000);
    PausePlayback(main);
  });
  bool played = g_player.m_hdr.dwBufferLength == 1323000;

  double total = record.cpu + play.cpu;
  std::printf("recorder on the virtual clock, 11025 Hz 16 bits (ms)\n");
  std::printf("%-44s %9s %9s\n", "", "wall", "CPU");
  std::printf("%-44s %9.1f %9.1f\n", "baseline: 120 s of the window's timers alone", timers.wall, timers.cpu);
  std::printf("%-44s %9.1f %9.1f\n", "60 s recording, stop and save", record.wall, record.cpu);
  std::printf("%-44s %9.1f %9.1f\n", "load and 60 s of playback", play.wall, play.cpu);
  std::printf("%-44s %9.1f %9.1f  (%.2fx the baseline)\n", "recording and playback", record.wall + play.wall, total,
              timers.cpu > 0 ? total / timers.cpu : 0.0);
  bool ok = saved && played && total < kGoalCpuMs;
  std::printf("\ntarget: the whole run under %.0f ms of CPU, the file and the span whole: %s\n", kGoalCpuMs,
              ok ? "met" : "NOT met");
  g_player.Close();
  devices::speaker::Render();  // what sounded goes to the board's folder before it is removed
  std::string rm = std::string("rm -rf ") + dir;
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  return ok ? 0 : 1;
}
