/*
 * Gives the dialog tests a shared record of messages: the recording dialog procedure and the Probe
 * control class both append lines to g_lines. g_dialog and g_probeCode steer how each answers.
 * ReopenWith resets all three and registers Probe again, and Only filters the record. The screen
 * helpers read back pixels.
 */
#include "dialog_fixture.h"

#include <algorithm>

namespace user_test {

DialogScript g_dialog;
std::vector<std::string> g_lines;
LRESULT g_probeCode = 0;

namespace {

LRESULT CALLBACK ProbeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SETFOCUS:
    case WM_KEYDOWN:
    case WM_CHAR:
      // A probe logs its control id and the message, e.g. "201 WM_SETFOCUS", and takes the message
      // itself.
      g_lines.push_back(std::to_string(GetDlgCtrlID(hwnd)) + " " + MessageText(msg));
      return 0;
    case WM_GETDLGCODE:
      return g_probeCode;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

BOOL CALLBACK RecordingDlgProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::string line = "dlg " + MessageText(msg);
  if (msg == WM_COMMAND) line += " " + std::to_string(LOWORD(wParam));
  g_lines.push_back(line);
  // The hook runs before the return value is chosen, so it may call EndDialog or set the focus
  // itself.
  if (g_dialog.extra) g_dialog.extra(hwnd, msg, wParam, lParam);
  if (msg == WM_INITDIALOG) return g_dialog.initResult;
  if (msg == WM_COMMAND && g_dialog.endOnCommand) {
    EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

void DialogTest::SetUp() {
  UserTest::SetUp();
  ReopenWith("");
}

void DialogTest::ReopenWith(const std::string& script) {
  Reopen(script);
  // Each case in a loop starts from the default script, an empty record and code 0.
  g_dialog = DialogScript{};
  g_lines.clear();
  g_probeCode = 0;
  WNDCLASSW wc{};
  wc.lpfnWndProc = ProbeProc;
  wc.lpszClassName = u"Probe";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  ASSERT_NE(RegisterClassW(&wc), 0);
}

std::vector<std::string> DialogTest::Only(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const auto& l : g_lines)
    for (const auto& n : names)
      if (l.find(" " + n) != std::string::npos) {
        out.push_back(l);
        break;
      }
  return out;
}

LPCDLGTEMPLATE DialogTest::Template(int id) const {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_DIALOG);
  return found ? static_cast<LPCDLGTEMPLATE>(LockResource(LoadResource(nullptr, found))) : nullptr;
}

RECT ScreenRect(HWND hwnd) {
  RECT r{};
  GetWindowRect(hwnd, &r);
  return r;
}

uint32_t ScreenAt(int x, int y) { return board::TheScreen().GetPixel(x, y); }

int CountColour(RECT r, uint32_t rgb) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += ScreenAt(x, y) == OnScreen(rgb);
  return n;
}

}  // namespace user_test
