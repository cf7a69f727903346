// The one fault mechanism for platform calls and device requests.
//
//   open DEVICE                        the device is missing when opened
//   ioctl DEVICE CODE [MODE]           a device request fails: DEVICE is one of the
//                                      board's registered devices
//   call NAME [error CODE] [MODE]      a platform or services call fails: NAME is one of the
//                                      parts' registered calls, CODE one its failure can carry
//   MODE: once (default) | times N | nth K | always
#pragma once

#include <cstdint>
#include <string>

#include "board/calls.h"

namespace board::faults {

// Adds one fault. Returns false and sets *error when the text is not a fault.
bool Add(const std::string& spec, std::string* error);
// Checks a fault's text without adding it.
bool Validate(const std::string& spec, std::string* error);
// Adds several, separated by ';' (BOARD_FAULTS).
bool AddList(const std::string& specs, std::string* error);
void Clear();
// A device that open and ioctl faults may name ("BCE1:"): the device layer registers the
// board's own before any fault line is read, and a test may add its own. Names compare in
// upper case; registering one again changes nothing.
void RegisterDevice(const std::string& name);
// The fault forms and the calls a fault can fail (BOARD_FAULTS=help).
std::string Help();

// Each of these counts one attempt and says whether it must fail. `code` receives the
// error code the fault names, and keeps the caller's default otherwise. A platform call
// counts through board::Enter (board/calls.h), as row `index` of its part's list.
bool CallFails(const CallList& list, size_t index, uint32_t* code);
bool Open(const std::string& device);
bool Ioctl(const std::string& device, uint32_t ioctl, uint32_t* code = nullptr);

}  // namespace board::faults
