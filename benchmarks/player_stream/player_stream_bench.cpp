// sonvale's streaming of a 60-second 128 kbit/s MP3: the player's dialog opens the file
// and hands it to SNV0: chunk by chunk as the driver asks, the driver decodes it with
// libmpg123 and plays it into the speaker's file, all on the virtual clock until the
// driver says it has played out. Against it, libmpg123 decoding the same file directly
// in the same run, and libmpg123 decoding it and writing the same 44.1 kHz WAV the speaker
// writes. The rounds are paired: each runs every variant once, and the ratios are the
// medians of the rounds' ratios; the dialog's own start and end (the same run with no
// file) are shown apart and taken off.
// Goals: the streaming within 1.5 times the direct decode and within 1.15 times the decode
// that writes the WAV.
#include <mpg123.h>
#include <unistd.h>
#include <sndfile.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "AudioPlayerDlg.h"
#include "board/session.h"
#include "devices/snv_driver.h"
#include "startup/parts.h"

namespace {

constexpr int kRounds = 7;
constexpr double kTarget = 1.5;
constexpr double kTargetWithWav = 1.15;
constexpr double kSeconds = 60;

CWinApp benchApp(_T("sonvale"));

// The process's CPU time (user and system) a piece of work takes: the machine may be
// shared, and all of the work runs on this thread.
double Millis(const std::function<void()>& work) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  };
  double start = now();
  work();
  return now() - start;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A minute of a two-note chord that slides, as a 128 kbit/s MP3 made with lame.
std::vector<uint8_t> MakeMp3(const std::filesystem::path& dir) {
  auto wav = dir / "minute.wav", mp3 = dir / "minute.mp3";
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(wav.c_str(), SFM_WRITE, &info);
  if (!f) return {};
  std::vector<float> x(size_t(kSeconds * 44100) * 2);
  double phase1 = 0, phase2 = 0;
  for (size_t i = 0; i < x.size() / 2; ++i) {
    double t = double(i) / 44100;
    phase1 += 2 * M_PI * (330 + 110 * std::sin(t / 7)) / 44100;
    phase2 += 2 * M_PI * (495 + 60 * std::sin(t / 5)) / 44100;
    x[2 * i] = float(0.3 * std::sin(phase1) + 0.2 * std::sin(phase2));
    x[2 * i + 1] = float(0.2 * std::sin(phase1) + 0.3 * std::sin(phase2));
  }
  sf_writef_float(f, x.data(), sf_count_t(x.size() / 2));
  sf_close(f);
  std::string command = "lame --quiet -b 128 '" + wav.string() + "' '" + mp3.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  std::ifstream in(mp3, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// libmpg123 on the whole file in memory, to float samples: the frames decoded.
long DecodeDirectly(const std::vector<uint8_t>& mp3, std::vector<float>* out) {
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data(), mp3.size());
  long frames = 0;
  out->clear();
  for (;;) {
    off_t n = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int r = mpg123_decode_frame(h, &n, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) continue;
    if (r != MPG123_OK) break;
    const float* s = reinterpret_cast<const float*>(audio);
    out->insert(out->end(), s, s + bytes / sizeof(float));
    frames += long(bytes / sizeof(float) / 2);
  }
  mpg123_delete(h);
  return frames;
}

// The decode writing the same file the speaker writes as it goes: 16-bit stereo at
// 44.1 kHz, the samples in pieces of a second, the header brought up to date after each.
void DecodeAndWriteWav(const std::vector<uint8_t>& mp3, const std::filesystem::path& path) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  mpg123_handle* h = mpg123_new(nullptr, nullptr);
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
  mpg123_open_feed(h);
  mpg123_feed(h, mp3.data(), mp3.size());
  std::vector<int16_t> pcm;
  auto flush = [&] {
    sf_write_short(f, pcm.data(), sf_count_t(pcm.size()));
    sf_command(f, SFC_UPDATE_HEADER_NOW, nullptr, 0);
    pcm.clear();
  };
  for (;;) {
    off_t n = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int r = mpg123_decode_frame(h, &n, &audio, &bytes);
    if (r == MPG123_NEW_FORMAT) continue;
    if (r != MPG123_OK) break;
    const float* s = reinterpret_cast<const float*>(audio);
    for (size_t i = 0; i < bytes / sizeof(float); ++i)
      pcm.push_back(int16_t(std::lrint(std::clamp(s[i] * 32768.0f, -32768.0f, 32767.0f))));
    if (pcm.size() >= 44100 * 2) flush();
  }
  flush();
  mpg123_delete(h);
  sf_close(f);
}

// The player's dialog, opening the file as soon as it is up and ending once the driver
// has played it out.
class BenchDlg : public CAudioPlayerDlg {
 public:
  bool withFile = true;
  bool ended = false;

 protected:
  BOOL OnInitDialog() override {
    BOOL result = CAudioPlayerDlg::OnInitDialog();
    PostMessage(WM_APP);
    return result;
  }
  afx_msg LRESULT OnGo(WPARAM, LPARAM) {
    if (!withFile) {
      EndDialog(IDOK);
      return 0;
    }
    OpenChosenFile(_T("\\minute.mp3"), _T("minute.mp3"), _T("mp3"));
    return 0;
  }
  afx_msg LRESULT OnEnd(WPARAM wParam, LPARAM lParam) {
    OnDriverEnd(wParam, lParam);
    ended = true;
    EndDialog(IDOK);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BenchDlg, CAudioPlayerDlg)
  ON_MESSAGE(WM_APP, &BenchDlg::OnGo)
  ON_MESSAGE(WM_AUDIO_END, &BenchDlg::OnEnd)
END_MESSAGE_MAP()

bool OpenBoard(const std::filesystem::path& dir) {
  board::SessionOptions options;
  options.dir = dir.string();
  options.virtualClock = true;
  options.console = false;
  std::string error;
  if (!startup::OpenBoard(options, &error)) {
    std::fprintf(stderr, "board: %s\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  auto dir = std::filesystem::temp_directory_path() / ("cemedia-player-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "fs");
  std::vector<uint8_t> mp3 = MakeMp3(dir);
  if (mp3.empty()) {
    std::fprintf(stderr, "lame made no MP3\n");
    return 1;
  }
  std::filesystem::copy_file(dir / "minute.mp3", dir / "fs" / "minute.mp3");

  std::vector<float> samples;
  long frames = 0;
  bool ok = true;
  auto runDialog = [&](bool withFile) {
    if (!OpenBoard(dir)) std::exit(1);
    BenchDlg dlg;
    dlg.withFile = withFile;
    dlg.DoModal();
    if (withFile && (!dlg.ended || devices::snv::LoadedState()->bytesReceived != (mp3.size() + 3) / 4 * 4)) ok = false;  // the tail goes padded to a whole word
  };
  std::vector<double> direct, withWav, dialog, streaming, net, ratio, ratioWav;
  for (int round = 0; round < kRounds; ++round) {
    direct.push_back(Millis([&] { frames = DecodeDirectly(mp3, &samples); }));
    withWav.push_back(Millis([&] { DecodeAndWriteWav(mp3, dir / "decoded.wav"); }));
    dialog.push_back(Millis([&] { runDialog(false); }));
    streaming.push_back(Millis([&] { runDialog(true); }));
    net.push_back(streaming.back() - dialog.back());
    ratio.push_back(net.back() / direct.back());
    ratioWav.push_back(net.back() / withWav.back());
  }
  double r1 = Median(ratio), r2 = Median(ratioWav);

  std::printf("sonvale streaming a %.0f-second 128 kbit/s MP3 (%zu bytes, %ld frames), %d paired rounds (median CPU ms)\n",
              kSeconds, mp3.size(), frames, kRounds);
  auto row = [](const char* what, double ms) { std::printf("  %-44s %8.1f\n", what, ms); };
  row("libmpg123 decoding it directly", Median(direct));
  row("libmpg123 decoding it and writing the WAV", Median(withWav));
  row("the dialog's start and end alone", Median(dialog));
  row("player + SNV0: to the end, in all", Median(streaming));
  row("player + SNV0:, the streaming itself", Median(net));
  auto goal = [](const char* what, double r, double target) {
    std::printf("  %-44s %8.2fx (goal <= %.2fx) %s\n", what, r, target, r <= target ? "met" : "NOT met");
  };
  goal("against the direct decode", r1, kTarget);
  goal("against decoding and writing the WAV", r2, kTargetWithWav);
  if (!ok) std::printf("  the player did not hand over the whole file or the driver did not end\n");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok && r1 <= kTarget && r2 <= kTargetWithWav ? 0 : 1;
}
