// blitwick's built-in picture: 125 x 84 pixels of 0x00RRGGBB (BLIT_FMT_ARGB8888 with
// alpha 0), rows 500 bytes apart, then one zero word: 42004 bytes.
#pragma once

#include <windows.h>

#define CAR_PIXEL_WORDS (125 * 84 + 1)

extern const DWORD g_adwCarPixels[CAR_PIXEL_WORDS];
