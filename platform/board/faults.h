// The one fault mechanism for platform calls and device requests.
//
//   open DEVICE                        the device is missing when opened
//   ioctl DEVICE CODE [MODE]           a device request fails
//   call NAME [error CODE] [MODE]      a platform or services call fails
//   MODE: once (default) | times N | nth K | always
#pragma once

#include <cstdint>
#include <string>

namespace board::faults {

// Adds one fault. Returns false and sets *error when the text is not a fault.
bool Add(const std::string& spec, std::string* error);
// Checks a fault's text without adding it.
bool Validate(const std::string& spec, std::string* error);
// Adds several, separated by ';' (BOARD_FAULTS).
bool AddList(const std::string& specs, std::string* error);
void Clear();
const char* Help();

// Each of these counts one attempt and says whether it must fail. `code` receives the
// error code the fault names, and keeps the caller's default otherwise.
bool Call(const char* name, uint32_t* code = nullptr);
bool Open(const std::string& device);
bool Ioctl(const std::string& device, uint32_t ioctl, uint32_t* code = nullptr);

// At the entry of a platform call: true when a fault makes this call fail. *code is then
// the fault's error code, or `defaultCode` when the fault names none.
inline bool Faulted(const char* name, uint32_t* code, uint32_t defaultCode) {
  *code = defaultCode;
  return Call(name, code);
}

}  // namespace board::faults
