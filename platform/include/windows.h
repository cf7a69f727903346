// The Win32/CE interface as the programs use it. Each family of calls has its own header.
#pragma once

#ifdef RC_INVOKED
// The resource compiler reads only the constants its scripts use.
#include "winresrc.h"
#else

#include "windef.h"
#include "winerror.h"
#include "winbase.h"
#include "winreg.h"
#include "wingdi.h"
#include "winuser.h"
#include "winioctl.h"
#include "mmsystem.h"
#endif
