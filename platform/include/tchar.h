// Generic-text names for UNICODE builds.
#pragma once
#include "windef.h"
