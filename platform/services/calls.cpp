/*
 * Holds the one registered list of faultable service calls.
 */
#include "calls.h"

namespace services {
namespace {

constinit board::CallList theCalls("services", kCalls);

}  // namespace

board::CallList& Calls() { return theCalls; }

}  // namespace services
