// The transport: Record, Stop, Play, Pause and the two skips, the button states after
// each, the timers that measure a recording and step the position slider, and the
// conversions between byte counts and milliseconds. Each command takes the main window,
// through which its buttons, the trackbar and the timers are reached.
#pragma once

#include <windows.h>

// Seconds of capture buffer for every recording.
#define CAPTURE_SECONDS 60

void ResetTransportState();
void InitTransportButtons(HWND hWnd);
void StartRecording(HWND hWnd);
void UpdateRecordedTime(HWND hWnd);
void StopRecording(HWND hWnd);
void StartPlayback(HWND hWnd);
void PausePlayback(HWND hWnd);
void SkipToStart(HWND hWnd);
void SkipToEnd(HWND hWnd);
