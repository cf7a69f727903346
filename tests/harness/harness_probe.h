// Runs the harness's WinMain in a child process on a fresh board and hands back what
// the child printed: the test entries of these suites print what they saw.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/run_program.h"

namespace harness_probe {

struct Run {
  testing_support::RunResult result;
  std::map<std::string, std::string> facts;  // "key=value" lines of standard output
  std::vector<std::string> lines;            // every line of standard output
};

// Starts WinMain with this command line (UTF-8) and script; `after` runs in the child
// once WinMain has returned, to print what is left behind.
Run RunHarness(const std::string& commandLine, const std::string& script = "",
               void (*after)() = nullptr);

// Prints "key=value" on standard output, for the parent to read.
void Fact(const char* key, const std::string& value);

}  // namespace harness_probe
