// The registry as other platform modules read and seed it (the device manager reads
// a driver's key; a board device may put its default key in place). Paths are taken
// below a root (HKEY_LOCAL_MACHINE, ...), case-insensitively, with or without a leading
// backslash. Changes persist like the program's own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace kernel::registry {

struct Value {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};
using Values = std::vector<std::pair<std::u16string, Value>>;  // in the order they were set

// The values of a key; false when there is no such key.
bool ReadKey(HKEY root, std::u16string_view path, Values* values);
std::optional<Value> Read(HKEY root, std::u16string_view path, std::u16string_view name);
// A REG_SZ or REG_EXPAND_SZ value without its terminator.
std::optional<std::u16string> ReadString(HKEY root, std::u16string_view path, std::u16string_view name);
// A REG_DWORD value (exactly 4 bytes).
std::optional<DWORD> ReadDword(HKEY root, std::u16string_view path, std::u16string_view name);

// Sets a value, creating the key as needed.
void Write(HKEY root, std::u16string_view path, std::u16string_view name, const Value& value);
void WriteString(HKEY root, std::u16string_view path, std::u16string_view name, std::u16string_view text);
void WriteDword(HKEY root, std::u16string_view path, std::u16string_view name, DWORD value);

// Where the registry persists: BOARD_DIR/registry.txt.
std::filesystem::path FilePath();

// Replaces the whole registry with the one a registry file's text holds, as a session
// does from FilePath(): lines it cannot read are reported on standard error.
void LoadText(const std::string& text);
// The registry as its file holds it.
std::string Text();

}  // namespace kernel::registry
