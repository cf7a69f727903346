// The sound files the board reads: a system sound played with PlaySoundW and the host
// file the microphone hears (`audio.mic file`), on any bytes. Whatever the file says, the
// board neither crashes nor takes more than a device's worth of memory; a sound outside
// what the device takes (rate, channels, length) is refused, and a microphone that cannot
// use its file is silent.
#include <sndfile.h>

#include <cmath>
#include <fstream>
#include <vector>

#include <windows.h>

#include "fuzz_target.h"

namespace {

// What libsndfile makes of the file: its shape, or false when it is no sound file.
bool Shape(const std::filesystem::path& path, SF_INFO* info) {
  *info = SF_INFO{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
  if (!f) return false;
  sf_close(f);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto path = fuzz::ScratchDir() / "fs" / "Windows" / "fuzz.wav";
  std::filesystem::create_directories(path.parent_path());
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  SF_INFO info;
  bool sound = Shape(path, &info);
  // What a device takes: 1,000-192,000 Hz, 1-8 channels, five minutes, 28,800,000 samples.
  bool playable = sound && info.samplerate >= 1000 && info.samplerate <= 192000 && info.channels >= 1 &&
                  info.channels <= 8 && info.frames <= int64_t(info.samplerate) * 300 &&
                  info.frames * info.channels <= 28800000;

  std::string script = "set audio.mic file " + path.string() + "\n", error;
  if (!fuzz::OpenBoard(&script, &error)) fuzz::Fail(error);
  // Asynchronously, stopped at once: the board renders only what sounded until then.
  BOOL played = PlaySoundW(u"\\Windows\\fuzz.wav", nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
  if (played && !playable) fuzz::Fail("a sound the device cannot take was played");
  if (!sound && played) fuzz::Fail("a file that is no sound was played");
  Sleep(20);
  PlaySoundW(nullptr, nullptr, 0);

  WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 11025, 22050, 2, 16, 0};
  HWAVEIN in;
  std::vector<int16_t> heard(1103);
  WAVEHDR h{reinterpret_cast<char*>(heard.data()), DWORD(heard.size() * 2), 0, 0, 0, 0, nullptr, 0};
  if (waveInOpen(&in, 0, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) fuzz::Fail("no microphone");
  waveInPrepareHeader(in, &h, sizeof h);
  waveInAddBuffer(in, &h, sizeof h);
  waveInStart(in);
  Sleep(120);
  waveInReset(in);
  waveInClose(in);
  if (!playable)
    for (int16_t v : heard)
      if (v != 0) fuzz::Fail("the microphone heard a file the device cannot take");
  return 0;
}
