// Identifiers of the input tests' resources.
#pragma once

#define IDR_TEST_ACCELERATORS 3
