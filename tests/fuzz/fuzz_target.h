// What every fuzz target shares: the entry libFuzzer (or the replay main) calls with one
// input, and the pieces that keep one input from leaving anything behind for the next.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// An empty folder of this process for the board's files, removed when the process ends.
const std::filesystem::path& ScratchDir();

// Opens a fresh board session in ScratchDir() on the virtual clock, with no console:
// every board module starts over. With a script, loads it; false (and *error) when the
// session refuses the script.
bool OpenBoard(const std::string* script, std::string* error);

// Ends the process with a message when a property the target checks does not hold: the
// fuzzer reports it as a crash with the input that caused it.
[[noreturn]] void Fail(const std::string& what);

}  // namespace fuzz
