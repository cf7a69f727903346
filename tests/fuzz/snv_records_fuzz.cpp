// The request records of SNV0:, the audio decoder. The input is a run of requests: each
// picks a code, a size near the record's, and for every address field whether it points
// at the program's word, nowhere, or into memory never mapped; a chunk takes its count
// and bytes from the input, and time may pass between requests. The driver must refuse
// what it cannot reach, never read or write outside what the record names, and count
// exactly the bytes of the chunks it took.
#include <windows.h>

#include <cstring>
#include <string>

#include "devices/snv_driver.h"
#include "board/clock.h"
#include "fuzz_target.h"

namespace {

namespace snv = devices::snv;

// The program's memory the records point into.
struct Memory {
  uint32_t driverA = 0, driverB = 0, driverC = 0;
  snv::Profile profile;
  uint32_t format = 0, length = 0, count = 0, scratch = 0;
  uint8_t data[snv::kMaxChunkWords * 4] = {};
};

struct Input {
  const uint8_t* p;
  size_t left;
  uint8_t Byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  uint32_t Word() { return Byte() | uint32_t(Byte()) << 8 | uint32_t(Byte()) << 16 | uint32_t(Byte()) << 24; }
};

template <class T>
T* Aim(T* good, uint8_t how) {
  switch (how & 3) {
    case 1: return nullptr;
    case 2: return reinterpret_cast<T*>(uintptr_t{0x800});
    default: return good;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  if (!fuzz::OpenBoard(nullptr, &error)) fuzz::Fail("the board did not open: " + error);
  HANDLE device = CreateFileW(u"SNV0:", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (device == INVALID_HANDLE_VALUE) fuzz::Fail("SNV0: did not open");

  static constexpr uint32_t kCodes[] = {snv::kInit, snv::kOpen, 2, snv::kWrite, snv::kPlay, snv::kPause,
                                        snv::kStop, 7, snv::kSetup, snv::kCommbox};
  Memory m;
  Input in{data, size};
  uint64_t taken = 0;  // bytes of accepted chunks since the last accepted open
  for (int op = 0; op < 64 && in.left; ++op) {
    uint8_t pick = in.Byte();
    if (pick >= 0xF0) {  // time passes
      board::Pass(in.Byte() * 20u);
      continue;
    }
    uint32_t code = pick < 0xE0 ? kCodes[pick % std::size(kCodes)] : in.Word();
    uint8_t aim = in.Byte();
    int8_t sizeDelta = static_cast<int8_t>(in.Byte());
    if (sizeDelta > 2 || sizeDelta < -2) sizeDelta = 0;
    snv::InitRecord init{Aim(&m.driverA, aim), Aim(&m.driverB, aim >> 2), Aim(&m.driverC, aim >> 4)};
    snv::OpenRecord open{Aim(&m.format, aim), Aim(&m.length, aim >> 2)};
    snv::WriteRecord write{Aim(m.data, aim), Aim(&m.count, aim >> 2), Aim(&m.scratch, aim >> 4)};
    void* record = nullptr;
    size_t recordSize = 0;
    if (code == snv::kInit) record = &init, recordSize = sizeof init;
    if (code == snv::kOpen) {
      m.format = in.Byte() < 8 ? 1 : 0;
      m.length = in.Word();
      record = &open, recordSize = sizeof open;
    }
    if (code == snv::kWrite) {
      m.count = in.Word() % (snv::kMaxChunkWords + 8);
      size_t bytes = std::min<size_t>(in.left, std::min<size_t>(m.count, snv::kMaxChunkWords) * 4);
      std::memcpy(m.data, in.p, bytes);
      in.p += bytes, in.left -= bytes;
      record = &write, recordSize = sizeof write;
    }
    // Or a record of the right size whose fields are all null.
    uint64_t nulls[4] = {};
    if (aim & 0x80) record = nulls;
    DWORD inSize = static_cast<DWORD>(static_cast<long>(recordSize) + sizeDelta);
    if (recordSize == 0 && sizeDelta < 0) inSize = 0;
    DWORD returned = 0;
    size_t before = snv::Requests().size();
    BOOL ok = DeviceIoControl(device, code, record, inSize, nullptr, 0, &returned, nullptr);
    if (snv::Requests().size() != before + 1) fuzz::Fail("a request went unrecorded");
    if (returned != 0) fuzz::Fail("the driver answered in an out-buffer it was not given");
    if (ok && code == snv::kOpen) taken = 0;
    if (ok && code == snv::kWrite) taken += uint64_t{m.count} * 4;
    if (snv::LoadedState()->bytesReceived != taken) fuzz::Fail("the driver counted bytes it did not take");
  }
  CloseHandle(device);
  return 0;
}
