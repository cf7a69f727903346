// A parent window for controls that records what they tell it: WM_COMMAND
// notifications and the WM_DRAWITEM records of owner-drawn controls.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "message_log.h"

namespace user_test {

struct DrawItem {
  UINT type, id, action, state;
  HWND item;
  RECT rect;
  bool hasDc;
};

class ControlsTest : public UserTest {
 protected:
  void SetUp() override;
  // A child control of the parent at (x, y) of its client area.
  HWND Child(const char16_t* cls, const char16_t* text, DWORD style, RECT r, int id);
  LRESULT Send(HWND h, UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(h, msg, w, l); }
  void Down(HWND h, int x, int y) { Send(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Move(HWND h, int x, int y) { Send(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y)); }
  void Up(HWND h, int x, int y) { Send(h, WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
  void Click(HWND h, int x, int y) {
    Down(h, x, y);
    Up(h, x, y);
  }
  void Key(HWND h, WPARAM vk) {
    Send(h, WM_KEYDOWN, vk, 1);
    Send(h, WM_KEYUP, vk, 0xC0000001);
  }
  // Notifications the parent got since the last call, as (id, code).
  std::vector<std::pair<int, int>> TakeNotes();
  // A screen pixel as 0x00RRGGBB, and a system colour in the same form (as the screen holds it).
  static uint32_t Pixel(int x, int y);
  static uint32_t Sys(int colour);
  // Paints everything that waits to be painted.
  void PaintAll();

  HWND parent_ = nullptr;
};

extern std::vector<std::pair<int, int>> g_notes;
extern std::vector<DrawItem> g_drawn;

}  // namespace user_test
