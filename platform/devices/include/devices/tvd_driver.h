// "TVD0:", the TV-out encoder: present from boot. It takes the panel's eleven requests
// (resource, output configuration, display, source resource, source parameters, source,
// an HDMI control word) and keeps the state a real encoder keeps, refusing what one
// would refuse: a resource asked for twice, a display started before it is configured,
// an output mode it does not have, a source it cannot scan out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/driver.h"

namespace devices {

std::unique_ptr<kernel::StreamDriver> NewTvdDevice();

namespace tvd {

// The encoder's state, kept for the session across handles, as the hardware keeps it.
struct State {
  bool resourceHeld = false;
  uint32_t outputMode = 0;  // 0 until configured: 0x1005 (TV) or 0x1004 (HDMI)
  bool displayStarted = false;
  uint32_t hdmiControl = 0;
  bool sourceResourceHeld = false;
  bool sourceConfigured = false;
  uint32_t sourceParams[18] = {};
  bool sourceStarted = false;
};

// One request as the device got it: its name, its input record as it was when the
// request came (empty when there was none or it could not be read), and whether it was
// carried out.
struct Request {
  std::string name;
  uint32_t inSize = 0;
  std::vector<uint8_t> input;
  bool ok = false;
};

// The test backend of the device of this session: null / empty while none exists.
const State* CurrentState();
const std::vector<Request>& Requests();
// The name of a request code ("IOCTL_TVD_START_DISPLAY"), or the code in hex.
std::string RequestName(uint32_t code);

}  // namespace tvd
}  // namespace devices
