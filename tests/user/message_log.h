// What the window procedures of a test saw, and the comparator that checks it against
// a table, printing both by name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <windows.h>

#include "board/clock.h"
#include "support/board_fixture.h"
#include "support/expect_lines.h"

namespace user_test {

using testing_support::OnScreen;

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  board::Millis at;
};

// A board with a recording window class "Rec" and a watchdog on the virtual clock.
class UserTest : public testing_support::BoardTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh board with a script, and the class "Rec" registered on it.
  void Reopen(const std::string& script);

  // A window of class "Rec" whose messages are logged under `name`.
  HWND Make(const char* name, DWORD style = WS_VISIBLE, DWORD exStyle = 0, RECT r = {0, 0, 200, 150});
  // Runs GetMessageW/DispatchMessageW until WM_QUIT; returns its exit code.
  int RunLoop();

  // The log as "name MESSAGE" lines, optionally only some messages.
  std::vector<std::string> Lines(const std::vector<UINT>& only = {}) const;
  std::string NameOf(HWND hwnd) const;

  std::map<HWND, std::string> names_;
};

extern std::vector<Seen> g_seen;
// What the recording procedure answers for WM_CREATE and WM_CLOSE (unset: the default).
extern LRESULT g_createResult;
extern bool g_closeKeeps;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::string MessageText(UINT msg);

}  // namespace user_test
