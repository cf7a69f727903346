// Wave audio's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <windows.h>

#include "board/calls.h"

namespace audio {

// Wave calls return their MMRESULT; PlaySoundW and MessageBeep report FALSE, also with that code.
constexpr board::CallInfo Wave(const char* name) { return {name, board::Failure::MmResult, MMSYSERR_ERROR}; }

inline constexpr board::CallInfo kCalls[] = {
    // wave audio and the system sounds
    Wave("waveInAddBuffer"), Wave("waveInClose"), Wave("waveInGetDevCaps"), Wave("waveInGetNumDevs"),
    Wave("waveInGetPosition"), Wave("waveInOpen"), Wave("waveInPrepareHeader"), Wave("waveInReset"),
    Wave("waveInStart"), Wave("waveInStop"), Wave("waveInUnprepareHeader"), Wave("waveOutClose"),
    Wave("waveOutGetDevCaps"), Wave("waveOutGetNumDevs"), Wave("waveOutGetPosition"), Wave("waveOutGetVolume"),
    Wave("waveOutOpen"), Wave("waveOutPause"), Wave("waveOutPrepareHeader"), Wave("waveOutReset"),
    Wave("waveOutRestart"), Wave("waveOutSetVolume"), Wave("waveOutUnprepareHeader"), Wave("waveOutWrite"),
    Wave("PlaySoundW"), Wave("MessageBeep"),
};

static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

// The entry of every wave call: due events run, then the faults are counted. True when a
// fault makes the call fail, with *result its code (MMSYSERR_ERROR unless it names one).
bool WaveEnter(Call call, MMRESULT* result);

}  // namespace audio
