// Starting the platform for a board session: the board first, then each part above it
// in the order of its dependencies.
#pragma once

#include <string>

#include "board/session.h"

namespace startup {

// Registers what a fault line can name, once per process and before anything reads one:
// every part's faultable calls with the board, and the board's drivers and devices (with
// the device manager, and with the board as the devices a fault may name). False with
// the reason in *error when two parts list the same call.
bool RegisterCalls(std::string* error);

// Registers the calls, opens the board session and starts every platform part over for
// it. False with the reason in *error when the board cannot open (bad configuration or
// script).
bool OpenBoard(const board::SessionOptions& options, std::string* error);

}  // namespace startup
