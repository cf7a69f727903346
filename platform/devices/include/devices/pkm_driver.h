// PKM1:, the power-managed device: it stays in the power state the power manager last
// set (D4 until a requirement raises it). Its requests are in <board/pkm_device.h>.
//
// The test backend reads and sets the state of the device of the current session, and
// makes its requests fail, without going through its requests.
#pragma once

#include <cstdint>
#include <vector>

namespace devices::pkm {

// The device's power state, 0 (D0) to 4 (D4).
int PowerState();
// Every state the device was set to this session, in order.
const std::vector<int>& Transitions();
// Puts the device in a state, as if the hardware had gone there by itself (not recorded
// as a transition).
void SetPowerState(int state);
// The next `count` requests fail with `error` before the device looks at them.
void FailRequests(uint32_t error, int count);

}  // namespace devices::pkm
