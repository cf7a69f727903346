// Running a program, or a piece of code in a child process, and collecting what it
// printed and how it ended.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct RunResult {
  int exitCode = -1;  // the exit code, or 128 + signal
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs an executable with arguments and extra environment variables; the child's
// standard input is empty. Gives up after `timeoutSeconds` of real time.
RunResult RunProgram(const std::string& path, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutSeconds = 120);

// A program started in the background while the test goes on; its standard output and
// error go to files the test reads meanwhile.
struct Background {
  pid_t pid = -1;
  std::string out, err;  // the files
  int console = -1;      // the write end of its standard input, when it was given a console
};

// Starts an executable as RunProgram does, but returns at once. Standard error goes to
// `errFile`, or where the test's own goes when that is empty. With `console`, its standard
// input is a pipe the test types into (Type) instead of empty.
Background StartProgram(const std::string& path, const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env, const std::string& outFile,
                        const std::string& errFile = "", bool console = false);

// Types `lines` at a program's console; false when it could not take them all.
bool Type(const Background& program, const std::string& lines);

// Waits, up to 20 seconds of real time, until `file` holds `text`.
bool WaitForText(const std::string& file, const std::string& text);

// Waits, up to 20 seconds of real time (not at all when `now`), for the program to end,
// then kills it. Its exit code, or -1 when it had to be killed. Its console is closed first.
int Reap(const Background& program, bool now = false);

// Runs `body` in a forked child (fresh globals for code that runs once per process),
// capturing its output; the child's exit code is what body returns, or what it passed
// to exit().
RunResult RunInChild(const std::function<int()>& body, int timeoutSeconds = 60);

// Where the build put an executable (CMake passes the folder in CEMEDIA_BIN_DIR).
std::string ProgramPath(const std::string& name);

// A file's whole content.
std::string ReadFile(const std::string& path);
// Writes a file whole (a script for a run, say); false when it cannot be written.
bool WriteFile(const std::string& path, const std::string& text);

}  // namespace testing_support
