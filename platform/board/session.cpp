/*
 * Keeps one process-wide board session: it reads options from BOARD_* environment variables, opens
 * the session by resetting the clock, trace, faults, settings and script before applying the
 * options, and on close writes an optional screenshot. OpenSession takes options such as those
 * SessionOptionsFromEnvironment builds, and CloseSession acts only after a successful open, and
 * only once. Board files go through WriteBoardFile, which resolves a relative path inside the
 * session folder without following links below it and replaces the target by renaming a temporary
 * file.
 */
#include "board/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <cstdio>
#include <cstdlib>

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
  // The state is allocated and never freed, so it is never destroyed and stays valid even after
  // static destructors run.
  static SessionState& s = *new SessionState;
  return s;
}

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset, so BOARD_CLOCK= keeps the default rather than failing.
  return v && *v ? v : nullptr;
}

}  // namespace

bool SessionOptionsFromEnvironment(SessionOptions* out, std::string* error) {
  // Unset fields keep the SessionOptions defaults, and *out is assigned only when every variable
  // is valid.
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
    // The value "help" prints the channel list and exits the process instead of returning.
    if (std::string(v) == "help") {
      std::printf("trace channels (BOARD_TRACE=+chan,-chan or all):\n");
      for (const auto& c : trace::Channels()) std::printf("  %s\n", c.c_str());
      std::exit(0);
    }
    o.trace = v;
  }
  if (const char* v = Env("BOARD_FAULTS")) {
    if (std::string(v) == "help") {
      std::fputs(faults::Help().c_str(), stdout);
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

  // These fields are set before the folder is created, so a failed open still leaves them changed,
  // but the phase does not become Open.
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
  // Relative screenshot paths are checked here by the same rules WriteBoardFile applies at close,
  // so a bad path fails the open instead of the close.
  if (!s.screenshot.empty() && !std::filesystem::path(s.screenshot).is_absolute() &&
      !CheckBoardPath(s.screenshot, error)) {
    *error = "BOARD_SCREENSHOT: " + *error;
    return false;
  }

  // Script text given directly takes precedence over a script path.
  std::optional<std::string> script = options.scriptText;
  if (!script && options.scriptPath) {
    script.emplace();
    if (!ReadScriptFile(*options.scriptPath, &*script, error)) return false;
  }
  // With no explicit clock choice, a script selects the virtual clock and no script selects the
  // real one.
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
  // Calling this again, or without a successful open, does nothing.
  if (s.phase != Phase::Open) return;
  s.phase = Phase::Closed;
  if (!s.screenshot.empty()) {
    // An absolute BOARD_SCREENSHOT is the person's own choice on the command line; a
    // relative one is a file of the board's like a script's screenshot.
    std::string why;
    auto write = [](const std::string& host, std::string* e) { return TheScreen().WritePng(host, e); };
    bool ok = std::filesystem::path(s.screenshot).is_absolute() ? write(s.screenshot, &why)
                                                                : WriteBoardFile(s.screenshot, write, &why);
    // A relative path's reason already starts with "cannot write" from WriteBoardFile, so only the
    // absolute case gets the prefix here.
    if (!ok && std::filesystem::path(s.screenshot).is_absolute()) why = "cannot write " + s.screenshot + ": " + why;
    if (!ok) std::fprintf(stderr, "board: %s\n", why.c_str());
  }
}

const std::filesystem::path& BoardDir() { return State().dir; }

std::filesystem::path FileSystemRoot() { return State().dir / "fs"; }

namespace {

// The folders and the file name of a board path, or false with the reason.
bool SplitBoardPath(const std::string& path, std::vector<std::string>* folders, std::string* name,
                    std::string* error) {
  if (path.empty() || path[0] == '/') {
    *error = "'" + path + "' is not a path inside the board's folder";
    return false;
  }
  std::vector<std::string> parts;
  size_t pos = 0;
  // The bound includes path.size() so the part after the last slash is taken; for "a//./b.png" the
  // parts are a and b.png, giving folders [a] and name b.png.
  while (pos <= path.size()) {
    size_t slash = path.find('/', pos);
    std::string part = path.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    pos = slash == std::string::npos ? path.size() + 1 : slash + 1;
    // Empty parts and "." are skipped, while ".." is refused wherever it appears.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      *error = "'" + path + "' leaves the board's folder";
      return false;
    }
    parts.push_back(part);
  }
  // "a/" yields parts [a] but is refused because the trailing slash means no file name.
  if (parts.empty() || path.back() == '/') {
    *error = "'" + path + "' names no file";
    return false;
  }
  *name = parts.back();
  parts.pop_back();
  *folders = parts;
  return true;
}

// Closes its descriptor when it leaves scope, so each early return releases what was opened.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

bool CheckBoardPath(const std::string& path, std::string* error) {
  std::vector<std::string> folders;
  std::string name;
  return SplitBoardPath(path, &folders, &name, error);
}

bool WriteBoardFile(const std::string& path, const FileWriter& write, std::string* error) {
  std::vector<std::string> folders;
  std::string name;
  if (!SplitBoardPath(path, &folders, &name, error)) return false;
  // Each folder is opened without following a link, so the file lands where the path
  // says, inside BOARD_DIR, whatever links stand in the folder.
  Fd dir;
  // The base folder itself is opened following links; only the folders beneath it use O_NOFOLLOW.
  dir.fd = open(State().dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  for (const auto& folder : folders) {
    Fd next;
    next.fd = openat(dir.fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (next.fd < 0) {
      *error = "cannot write " + path + ": " +
               (errno == ELOOP || errno == ENOTDIR ? "'" + folder + "' is a link or not a folder" : std::strerror(errno));
      return false;
    }
    // The new folder becomes dir and the previous one moves into next, which closes it at the end
    // of the iteration.
    std::swap(dir.fd, next.fd);
  }
  struct stat target;
  // A missing target is fine; an existing one must be a regular file.
  if (fstatat(dir.fd, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(target.st_mode)) {
    *error = "cannot write " + path + ": it is a link or not a file";
    return false;
  }
  std::string temp;
  Fd file;
  // O_EXCL makes a taken name fail with EEXIST, which moves on to the next attempt number; any
  // other error stops the loop, and 100 taken names fail the write.
  for (int attempt = 0; attempt < 100 && file.fd < 0; ++attempt) {
    temp = "." + name + "." + std::to_string(getpid()) + "." + std::to_string(attempt) + ".tmp";
    file.fd = openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.fd < 0 && errno != EEXIST) break;
  }
  if (file.fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // The writer opens the file it was given by name; this name is the open file itself.
  std::string why;
  bool written = write("/proc/self/fd/" + std::to_string(file.fd), &why);
  // Renaming within the same folder replaces the target in one step, so readers see either the old
  // file or the complete new one.
  if (written && renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) == 0) return true;
  // A writer failure keeps the writer's reason; otherwise the reason is the rename error. The
  // temporary file is removed in both cases.
  if (written) why = std::strerror(errno);
  unlinkat(dir.fd, temp.c_str(), 0);
  *error = "cannot write " + path + ": " + why;
  return false;
}

Phase SessionPhase() { return State().phase; }

void EndRun(int code, const std::string& why) {
  // Pending stdout is flushed before the stderr message so the ending line appears after earlier
  // output.
  std::fflush(stdout);
  std::fprintf(stderr, "board: %s; ending the run\n", why.c_str());
  std::fflush(stderr);
  std::exit(code);
}

}  // namespace board
