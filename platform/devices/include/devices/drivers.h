// The device layer's start-up: the board's drivers and boot devices registered with the
// kernel's device manager.
#pragma once

namespace devices {

// Registers every built-in driver ("bc_example.dll") and boot device ("PKM1:"). Called
// once before the first session opens (the process entry, test fixtures); later calls do
// nothing, so a test's own registration of a name stays in place.
void RegisterBoardDevices();

}  // namespace devices
