// PKM1:, the power-managed device: it stays in the power state the power manager last
// set (D4 until a requirement raises it). Tests read its state here.
#pragma once

#include <vector>

namespace board::pkm {

// The device's power state, 0 (D0) to 4 (D4).
int PowerState();
// Every state the device was set to this session, in order.
const std::vector<int>& Transitions();

}  // namespace board::pkm
