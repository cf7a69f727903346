/*
 * Keeps the call list in one object set up before run time; startup gets it from Calls, and Enter
 * checks each call against it by index.
 */
#include "calls.h"

namespace user {
namespace {

constinit board::CallList theCalls("user", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

bool Enter(Call call, DWORD* code) { return kernel::EnterSettingLastError(theCalls, call.Index(), code); }

}  // namespace user
