// What the dialog tests share: a board with the test resources, a control class "Probe"
// that records what it gets, and a dialog procedure that records and ends on commands.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "board/screen.h"
#include "message_log.h"

namespace user_test {

// What the recording dialog procedure does beyond recording.
struct DialogScript {
  BOOL initResult = TRUE;
  bool endOnCommand = true;  // EndDialog(LOWORD(wParam)) on every WM_COMMAND
  std::function<void(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)> extra;
};
extern DialogScript g_dialog;
// The lines the dialog procedure and the probes saw: "dlg WM_INITDIALOG", "201 WM_SETFOCUS".
extern std::vector<std::string> g_lines;
// What a focused probe answers to WM_GETDLGCODE.
extern LRESULT g_probeCode;

BOOL CALLBACK RecordingDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

class DialogTest : public UserTest {
 protected:
  void SetUp() override;
  // Reopens the board with a script and the probe class registered again.
  void ReopenWith(const std::string& script);
  // The lines of g_lines naming one of these messages.
  std::vector<std::string> Only(const std::vector<std::string>& names) const;
  // The dialog template of a resource id.
  LPCDLGTEMPLATE Template(int id) const;
};

// A window's rectangle in screen coordinates.
RECT ScreenRect(HWND hwnd);
// The colour the screen holds at a point.
uint32_t ScreenAt(int x, int y);
// How many pixels of a screen area show this colour.
int CountColour(RECT r, uint32_t rgb);

}  // namespace user_test
