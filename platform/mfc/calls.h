// The class library's faultable calls: how each reports failure, and the code of a fault that names
// none. A call enters under its name, which is checked against this list when the call
// site compiles; startup registers the list with the board (board/calls.h).
#pragma once

#include <windef.h>
#include <winerror.h>

#include "board/calls.h"
#include "kernel/entry.h"

namespace mfc {

using kernel::Win32;

inline constexpr board::CallInfo kCalls[] = {
    // the Windows Mobile shell
    Win32("SHInitExtraControls"),
};

static_assert(board::NoNameTwice(kCalls), "a call is listed twice");

using Call = board::ListedCall<kCalls>;

// The list, as startup registers it.
board::CallList& Calls();

// What every such call does first: board::Enter, and on a fault the last error is set to the
// fault's code, which *code receives too.
bool Enter(Call call, DWORD* code = nullptr);

}  // namespace mfc
