// The test program's own resources read back raw, resource names as expectations, and
// a loaded icon as it draws.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "user/resources.h"

namespace testing_support {

// The bytes of one of this program's resources; one that is not there fails the test.
user::res::Bytes ResourceData(LPCWSTR name, LPCWSTR type);

user::res::NameOrId Ordinal(WORD n);
user::res::NameOrId Text(const char16_t* text);

// An icon as DrawIconEx shows it at its own size: its colours, and where its mask lets
// what lies under it show through.
struct IconImage {
  int width = 0, height = 0;    // 0 x 0 for a handle that is no icon
  std::vector<uint32_t> rgb;    // 0x00RRGGBB, top row first
  std::vector<uint8_t> opaque;  // 1 where the icon covers what lies under it
};
IconImage DrawnIcon(HICON icon);

}  // namespace testing_support

namespace user::res {
// Prints an ordinal as #n and a text as itself in quotation marks, for failing comparisons.
void PrintTo(const NameOrId& id, std::ostream* out);
}  // namespace user::res
