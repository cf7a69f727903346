// lumaport's commands in-process, checked by what TVD0: got: each request's record byte
// for byte, the two output modes, the eighteen words of the source parameters and the
// address they carry when the display's escape fails after writing.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TvOutPanelDlg.h"
#include "devices/tvd_driver.h"
#include "gdi/escapes.h"
#include "support/board_fixture.h"

namespace {

// The application the panel's dialog object finds its icon through.
CWinApp testApp(_T("lumaport"));

// The panel's own handlers, in reach of the test.
class Panel : public CTvOutPanelDlg {
 public:
  using CTvOutPanelDlg::OnHdmiInitialization;
  using CTvOutPanelDlg::OnTurnOffTv;
  using CTvOutPanelDlg::OnTurnOnTv;
};

using Words = std::vector<uint32_t>;

// A request as the test expects it: its name (without IOCTL_TVD_) and its record.
struct Sent {
  std::string name;
  Words record;
  bool operator==(const Sent&) const = default;
};

std::string Text(const std::vector<Sent>& sent) {
  std::string s;
  for (const Sent& r : sent) {
    s += "\n  " + r.name;
    for (uint32_t w : r.record) s += " " + std::to_string(w);
  }
  return s;
}

// What TVD0: got, its records read back as little-endian words; a record that is no
// whole number of words shows as its byte count, negated.
std::vector<Sent> Got() {
  std::vector<Sent> out;
  for (const auto& r : devices::tvd::Requests()) {
    Sent s{r.name.substr(std::strlen("IOCTL_TVD_")), {}};
    if (r.input.size() % 4) {
      s.record.push_back(-static_cast<uint32_t>(r.input.size()));
    } else {
      for (size_t i = 0; i < r.input.size(); i += 4)
        s.record.push_back(r.input[i] | r.input[i + 1] << 8 | r.input[i + 2] << 16 | uint32_t{r.input[i + 3]} << 24);
    }
    out.push_back(s);
  }
  return out;
}

const Words kTvMode = {0x1005, 3}, kHdmiMode = {0x1004, 3};
Words SourceParams(uint32_t frameBuffer) {
  return {0, 0, 2, 4, 0, 0, 0, 0, frameBuffer, 800, 800, 720, 0, 0, 3, 3, 0, 0};
}

class TvOutRecords : public testing_support::BoardTest {};

TEST_F(TvOutRecords, EachCommandSendsItsRecordsByteForByte) {
  enum Command { On, Off, Hdmi, HdmiEscapeFails };
  struct Case {
    const char* what;
    std::vector<Command> commands;
    std::vector<Sent> sent;
  } const cases[] = {
      {"Turn on: the TV mode", {On}, {{"REQUEST_RESOURCE", {}}, {"CONFIGURE_OUTPUT", kTvMode}, {"START_DISPLAY", {}}}},
      {"Turn off: no records",
       {On, Off},
       {{"REQUEST_RESOURCE", {}}, {"CONFIGURE_OUTPUT", kTvMode}, {"START_DISPLAY", {}}, {"STOP_DISPLAY", {}},
        {"RELEASE_RESOURCE", {}}, {"STOP_SOURCE", {}}, {"RELEASE_SOURCE_RESOURCE", {}}}},
      {"HDMI: its mode, the control word and the source on the frame buffer",
       {Hdmi},
       {{"REQUEST_RESOURCE", {}}, {"CONFIGURE_OUTPUT", kHdmiMode}, {"HDMI_CONTROL_B", {0}}, {"START_DISPLAY", {}},
        {"REQUEST_SOURCE_RESOURCE", {}}, {"SET_SOURCE_PARAMS", SourceParams(0x4F000000)}, {"START_SOURCE", {}}}},
      {"HDMI: an escape that wrote and failed leaves address 0",
       {HdmiEscapeFails},
       {{"REQUEST_RESOURCE", {}}, {"CONFIGURE_OUTPUT", kHdmiMode}, {"HDMI_CONTROL_B", {0}}, {"START_DISPLAY", {}},
        {"REQUEST_SOURCE_RESOURCE", {}}, {"SET_SOURCE_PARAMS", SourceParams(0)}, {"START_SOURCE", {}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBoard();
    g_hTvd = INVALID_HANDLE_VALUE;  // as the program starts
    Panel panel;
    for (Command command : c.commands) {
      switch (command) {
        case On: panel.OnTurnOnTv(); break;
        case Off: panel.OnTurnOffTv(); break;
        case Hdmi: panel.OnHdmiInitialization(); break;
        case HdmiEscapeFails:
          gdi::FailNextAddressEscapeAfterWriting(0x4F000000);
          panel.OnHdmiInitialization();
          break;
      }
    }
    std::vector<Sent> got = Got();
    EXPECT_EQ(got, c.sent) << "expected:" << Text(c.sent) << "\nactual:" << Text(got);
    // The encoder took every one (Turn off's source requests find no source started).
    if (c.commands.back() != Off) {
      for (const auto& r : devices::tvd::Requests()) EXPECT_TRUE(r.ok) << r.name;
    }
    if (g_hTvd != INVALID_HANDLE_VALUE) CloseHandle(g_hTvd);
  }
}

}  // namespace
