// "PKM1:", the power-managed device present from boot: its requests and record, as a
// program or the power manager sees them. The driver and the tests share this header.
#pragma once

#include <windows.h>
#include <pm.h>

namespace board {

constexpr const char16_t* kPkmDeviceName = u"PKM1:";

// It answers the power manager's requests of <pm.h> and no other (ERROR_NOT_SUPPORTED):
//   IOCTL_POWER_SET  output buffer: a CEDEVICE_POWER_STATE, D0 to D4, to enter; the
//                    device writes back the state it is in.
//   IOCTL_POWER_GET  output buffer: the device writes the state it is in.
// The input buffer is not used. An output buffer smaller than CEDEVICE_POWER_STATE, or a
// state outside D0-D4, fails with ERROR_INVALID_PARAMETER. It starts in D4.
using PkmPowerRecord = CEDEVICE_POWER_STATE;

}  // namespace board
