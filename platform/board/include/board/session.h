// The board session: one run of one program on the simulated board.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace board {

struct SessionOptions {
  std::string dir = "./board";             // BOARD_DIR
  std::optional<std::string> scriptPath;   // BOARD_SCRIPT
  std::optional<std::string> scriptText;   // a script given in-process (tests)
  std::optional<bool> virtualClock;        // BOARD_CLOCK; default: virtual with a script, real without
  std::string trace;                       // BOARD_TRACE
  std::string faults;                      // BOARD_FAULTS
  std::string screenshot;                  // BOARD_SCREENSHOT
  bool console = true;                     // read commands from standard input when there is no script
};

// Reads the BOARD_* variables. BOARD_TRACE=help and BOARD_FAULTS=help print their lists
// and end the process.
bool SessionOptionsFromEnvironment(SessionOptions* out, std::string* error);

// Opens a fresh session of the board itself: clock, traces, faults, settings and
// screen start over, the configuration is applied and the script loaded (its `set`
// lines and leading `fault` lines take effect now). The platform's other parts start
// over after this, in the order the process entry gives. A bad script gives false with
// "script:LINE: what is wrong" in *error.
bool OpenSession(const SessionOptions& options, std::string* error);

// Ends the session: writes BOARD_SCREENSHOT when asked for.
void CloseSession();

// Where the process stands with the board. Program globals are built before the session
// opens and destroyed after it closes, and may call the platform then: before the first
// session a call fails (it has no board folder to act on yet); after the session closed
// a call acts on what the session left, with no events run and no faults injected.
enum class Phase { BeforeOpen, Open, Closed };
Phase SessionPhase();

const std::filesystem::path& BoardDir();
// The root folder "\" of the device's file system: BOARD_DIR/fs.
std::filesystem::path FileSystemRoot();

// Files the board writes for a script (screenshots) stay inside BOARD_DIR: `path` is
// relative, has no ".." and passes through no link. CheckBoardPath checks the form when
// a script loads; WriteBoardFile has `write` fill a temporary file created exclusively
// next to the target, then renames it over the target.
bool CheckBoardPath(const std::string& path, std::string* error);
using FileWriter = std::function<bool(const std::string& hostPath, std::string* error)>;
bool WriteBoardFile(const std::string& path, const FileWriter& write, std::string* error);

// Ends the run from the board (not from the program): flushes and exits with `code`.
[[noreturn]] void EndRun(int code, const std::string& why);

}  // namespace board
