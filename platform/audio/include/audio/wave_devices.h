// The board's wave devices: how many there are, and the calls' shared trace.
#pragma once

#include <cstdarg>
#include <string>

#include <windows.h>

#include "board/calls.h"

namespace audio {

// Wave audio's faultable calls, as startup registers them.
board::CallList& Calls();

UINT OutputCount();  // `set audio.out`
UINT InputCount();   // `set audio.in`

// Starts wave audio over for a new board session: no open devices, no pending sound.
void StartSession();
void ResetHandles();
void ResetOutputs();
void ResetInputs();
void ResetSystemSounds();

// One trace line on the wave channel, "CALL ARGS -> RESULT", and the result back.
MMRESULT Traced(MMRESULT result, const char* call, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Handles as the programs see them: numbers that never look like a device id.
uintptr_t NewHandleValue();

// Test backend: every open input reports `bytes` captured from now on, whatever the clock
// says and even past its buffers (a device that miscounts); a reset or close ends it.
void PinInputPosition(uint64_t bytes);

// The volume of a wave-output device: what sounds through it, system sounds included.
DWORD DeviceVolume(UINT device);

}  // namespace audio
