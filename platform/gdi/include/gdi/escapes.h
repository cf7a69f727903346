// The display driver's escapes: a test backend that makes the display fail the way a
// driver can, after it has written its output.
#pragma once

#include <windef.h>

namespace gdi {

// The next frame-buffer address escape writes `written` into its output and then fails.
void FailNextAddressEscapeAfterWriting(DWORD written);

}  // namespace gdi
