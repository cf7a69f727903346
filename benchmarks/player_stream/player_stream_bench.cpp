// sonvale's streaming of a 60-second 128 kbit/s MP3: the player's dialog opens the file
// and hands it to SNV0: chunk by chunk as the driver asks, the driver decodes it with
// libmpg123 and plays it into the speaker's file, all on the virtual clock until the
// driver says it has played out. Against it, libmpg123 decoding the same file directly
// in the same run. Each figure is the median of several rounds, in milliseconds; the
// dialog's own start and end (the same run with no file) are shown apart and taken off.
// Goal: the streaming within 1.5 times the direct decode.
#include <mpg123.h>
#include <unistd.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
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

constexpr int kRounds = 5;
constexpr double kTarget = 1.5;
constexpr double kSeconds = 60;

CWinApp benchApp(_T("sonvale"));

double MedianMillis(const std::function<void()>& work) {
  std::vector<double> t;
  for (int i = 0; i < kRounds; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    t.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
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
  double direct = MedianMillis([&] { frames = DecodeDirectly(mp3, &samples); });

  bool ok = true;
  auto runDialog = [&](bool withFile) {
    if (!OpenBoard(dir)) std::exit(1);
    BenchDlg dlg;
    dlg.withFile = withFile;
    dlg.DoModal();
    if (withFile && (!dlg.ended || devices::snv::LoadedState()->bytesReceived != mp3.size() / 4 * 4)) ok = false;
  };
  double dialog = MedianMillis([&] { runDialog(false); });
  double streaming = MedianMillis([&] { runDialog(true); });
  double net = streaming - dialog;
  double ratio = net / direct;

  std::printf("sonvale streaming a %.0f-second 128 kbit/s MP3 (%zu bytes, %ld frames), median of %d rounds (ms)\n",
              kSeconds, mp3.size(), frames, kRounds);
  std::printf("  libmpg123 decoding it directly        %8.1f\n", direct);
  std::printf("  the dialog's start and end alone      %8.1f\n", dialog);
  std::printf("  player + SNV0: to the end, in all     %8.1f\n", streaming);
  std::printf("  player + SNV0:, the streaming itself  %8.1f   %.2fx the direct decode %s\n", net, ratio,
              ratio <= kTarget ? "(within 1.5x)" : "NOT within 1.5x");
  if (!ok) std::printf("  the player did not hand over the whole file or the driver did not end\n");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return ok && ratio <= kTarget ? 0 : 1;
}
