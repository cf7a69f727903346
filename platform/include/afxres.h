// The class library's resource identifiers, for resource scripts and programs alike.
#pragma once

#include "winresrc.h"

// The id of labels and other items a program never addresses.
#define IDC_STATIC (-1)
