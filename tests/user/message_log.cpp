/*
 * Provides the recording window class and the fixture built on it. RecordingProc appends every
 * message a "Rec" window receives to g_seen, stamped with the virtual time; it answers WM_CREATE
 * and WM_CLOSE as g_createResult and g_closeKeeps ask. Each Reopen opens a fresh board, empties
 * the log and the name table, and registers "Rec" again. Make records a name per window, so Lines
 * and NameOf can print the log as "name MESSAGE".
 */
#include "message_log.h"

#include <algorithm>
#include <sstream>

#include "user/api.h"

namespace user_test {

std::vector<Seen> g_seen;
LRESULT g_createResult = 0;
bool g_closeKeeps = false;

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  g_seen.push_back({hwnd, msg, wParam, lParam, board::Now()});
  // A nonzero result replaces the default answer; 0 means no override.
  if (msg == WM_CREATE && g_createResult) return g_createResult;
  // Returning 1 without calling DefWindowProcW skips the default close, so the window stays.
  if (msg == WM_CLOSE && g_closeKeeps) return 1;
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

std::string MessageText(UINT msg) { return user::MessageName(msg); }

void UserTest::SetUp() {
  BoardTest::SetUp();
  g_createResult = 0;
  g_closeKeeps = false;
  // Every test starts on a board with an empty script.
  Reopen("");
}

void UserTest::TearDown() { BoardTest::TearDown(); }

void UserTest::Reopen(const std::string& script) {
  OpenBoard(script);
  g_seen.clear();
  names_.clear();
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"Rec";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // Registration has to succeed again on each fresh board.
  ASSERT_NE(RegisterClassW(&wc), 0);
}

HWND UserTest::Make(const char* name, DWORD style, DWORD exStyle, RECT r) {
  HWND h = CreateWindowExW(exStyle, u"Rec", u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, nullptr, nullptr);
  names_[h] = name;
  return h;
}

int UserTest::RunLoop() {
  MSG m;
  BOOL r;
  // GetMessageW gives 0 for WM_QUIT and -1 on failure; either one ends the loop.
  while ((r = GetMessageW(&m, nullptr, 0, 0)) > 0) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(r, FALSE) << "GetMessageW failed";
  // This is WM_QUIT's wParam, the code that was given to PostQuitMessage.
  return static_cast<int>(m.wParam);
}

std::string UserTest::NameOf(HWND hwnd) const {
  // A null handle marks a thread message.
  if (!hwnd) return "thread";
  auto it = names_.find(hwnd);
  if (it != names_.end()) return it->second;
  std::ostringstream s;
  // Windows without a name are printed as their handle value.
  s << hwnd;
  return s.str();
}

std::vector<std::string> UserTest::Lines(const std::vector<UINT>& only) const {
  std::vector<std::string> out;
  for (const auto& s : g_seen)
    if (only.empty() || std::find(only.begin(), only.end(), s.msg) != only.end())
      out.push_back(NameOf(s.hwnd) + " " + MessageText(s.msg));
  return out;
}

}  // namespace user_test
