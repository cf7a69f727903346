#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace testing_support {
namespace {

// Collects both pipes until they close or time runs out, then reaps the child.
RunResult Collect(pid_t pid, int outFd, int errFd, int timeoutSeconds) {
  RunResult r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true, timedOut = false;
  while (outOpen || errOpen) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      if (got <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
      }
    }
  }
  if (timedOut) kill(pid, SIGKILL);
  close(outFd);
  close(errFd);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.exitCode = 128 + WTERMSIG(status);
  if (timedOut) r.err += "\n[test: the child ran out of time and was killed]\n";
  return r;
}

// In the child: empty standard input, and standard output and error into the pipes.
void WireChild(int out[2], int err[2]) {
  int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, 0);
  dup2(out[1], 1);
  dup2(err[1], 2);
  close(out[0]);
  close(err[0]);
}

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutSeconds) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    WireChild(out, err);
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    std::perror(path.c_str());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  return Collect(pid, out[0], err[0], timeoutSeconds);
}

RunResult RunInChild(const std::function<int()>& body, int timeoutSeconds) {
  std::fflush(stdout);
  std::fflush(stderr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    WireChild(out, err);
    int code = body();
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
  }
  close(out[1]);
  close(err[1]);
  return Collect(pid, out[0], err[0], timeoutSeconds);
}

std::string ProgramPath(const std::string& name) {
#ifdef CEMEDIA_BIN_DIR
  return std::string(CEMEDIA_BIN_DIR) + "/" + name;
#else
  return name;
#endif
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  return static_cast<bool>(out.flush());
}

}  // namespace testing_support
