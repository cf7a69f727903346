#include "board/session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "board/clock.h"
#include "board/faults.h"
#include "board/screen.h"
#include "board/script.h"
#include "board/settings.h"
#include "board/trace.h"

namespace board {
namespace {

struct SessionState {
  std::filesystem::path dir = "board";
  std::string screenshot;
  Phase phase = Phase::BeforeOpen;
};

SessionState& State() {
  static SessionState& s = *new SessionState;
  return s;
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : nullptr;
}

}  // namespace

bool SessionOptionsFromEnvironment(SessionOptions* out, std::string* error) {
  SessionOptions o;
  if (const char* v = Env("BOARD_DIR")) o.dir = v;
  if (const char* v = Env("BOARD_SCRIPT")) o.scriptPath = v;
  if (const char* v = Env("BOARD_CLOCK")) {
    std::string c = v;
    if (c == "virtual") o.virtualClock = true;
    else if (c == "real") o.virtualClock = false;
    else {
      *error = "BOARD_CLOCK must be virtual or real, not '" + c + "'";
      return false;
    }
  }
  if (const char* v = Env("BOARD_TRACE")) {
    if (std::string(v) == "help") {
      std::printf("trace channels (BOARD_TRACE=+chan,-chan or all):\n");
      for (const auto& c : trace::Channels()) std::printf("  %s\n", c.c_str());
      std::exit(0);
    }
    o.trace = v;
  }
  if (const char* v = Env("BOARD_FAULTS")) {
    if (std::string(v) == "help") {
      std::fputs(faults::Help(), stdout);
      std::exit(0);
    }
    o.faults = v;
  }
  if (const char* v = Env("BOARD_SCREENSHOT")) o.screenshot = v;
  *out = o;
  return true;
}

bool OpenSession(const SessionOptions& options, std::string* error) {
  auto& s = State();
  ResetClock();
  trace::Reset();
  faults::Clear();
  settings::Reset();
  ResetScript();

  s.dir = options.dir;
  s.screenshot = options.screenshot;
  std::error_code ec;
  std::filesystem::create_directories(s.dir / "fs", ec);
  if (ec) {
    *error = "board: cannot create " + (s.dir / "fs").string() + ": " + ec.message();
    return false;
  }
  if (!trace::Configure(options.trace, error)) {
    *error = "BOARD_TRACE: " + *error;
    return false;
  }
  if (!faults::AddList(options.faults, error)) {
    *error = "BOARD_FAULTS: " + *error;
    return false;
  }

  std::optional<std::string> script = options.scriptText;
  if (!script && options.scriptPath) {
    std::ifstream in(*options.scriptPath);
    if (!in) {
      *error = "script: cannot read " + *options.scriptPath;
      return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    script = text.str();
  }
  UseVirtualClock(options.virtualClock.value_or(script.has_value()));
  if (script) {
    if (!LoadScript(*script, error)) return false;
  } else if (options.console) {
    StartConsole();
  }

  ScreenConfig screen;
  std::string why;
  ParseScreenConfig(settings::Get("screen"), &screen, &why);
  TheScreen().Configure(screen);

  s.phase = Phase::Open;
  return true;
}

void CloseSession() {
  auto& s = State();
  if (s.phase != Phase::Open) return;
  s.phase = Phase::Closed;
  if (!s.screenshot.empty()) {
    std::string why;
    if (!TheScreen().WritePng(DumpPath(s.screenshot).string(), &why)) std::fprintf(stderr, "board: %s\n", why.c_str());
  }
}

const std::filesystem::path& BoardDir() { return State().dir; }

std::filesystem::path FileSystemRoot() { return State().dir / "fs"; }

std::filesystem::path DumpPath(const std::string& path) {
  std::filesystem::path p(path);
  return p.is_absolute() ? p : State().dir / p;
}

Phase SessionPhase() { return State().phase; }

void EndRun(int code, const std::string& why) {
  std::fflush(stdout);
  std::fprintf(stderr, "board: %s; ending the run\n", why.c_str());
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace board
