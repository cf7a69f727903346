// PKM1:, a device present from boot that the power manager drives with IOCTL_POWER_SET
// and IOCTL_POWER_GET. Programs may open it and send the same requests.
#include "devices/pkm_driver.h"

#include <board/pkm_device.h>

#include "board/trace.h"
#include "devices/device_context.h"

namespace devices {

using namespace board;  // the clock, settings, traces and stream buffers the devices run on
namespace pkm {
namespace {

struct State {
  int power = D4;  // powered down until a requirement holds it up
  std::vector<int> transitions;
  int forcedFailures = 0;
  uint32_t forcedError = ERROR_GEN_FAILURE;
};

State& S() {
  static State& s = *new State;
  return s;
}

class PkmDevice : public Device {
 public:
  PkmDevice() : Device("dev") { S() = State{}; }  // one instance per session: it starts powered down

  bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize, uint32_t* returned,
                 uint32_t* error) override {
    (void)in, (void)inSize;
    *returned = 0;
    if (S().forcedFailures > 0) {
      --S().forcedFailures;
      *error = S().forcedError;
      return false;
    }
    if (code != IOCTL_POWER_SET && code != IOCTL_POWER_GET) {
      *error = ERROR_NOT_SUPPORTED;
      return false;
    }
    // The state travels in the output buffer both ways.
    PkmPowerRecord state;
    if (code == IOCTL_POWER_SET) {
      if (!context().ReadRecord(out, outSize, &state)) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      if (state < D0 || state > D4) {
        *error = ERROR_INVALID_PARAMETER;
        return false;
      }
      // Power transitions are the power manager's story: they go on its channel.
      if (S().power != state) trace::Log("pm", "PKM1: D%d -> D%d", S().power, static_cast<int>(state));
      S().power = state;
      S().transitions.push_back(state);
    }
    state = static_cast<PkmPowerRecord>(S().power);
    if (!context().WriteRecord(out, outSize, state)) {
      *error = ERROR_INVALID_PARAMETER;
      return false;
    }
    *returned = sizeof state;
    return true;
  }
};

}  // namespace

int PowerState() { return S().power; }
const std::vector<int>& Transitions() { return S().transitions; }
void SetPowerState(int state) { S().power = state; }

void FailRequests(uint32_t error, int count) {
  S().forcedError = error;
  S().forcedFailures = count;
}

}  // namespace pkm

std::unique_ptr<kernel::StreamDriver> NewPkmDevice() { return std::make_unique<pkm::PkmDevice>(); }

}  // namespace devices
