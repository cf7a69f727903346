// Board configuration: the `set KEY VALUE` lines of a script, applied before the
// program starts. Every key the board knows is listed in settings.cpp with its default.
#pragma once

#include <cstdint>
#include <string>

namespace board::settings {

bool Set(const std::string& key, const std::string& value, std::string* error);
std::string Get(const std::string& key);
long GetInt(const std::string& key);
void Reset();
// Moves on with every Set and Reset, so that a caller may keep a value it read until the
// settings change.
uint64_t Generation();
// Lists the keys with their defaults.
std::string Help();

}  // namespace board::settings
