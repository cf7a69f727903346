/*
 * Forks child processes for tests and reports how they ended. RunProgram and RunInChild send the
 * child's standard output and error through two pipes, which Collect drains with poll until both
 * close or a deadline passes, and then Collect reaps the child. StartProgram instead sends output
 * to files and returns at once, so Type, WaitForText and Reap drive and end the program later.
 * WaitForText and Reap both wait in kPolls naps of 10 ms.
 */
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
#include <thread>

namespace testing_support {
namespace {

// Collects both pipes until they close or time runs out, then reaps the child.
RunResult Collect(pid_t pid, int outFd, int errFd, int timeoutSeconds) {
  RunResult r;
  // The steady clock keeps the deadline unaffected by changes to the wall clock.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  bool outOpen = true, errOpen = true, timedOut = false;
  while (outOpen || errOpen) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // poll ignores a descriptor of -1, so a pipe that has already closed stays in the array but is
    // no longer watched.
    pollfd fds[2] = {{outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}};
    // When poll fails, for example because a signal interrupted it, the loop retries with the
    // remaining time worked out again.
    if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
    char buf[65536];
    for (int i = 0; i < 2; ++i) {
      // POLLHUP is accepted too, so a pipe whose writer has closed still gets a read, which
      // returns 0 and marks that pipe closed.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = read(fds[i].fd, buf, sizeof buf);
      // Zero means end of file and a negative value is an error; either one stops that pipe from
      // being watched.
      if (got <= 0) {
        (i == 0 ? outOpen : errOpen) = false;
      } else {
        (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(got));
      }
    }
  }
  // Killing the child only after a timeout keeps the blocking waitpid below from hanging on a
  // child that never ends.
  if (timedOut) kill(pid, SIGKILL);
  close(outFd);
  close(errFd);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by SIGKILL (signal 9) reports 128 + 9 = 137.
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) r.exitCode = 128 + WTERMSIG(status);
  if (timedOut) r.err += "\n[test: the child ran out of time and was killed]\n";
  return r;
}

// In the child: empty standard input, and standard output and error into the pipes.
void WireChild(int out[2], int err[2]) {
  // With input from /dev/null, a child that reads its input gets end of file at once instead of
  // waiting.
  int devnull = open("/dev/null", O_RDONLY);
  dup2(devnull, 0);
  dup2(out[1], 1);
  dup2(err[1], 2);
  close(out[0]);
  close(err[0]);
}

// In the child: the environment added to, and the program run in place of the child.
[[noreturn]] void Exec(const std::string& path, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env) {
  // An overwrite flag of 1 replaces inherited values; the rest of the inherited environment is
  // kept.
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(path.c_str(), argv.data());
  std::perror(path.c_str());
  // _exit skips exit handlers and the flushing of the stdio buffers copied from the test process;
  // 127 marks a program that could not be run.
  _exit(127);
}

constexpr int kPolls = 2000;  // of 10 ms: 20 seconds
void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

}  // namespace

RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutSeconds) {
  int out[2], err[2];
  // If a pipe fails, the result is a default RunResult whose exitCode is -1.
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    WireChild(out, err);
    Exec(path, args, env);
  }
  // The parent must close its write ends, or the pipes never reach end of file and Collect waits
  // until the deadline.
  close(out[1]);
  close(err[1]);
  return Collect(pid, out[0], err[0], timeoutSeconds);
}

Background StartProgram(const std::string& path, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, const std::string& outFile,
                        const std::string& errFile, bool console) {
  Background b{-1, outFile, errFile};
  int input[2] = {-1, -1};
  if (console && pipe(input) != 0) return b;
  b.pid = fork();
  if (b.pid == 0) {
    dup2(console ? input[0] : open("/dev/null", O_RDONLY), 0);
    if (console) {
      close(input[0]);
      close(input[1]);
    }
    dup2(open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
    if (!errFile.empty()) dup2(open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
    Exec(path, args, env);
  }
  if (console) {
    close(input[0]);
    // The parent keeps only the write end; Reap closes it, which gives the program end of file.
    b.console = input[1];
  }
  return b;
}

bool Type(const Background& program, const std::string& lines) {
  // A program that already ended must fail the test, not end it by a signal.
  signal(SIGPIPE, SIG_IGN);
  size_t done = 0;
  while (done < lines.size()) {
    // write may take only part of the text, so the loop continues from the offset `done`.
    ssize_t n = write(program.console, lines.data() + done, lines.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool WaitForText(const std::string& file, const std::string& text) {
  for (int i = 0; i < kPolls; ++i) {
    // The whole file is read again on every try, so text written between naps is still found.
    if (ReadFile(file).find(text) != std::string::npos) return true;
    Nap();
  }
  return false;
}

int Reap(const Background& program, bool now) {
  if (program.console >= 0) close(program.console);
  int status = 0;
  // With `now`, there is one non-blocking check, then the kill.
  for (int i = 0; i < (now ? 1 : kPolls); ++i) {
    // A program that ended by a signal also gives -1.
    if (waitpid(program.pid, &status, WNOHANG) == program.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Nap();
  }
  kill(program.pid, SIGKILL);
  waitpid(program.pid, &status, 0);
  return -1;
}

RunResult RunInChild(const std::function<int()>& body, int timeoutSeconds) {
  // Flushing before fork keeps text that is still buffered from being printed by both processes.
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
    // std::exit runs exit handlers and static destructors in the child before it ends.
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
  // execv does not search PATH, so a bare name is resolved against the current directory.
  return name;
#endif
}

std::string ReadFile(const std::string& path) {
  // A missing file gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  // The result is false when the file could not be opened or written.
  return static_cast<bool>(out.flush());
}

}  // namespace testing_support
