// Starting the platform for a board session: the board first, then each part above it
// in the order of its dependencies.
#pragma once

#include <string>

#include "board/session.h"

namespace startup {

// Opens the board session and starts every platform part over for it. False with the
// reason in *error when the board cannot open (bad configuration or script).
bool OpenBoard(const board::SessionOptions& options, std::string* error);

}  // namespace startup
