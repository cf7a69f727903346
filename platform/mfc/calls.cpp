#include "calls.h"

namespace mfc {
namespace {

constinit board::CallList theCalls("mfc", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

bool Enter(Call call, DWORD* code) { return kernel::EnterSettingLastError(theCalls, call.Index(), code); }

}  // namespace mfc
