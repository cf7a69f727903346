#include "calls.h"

namespace gfx {
namespace {

constinit board::CallList theCalls("gfx", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

}  // namespace gfx
