// PKM1:, a device present from boot that the power manager drives with IOCTL_POWER_SET
// and IOCTL_POWER_GET. Programs may open it and send the same requests.
#include "board/pkm_device.h"

#include <cstring>

#include <windows.h>
#include <pm.h>

#include "board/driver.h"
#include "board/trace.h"

namespace board {
namespace pkm {
namespace {

struct State {
  int power = D4;  // powered down until a requirement holds it up
  std::vector<int> transitions;
};

State& S() {
  static State& s = *new State;
  return s;
}

class PkmDevice : public StreamDriver {
 public:
  PkmDevice() { S() = State{}; }  // one instance per session: it starts powered down

  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                 uint32_t* error) override {
    (void)in, (void)inSize;
    *returned = 0;
    if (code != IOCTL_POWER_SET && code != IOCTL_POWER_GET) {
      *error = ERROR_NOT_SUPPORTED;
      return false;
    }
    if (!out || outSize < sizeof(CEDEVICE_POWER_STATE)) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    CEDEVICE_POWER_STATE state;
    if (code == IOCTL_POWER_SET) {
      std::memcpy(&state, out, sizeof state);
      if (state < D0 || state > D4) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      if (S().power != state) trace::Log("pm", "PKM1: D%d -> D%d", S().power, static_cast<int>(state));
      S().power = state;
      S().transitions.push_back(state);
    }
    state = static_cast<CEDEVICE_POWER_STATE>(S().power);
    std::memcpy(out, &state, sizeof state);
    *returned = sizeof state;
    return true;
  }
};

}  // namespace

int PowerState() { return S().power; }
const std::vector<int>& Transitions() { return S().transitions; }

}  // namespace pkm

std::unique_ptr<StreamDriver> NewPkmDevice() { return std::make_unique<pkm::PkmDevice>(); }

}  // namespace board
