#include "calls.h"

namespace audio {
namespace {

constinit board::CallList theCalls("audio", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

}  // namespace audio
