// The services library's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <vshcore.h>

#include "board/calls.h"

namespace services {

using board::NeverFails;
using board::NoCodeCall;
constexpr board::CallInfo Svc(const char* name) { return {name, board::Failure::Status, SVC_ERROR_GENERIC}; }

inline constexpr board::CallInfo kCalls[] = {
    // the graphics core's services
    Svc("ServicesConnect"), Svc("ServicesDisconnect"), Svc("ServicesEnumerateClassIds"),
    Svc("ServicesEnumerateDevices"), Svc("ServicesAcquireDeviceData"), Svc("KZMSRVOpenDCDevice"),
    Svc("KZMSRVCloseDCDevice"), Svc("KZMSRVGetDCInfo"), Svc("KZMSRVEnumDCFormats"), Svc("KZMSRVEnumDCDims"),
    Svc("KZMSRVGetDCSystemBuffer"), Svc("KZMSRVMapDeviceClassMemory"), Svc("KZMSRVUnmapDeviceClassMemory"),
    Svc("ServicesOpenEventObject"), Svc("ServicesCloseEventObject"), Svc("KZMSRVEventObjectWait"),
    NeverFails("ServicesClock"), Svc("ServicesCreateMemoryContext"), Svc("ServicesDestroyMemoryContext"),
    Svc("ServicesAllocDeviceMemory"), Svc("ServicesFreeDeviceMemory"), Svc("KZMSRVUnwrapExtMemory"),
    Svc("KZMSRVUnmapDeviceMemory"), NoCodeCall("ServicesAllocUserMemory"),
    NoCodeCall("ServicesAllocZeroedUserMemory"), Svc("HLXCreateTransferContext"), Svc("HLXDestroyTransferContext"),
    Svc("HLXQueueTransfer"), Svc("HLX2DQueryBlitsComplete"),
};

static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

// Every call starts here: due board events run, then an injected fault may fail it.
// Returns true (with *status set) when the call must fail.
bool Enter(Call call, SVC_STATUS* status);
// The same for a call that fails with no status, or cannot fail.
inline bool Enter(Call call) { return board::Enter(Calls(), call.Index()); }

}  // namespace services
