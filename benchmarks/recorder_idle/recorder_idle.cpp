// CPU time of `record` idle on the real clock. The recorder runs twice on a fresh board,
// once idle for 1 s and once for 6 s after start-up, each ended by its script; the
// difference is the cost of 5 s of idling, with start-up, painting and exit cancelled
// out. With --check it fails (exit 1) when idling costs 1% of a core or more.
//   recorder_idle [--check] [PATH_TO_RECORD]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Run {
  bool ok = false;
  double wallMs = 0, cpuMs = 0;
};

// One run of the recorder idle for `idleMs` on its own board.
Run RunIdle(const std::string& program, int idleMs) {
  Run run;
  char dir[] = "/tmp/recorder-idle-XXXXXX";
  if (!mkdtemp(dir)) return run;
  std::string script = std::string(dir) + "/idle.script";
  std::ofstream(script) << "wait " << idleMs << "\nquit\n";
  std::vector<std::string> env = {std::string("BOARD_DIR=") + dir + "/board", "BOARD_SCRIPT=" + script,
                                  "BOARD_CLOCK=real"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "BOARD_", 6) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  char* argv[] = {arg0.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned == 0) {
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
      auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
      run.ok = true;
      run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
      run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
  }
  std::string rm = std::string("rm -rf ") + dir;
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir);
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  bool check = false;
  std::string program = std::string(CEMEDIA_BIN_DIR) + "/record";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) check = true;
    else program = argv[i];
  }
  Run shortRun = RunIdle(program, 1000);
  Run longRun = RunIdle(program, 6000);
  if (!shortRun.ok || !longRun.ok) {
    std::fprintf(stderr, "recorder_idle: %s did not run to its end\n", program.c_str());
    return 2;
  }
  double idleWall = longRun.wallMs - shortRun.wallMs;
  double idleCpu = longRun.cpuMs - shortRun.cpuMs;
  double share = idleWall > 0 ? 100.0 * (idleCpu > 0 ? idleCpu : 0) / idleWall : 100.0;
  std::printf("record idle 1 s (baseline): %7.1f ms wall, %6.1f ms CPU\n", shortRun.wallMs, shortRun.cpuMs);
  std::printf("record idle 6 s:            %7.1f ms wall, %6.1f ms CPU\n", longRun.wallMs, longRun.cpuMs);
  std::printf("5 s more idle:              %7.1f ms wall, %6.2f ms CPU (%.3f%% of a core)\n", idleWall, idleCpu, share);
  if (check && (share >= 1.0 || idleWall < 4500)) {
    std::printf("FAIL: the idle recorder must cost under 1%% of a core\n");
    return 1;
  }
  return 0;
}
