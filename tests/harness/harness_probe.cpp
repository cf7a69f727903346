#include "harness/harness_probe.h"

#include <windows.h>

#include <cstdio>
#include <sstream>

#include "board/clock.h"
#include "board/session.h"
#include "board/trace.h"
#include "startup/parts.h"
#include "kernel/strings.h"
#include "support/board_fixture.h"

namespace harness_probe {

void Fact(const char* key, const std::string& value) {
  std::printf("%s=%s\n", key, value.c_str());
  std::fflush(stdout);
}

Run RunHarness(const std::string& commandLine, const std::string& script, void (*after)()) {
  std::string dir = testing_support::FreshDir("harness").string();
  Run run;
  run.result = testing_support::RunInChild([&]() -> int {
    board::SessionOptions options;
    options.dir = dir;
    options.scriptText = script;
    options.virtualClock = true;
    options.console = false;
    std::string error;
    if (!startup::OpenBoard(options, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 99;
    }
    board::trace::StartRecording();
    std::u16string wide = kernel::Utf8ToUtf16(commandLine);
    int code = WinMain(GetModuleHandleW(nullptr), nullptr, wide.data(), SW_SHOWNORMAL);
    if (after) after();
    std::fflush(stdout);
    return code;
  });
  std::istringstream out(run.result.out);
  for (std::string line; std::getline(out, line);) {
    run.lines.push_back(line);
    auto eq = line.find('=');
    if (eq != std::string::npos) run.facts[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return run;
}

}  // namespace harness_probe
