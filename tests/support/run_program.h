// Running a program, or a piece of code in a child process, and collecting what it
// printed and how it ended.
#pragma once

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
