// The device layer's start-up: the board's drivers and boot devices registered with the
// kernel's device manager.
#pragma once

namespace devices {

// Registers every built-in driver ("bc_example.dll") and boot device ("PKM1:") with the
// kernel, and their devices with the board as the ones a fault may name. Called once
// before the first fault line is read (the process entry, test fixtures); later calls do
// nothing, so a test's own registration of a name stays in place.
void RegisterBoardDevices();

}  // namespace devices
