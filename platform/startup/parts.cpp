#include "startup/parts.h"

#include "audio/wave_devices.h"
#include "board/input.h"
#include "board/peers.h"
#include "board/stream_buffers.h"
#include "devices/drivers.h"
#include "devices/speaker.h"
#include "gdi/dc.h"
#include "gfx/api.h"
#include "kernel/entry.h"
#include "mfc/framework.h"
#include "services/core.h"
#include "user/api.h"

namespace startup {

bool RegisterCalls(std::string* error) {
  // The order BOARD_FAULTS=help lists them in.
  for (board::CallList* list : {&kernel::Calls(), &user::Calls(), &gdi::Calls(), &mfc::Calls(), &audio::Calls(),
                                &services::Calls(), &gfx::Calls()})
    if (!board::RegisterCalls(*list, error)) return false;
  // Once per process: the drivers and boot devices the device manager knows, which are
  // also the devices a fault line may name.
  devices::RegisterBoardDevices();
  return true;
}

bool OpenBoard(const board::SessionOptions& options, std::string* error) {
  if (!RegisterCalls(error)) return false;
  // The hand-offs up the layers, which outlive every session: the board passes the
  // script's input and the other programs' requests to the window core, and GDI asks it
  // where a window is.
  board::input::SetSink(&user::InputSink());
  board::peers::SetReceiver(&user::PeerReceiver());
  gdi::SetWindowHost(&user::GdiHost());
  if (!board::OpenSession(options, error)) return false;
  // Each part may rely on the ones before it having started over: the kernel closes
  // what the last session left open before its devices and registry come up again.
  board::peers::StartSession();
  board::stream::ResetStreamBuffers();
  kernel::StartSession();
  gdi::StartSession();
  user::StartSession();
  mfc::StartSession();
  devices::speaker::StartSession();
  audio::StartSession();
  services::StartSession();
  return true;
}

}  // namespace startup
