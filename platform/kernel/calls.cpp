#include "calls.h"

namespace kernel {
namespace {

constinit board::CallList theCalls("kernel", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

bool Enter(Call call, DWORD* code) { return kernel::EnterSettingLastError(theCalls, call.Index(), code); }

}  // namespace kernel
