#include "support/resource_data.h"

#include <gtest/gtest.h>

#include <string>

namespace testing_support {

user::res::Bytes ResourceData(LPCWSTR name, LPCWSTR type) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(inst, name, type);
  EXPECT_NE(found, nullptr) << GetLastError();
  if (!found) return {};
  auto data = static_cast<const uint8_t*>(LockResource(LoadResource(inst, found)));
  return {data, SizeofResource(inst, found)};
}

user::res::NameOrId Ordinal(WORD n) { return user::res::NameOrId{false, n, {}}; }
user::res::NameOrId Text(const char16_t* text) { return user::res::NameOrId{true, 0, text}; }

}  // namespace testing_support

namespace user::res {

void PrintTo(const NameOrId& id, std::ostream* out) {
  if (!id.isText) *out << "#" << id.ordinal;
  else *out << '"' << std::string(id.text.begin(), id.text.end()) << '"';
}

}  // namespace user::res
