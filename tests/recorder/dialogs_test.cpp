// The recorder's dialogs: where each opens over the main window, the Option selections
// applied however the dialog is closed and shown again next time, and the Volume
// slider's steps and levels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>
#include <commctrl.h>

#include "board/trace.h"
#include "dialogs.h"
#include "main_window.h"
#include "recorder_fixture.h"
#include "resource.h"
#include "shared_state.h"
#include "wave_devices.h"

namespace recorder_test {
namespace {

// A parent of a given place and size that opens one of the dialogs and, once it is up,
// notes where it is and closes it.
struct Opened {
  RECT rect{};
  bool seen = false;
};
Opened g_opened;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER) {
    KillTimer(hwnd, wParam);
    HWND dialog = GetActiveWindow();
    if (dialog && dialog != hwnd) {
      g_opened.seen = GetWindowRect(dialog, &g_opened.rect);
      PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    }
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

class Dialogs : public RecorderTest {
 protected:
  Dialogs() { scripted_ = true; }
  void SetUp() override {
    RecorderTest::SetUp();
    g_hInst = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = g_hInst;
    wc.lpszClassName = u"DialogParent";
    RegisterClassW(&wc);
    INITCOMMONCONTROLSEX icex{sizeof(icex), ICC_BAR_CLASSES};
    InitCommonControlsEx(&icex);
  }
  // Opens dialog `id` over a borderless parent at `place`; where it was while up.
  Opened Open(int id, DLGPROC proc, RECT place) {
    g_opened = Opened{};
    HWND parent = CreateWindowExW(0, u"DialogParent", u"parent", WS_VISIBLE, place.left, place.top,
                                  place.right - place.left, place.bottom - place.top, nullptr, nullptr, g_hInst,
                                  nullptr);
    EXPECT_NE(parent, nullptr);
    SetTimer(parent, 1, 50, nullptr);
    ArmWatchdog(5000);
    HRSRC found = FindResourceW(g_hInst, MAKEINTRESOURCEW(id), RT_DIALOG);
    DialogBoxIndirectParamW(g_hInst, static_cast<LPCDLGTEMPLATE>(LoadResource(g_hInst, found)), parent, proc, 0);
    DestroyWindow(parent);
    EXPECT_TRUE(g_opened.seen);
    return g_opened;
  }
};

TEST_F(Dialogs, PlacedOverTheParentsClientArea) {
  struct Case {
    const char* name;
    int id;
    DLGPROC proc;
    RECT parent;
    bool bottomRight;
  } cases[] = {
      {"About centred", IDD_ABOUTBOX, AboutDlgProc, {0, 0, 800, 480}, false},
      {"Option centred", IDD_OPTION, OptionDlgProc, {0, 0, 800, 480}, false},
      {"Volume at the right, 20 above the bottom", IDD_VOLUME, VolumeDlgProc, {0, 0, 800, 480}, true},
      // The client size stands for screen coordinates: a parent away from the corner
      // places its dialog as one in the corner would.
      {"About, parent moved", IDD_ABOUTBOX, AboutDlgProc, {100, 50, 700, 450}, false},
      {"Volume, parent moved", IDD_VOLUME, VolumeDlgProc, {100, 50, 700, 450}, true},
      // Too large for the client area: at 0 in that direction.
      {"About in a small parent", IDD_ABOUTBOX, AboutDlgProc, {0, 0, 60, 30}, false},
      {"Volume in a small parent", IDD_VOLUME, VolumeDlgProc, {0, 0, 60, 30}, true},
      {"Option in a flat parent", IDD_OPTION, OptionDlgProc, {0, 0, 800, 40}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Opened o = Open(c.id, c.proc, c.parent);
    int pW = c.parent.right - c.parent.left, pH = c.parent.bottom - c.parent.top;
    int dW = o.rect.right - o.rect.left, dH = o.rect.bottom - o.rect.top;
    int x = c.bottomRight ? pW - dW : (pW - dW) / 2;
    int y = c.bottomRight ? pH - dH - 20 : (pH - dH) / 2;
    EXPECT_EQ(o.rect.left, std::max(x, 0));
    EXPECT_EQ(o.rect.top, std::max(y, 0));
  }
}

// The Option dialog run by a script: selections made, then closed by the line given.
TEST_F(Dialogs, OptionSelectionsAppliedOnCloseAndShownNextTime) {
  struct Case {
    const char* name;
    const char* lines;
    DWORD rate;
    WORD bits;
    int rateSel, bitsSel, channelSel;
  } cases[] = {
      // The first opening shows the start values, so closing it changes nothing.
      {"closed untouched", "close\n", 11025, 8, 1, 0, 0},
      {"close box applies", "select 2009 \"22050 HZ\"\nselect 2010 \"16 bits\"\nselect 2011 \"Stereo\"\nclose\n", 22050,
       16, 2, 1, 1},
      {"OK applies", "select 2009 \"8000 HZ\"\nok\n", 8000, 8, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reopen(std::string("wait 100\n") + c.lines);
    StartMainWindow();
    ArmWatchdog(5000);
    SendMessageW(main_, WM_COMMAND, IDM_OPTION, 0);
    EXPECT_EQ(g_nSampleRate, c.rate);
    EXPECT_EQ(g_nBitsPerSample, c.bits);
    EXPECT_EQ(g_iRateSel, c.rateSel);
    EXPECT_EQ(g_iBitsSel, c.bitsSel);
    EXPECT_EQ(g_iChannelSel, c.channelSel);
    DestroyWindow(main_);
    main_ = nullptr;
  }

  // A later opening shows the last closing's selections: closing it untouched keeps them.
  Reopen("wait 100\nselect 2009 \"22050 HZ\"\nselect 2010 \"16 bits\"\nselect 2011 \"Stereo\"\nclose\n"
         "wait 100\nclose\n");
  StartMainWindow();
  ArmWatchdog(5000);
  SendMessageW(main_, WM_COMMAND, IDM_OPTION, 0);
  SendMessageW(main_, WM_COMMAND, IDM_OPTION, 0);
  EXPECT_EQ(g_nSampleRate, 22050u);
  EXPECT_EQ(g_nBitsPerSample, 16);
  EXPECT_EQ(g_iChannelSel, 1);
}

// The Volume procedure over a stand-in dialog with the slider: which scroll codes set
// the volume from the slider's position.
TEST_F(Dialogs, VolumeScrollCodesThatApplyTheStep) {
  HWND dialog = CreateWindowExW(0, u"DialogParent", u"volume", WS_VISIBLE, 0, 0, 100, 200, nullptr, nullptr, g_hInst,
                                nullptr);
  HWND slider = CreateWindowExW(0, u"msctls_trackbar32", u"Slider1", WS_CHILD | WS_VISIBLE | TBS_VERT, 10, 10, 24, 120,
                                dialog, reinterpret_cast<HMENU>(IDC_VOLUME_SLIDER), g_hInst, nullptr);
  ASSERT_NE(slider, nullptr);
  SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(0, 5));
  struct Case {
    WORD code;
    bool applies;
  } cases[] = {
      {SB_LINEUP, true},     {SB_LINEDOWN, true},   {SB_PAGEUP, true}, {SB_PAGEDOWN, true}, {SB_THUMBPOSITION, true},
      {SB_THUMBTRACK, false}, {SB_TOP, true},        {SB_BOTTOM, true}, {SB_ENDSCROLL, false}, {9, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    g_volume.m_dwLevel = 0x12345678;
    SendMessageW(slider, TBM_SETPOS, TRUE, 3);
    EXPECT_FALSE(VolumeDlgProc(dialog, WM_VSCROLL, MAKEWPARAM(c.code, 3), reinterpret_cast<LPARAM>(slider)));
    EXPECT_EQ(g_volume.m_dwLevel, c.applies ? 0x66666666u : 0x12345678u);
  }
  DestroyWindow(dialog);
}

// The Volume dialog run by a script: the thumb starts at the top whatever the level, and
// each step down by key or click sets the level at once. Untouched, it leaves the
// device's level alone, also before any step was chosen in the run.
TEST_F(Dialogs, VolumeStepsAndLevels) {
  struct Case {
    const char* lines;
    DWORD level;
    bool chosenBefore = true;
  } cases[] = {
      {"", 0x99999999},  // untouched: the stored level stays as it was
      {"", 0, false},    // untouched in a run without a step: the speaker is not muted
      {"key VK_DOWN\n", 0xCCCCCCCC},
      {"key VK_DOWN\nkey VK_DOWN\n", 0x99999999},
      {"key VK_END\n", 0},
      {"key VK_END\nkey VK_UP\n", 0x33333333},
      {"slider 1001 4\n", 0x33333333},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    Reopen(std::string("wait 100\n") + c.lines + "wait 100\nclose\n");
    StartMainWindow();
    g_player.Probe(11025, 8);  // a playback's format, with which the dialog can open the output
    if (c.chosenBefore) g_volume.SetLevel(2);  // 0x99999999: the thumb starts at the top all the same
    DWORD before = 0xDEADBEEF;
    EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &before), MMSYSERR_NOERROR);
    size_t mark = board::trace::Records().size();
    ArmWatchdog(5000);
    SendMessageW(main_, WM_COMMAND, IDC_VOLUME, 0);
    EXPECT_EQ(g_volume.m_dwLevel, c.level);
    DWORD device = 0xDEADBEEF;
    EXPECT_EQ(waveOutGetVolume(reinterpret_cast<HWAVEOUT>(0), &device), MMSYSERR_NOERROR);
    if (c.lines[0]) {
      EXPECT_EQ(device, c.level);
    } else if (!c.chosenBefore) {
      EXPECT_EQ(device, before);
      for (size_t i = mark; i < board::trace::Records().size(); ++i)
        EXPECT_EQ(board::trace::Records()[i].text.find("waveOutSetVolume"), std::string::npos)
            << board::trace::Records()[i].text;
    }
    DestroyWindow(main_);
    main_ = nullptr;
  }
}

}  // namespace
}  // namespace recorder_test
