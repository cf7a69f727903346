// The voice recorder on a scripted minute: the real `record` executable on a fresh board
// records a minute of a 440 Hz tone at 11025 Hz with 8 bits, saves it, and plays it back,
// all on the virtual clock; its files are the recording and the speaker's output. The
// floor, measured in the same run with each round paired, is `recorder_floor` writing the
// same recording and the same speaker output with plain writes. Both are whole processes,
// timed from start to exit. Figures are medians over the rounds; the ratio is the median of
// the per-round ratios. Goal: the program within 2 times the floor.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kRounds = 5;
constexpr double kGoal = 2.0;
constexpr uintmax_t kRecordingBytes = 44 + 60 * 11025;

const char kScript[] =
    "set audio.mic tone 440\n"
    "wait 500\n"
    "click 2000\n"  // Record, after the start sound
    "wait 60105\n"
    "click 2001\n"  // Stop: the minute is saved as Record0.wav
    "wait 900\n"
    "click 2002\n"  // Play: the minute from memory
    "wait 61000\n"
    "quit\n";

struct Run {
  bool ok = false;
  double wallMs = 0, cpuMs = 0;
};

// Runs a program to its end with extra environment entries; wall and CPU time.
Run Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Run run;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
  run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Fresh(const fs::path& dir) {
  fs::remove_all(dir);
  fs::create_directories(dir / "fs");
}

}  // namespace

int main() {
  fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  std::string record = (bin / "record").string(), floor = (bin / "recorder_floor").string();
  char temp[] = "/tmp/recorder-bench-XXXXXX";
  if (!mkdtemp(temp)) return 2;
  fs::path root = temp;
  fs::path script = root / "minute.script";
  std::ofstream(script) << kScript;

  std::vector<double> programWall, programCpu, floorWall, floorCpu, ratios;
  bool ok = true;
  for (int round = 0; round < kRounds && ok; ++round) {
    fs::path programDir = root / "program", floorDir = root / "floor";
    Run program, direct;
    // Each round runs both, the order alternating, so that a busy stretch of the machine
    // weighs on both sides of the ratio.
    for (int side = 0; side < 2; ++side) {
      if ((side + round) % 2 == 0) {
        Fresh(programDir);
        program = Spawn({record}, {"BOARD_DIR=" + programDir.string(), "BOARD_SCRIPT=" + script.string()});
        ok = ok && program.ok && fs::exists(programDir / "fs/Record0.wav") &&
             fs::file_size(programDir / "fs/Record0.wav") == kRecordingBytes && fs::exists(programDir / "speaker.wav");
      } else {
        // The floor writes as many speaker frames as the program's run leaves (44100 Hz
        // stereo, 16 bits); before the program's first run, the two minutes of the script.
        uintmax_t frames = 44100 * 122;
        if (fs::exists(programDir / "speaker.wav")) frames = (fs::file_size(programDir / "speaker.wav") - 44) / 4;
        Fresh(floorDir);
        direct = Spawn({floor, floorDir.string(), std::to_string(frames)}, {});
        ok = ok && direct.ok;
      }
    }
    if (!ok) break;
    programWall.push_back(program.wallMs);
    programCpu.push_back(program.cpuMs);
    floorWall.push_back(direct.wallMs);
    floorCpu.push_back(direct.cpuMs);
    ratios.push_back(program.wallMs / direct.wallMs);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  if (!ok) {
    std::printf("record did not leave a minute's recording and the speaker's output, or the floor failed\n");
    return 1;
  }
  double ratio = Median(ratios);
  std::printf("record: a minute of a tone recorded and played back, median of %d paired rounds (ms)\n", kRounds);
  std::printf("  floor: the same WAV and speaker output written  wall %8.1f  cpu %8.1f\n", Median(floorWall),
              Median(floorCpu));
  std::printf("  record, start to exit                           wall %8.1f  cpu %8.1f\n", Median(programWall),
              Median(programCpu));
  std::printf("  ratio %.2fx the floor, goal <= %.1fx: %s\n", ratio, kGoal, ratio <= kGoal ? "met" : "NOT met");
  return ratio <= kGoal ? 0 : 1;
}
