// INTERIM (rec)
#pragma once
#include "winuser.h"
#define TBM_GETPOS (WM_USER)
#define TBM_SETPOS (WM_USER + 5)
