// TVD0:'s requests: a run of requests, each a code picked from the encoder's eleven (or
// any code) and a record of any size, on one handle. The device must answer each without
// reading past the record it was given, and its state must stay one a real encoder has.
#include <cstring>
#include <vector>

#include <windows.h>

#include "devices/tvd_driver.h"
#include "fuzz_target.h"

namespace {

constexpr DWORD kFunctions[] = {101, 102, 105, 106, 201, 202, 203, 401, 402, 403, 803};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (!fuzz::OpenBoard(nullptr, &error)) fuzz::Fail(error);
  HANDLE h = CreateFileW(u"TVD0:", GENERIC_READ | GENERIC_WRITE, 3, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) fuzz::Fail("TVD0: does not open");
  size_t at = 0;
  while (at + 2 <= size) {
    uint8_t pick = data[at], length = data[at + 1];
    at += 2;
    DWORD code = pick < 2 * std::size(kFunctions) ? 0xB0000000u | (kFunctions[pick % std::size(kFunctions)] << 2)
                                                  : 0xB0000000u | (static_cast<DWORD>(pick) << 2);
    size_t n = std::min<size_t>(length, size - at);
    // The record in a buffer of its own size, so a read past it is the sanitizer's to see.
    std::vector<uint8_t> record(data + at, data + at + n);
    at += n;
    DWORD returned = 0;
    DeviceIoControl(h, code, n ? record.data() : nullptr, static_cast<DWORD>(n), nullptr, 0, &returned, nullptr);
    const auto* s = devices::tvd::CurrentState();
    if (!s) fuzz::Fail("the device went away");
    if (s->displayStarted && (!s->resourceHeld || !s->outputMode)) fuzz::Fail("a display runs without its output");
    if (s->sourceStarted && (!s->sourceResourceHeld || !s->sourceConfigured)) fuzz::Fail("a source runs unset");
  }
  CloseHandle(h);
  return 0;
}
