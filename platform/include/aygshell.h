// The Windows Mobile shell's library: what the programs call of it.
#pragma once

#include <windows.h>

// Registers the shell's extra control classes; the board's shell has none beyond the
// system's, so this only reports success.
BOOL WINAPI SHInitExtraControls(void);
