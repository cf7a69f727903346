// The recorder's three modal dialogs: About, Option (sample rate and size of the next
// recording) and Volume (a six-step slider over the wave output's volume).
#pragma once

#include <windows.h>

BOOL CALLBACK AboutDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK OptionDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// Turns the Option dialog's selections into the recorder's settings.
void ApplyOptions(HWND hDlg);
BOOL CALLBACK VolumeDlgProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// Hands the Volume slider's position to the volume control as its step.
void ApplyVolumeFromSlider(HWND hDlg);
