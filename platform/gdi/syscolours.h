// The system colour table, by index.
#pragma once

#include <windef.h>

namespace gdi {

constexpr int kSysColourCount = 27;
constexpr DWORD kSysColourFlag = 0x40000000;  // the device's form of a system colour index

// A system colour index from its plain or flagged form, or -1.
inline int SysColourIndex(DWORD value) {
  DWORD index = value & ~kSysColourFlag;
  return index < static_cast<DWORD>(kSysColourCount) ? static_cast<int>(index) : -1;
}

}  // namespace gdi
