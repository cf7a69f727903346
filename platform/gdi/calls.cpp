#include "calls.h"

namespace gdi {
namespace {

constinit board::CallList theCalls("gdi", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

bool Enter(Call call, DWORD* code) { return kernel::EnterSettingLastError(theCalls, call.Index(), code); }

}  // namespace gdi
