// The window core's side of GDI (gdi/dc.h), as start-up registered it; null before that.
#pragma once

#include "gdi/dc.h"

namespace gdi {

WindowHost* Host();

}  // namespace gdi
