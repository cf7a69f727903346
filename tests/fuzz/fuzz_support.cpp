#include "fuzz_target.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "board/session.h"
#include "startup/parts.h"

namespace fuzz {
namespace {

struct Scratch {
  std::filesystem::path dir;
  pid_t owner;
  Scratch() : owner(getpid()) {
    dir = std::filesystem::temp_directory_path() / ("cemedia-fuzz-" + std::to_string(owner));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~Scratch() {
    std::error_code ec;
    if (getpid() == owner) std::filesystem::remove_all(dir, ec);
  }
};

}  // namespace

const std::filesystem::path& ScratchDir() {
  static Scratch scratch;
  return scratch.dir;
}

bool OpenBoard(const std::string* script, std::string* error) {
  board::SessionOptions options;
  options.dir = ScratchDir().string();
  if (script) options.scriptText = *script;
  options.virtualClock = true;
  options.console = false;
  return startup::OpenBoard(options, error);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
