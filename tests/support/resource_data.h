// The test program's own resources read back raw, and resource names as expectations.
#pragma once

#include <windows.h>

#include <ostream>

#include "user/resources.h"

namespace testing_support {

// The bytes of one of this program's resources; one that is not there fails the test.
user::res::Bytes ResourceData(LPCWSTR name, LPCWSTR type);

user::res::NameOrId Ordinal(WORD n);
user::res::NameOrId Text(const char16_t* text);

}  // namespace testing_support

namespace user::res {
// Prints an ordinal as #n and a text as itself in quotation marks, for failing comparisons.
void PrintTo(const NameOrId& id, std::ostream* out);
}  // namespace user::res
