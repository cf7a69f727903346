// The board's wave devices: how many there are, and the calls' shared entry and trace.
#pragma once

#include "board/calls.h"

#include <cstdarg>
#include <string>

#include <windows.h>

namespace audio {

UINT OutputCount();  // `set audio.out`
UINT InputCount();   // `set audio.in`

// The entry of every wave call: due events run, then the faults are counted. True when a
// fault makes the call fail, with *result its code (MMSYSERR_ERROR unless it names one).
bool WaveEnter(board::Call call, MMRESULT* result);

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
