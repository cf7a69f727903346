// Stream drivers as the device manager sees them, and how drivers are made known to it.
//
// The kernel holds no driver of its own: the device layer above the window manager
// registers its drivers and boot devices here at start-up, and tests may add theirs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/trace.h"

namespace kernel {

// One loaded driver instance with its device. Every request is checked by the driver:
// it never trusts a size or an address it is given.
class StreamDriver {
 public:
  virtual ~StreamDriver() = default;

  // Activation from the driver's registry key (the text handed to ActivateDevice).
  // False refuses the load.
  virtual bool Init(const std::u16string& registryKey) {
    (void)registryKey;
    return true;
  }
  virtual void Deinit() {}
  // Opening the device ("XXXn:"). False with *error refuses it.
  virtual bool Open(uint32_t access, uint32_t share, uint32_t* error) {
    (void)access, (void)share, (void)error;
    return true;
  }
  virtual void Close() {}
  // A device request, as DeviceIoControl makes it: the caller's buffers, unchecked.
  // False with *error on failure.
  virtual bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t* returned, uint32_t* error) = 0;
  // The trace channel of this device ("bce", "tvd", ...), or "dev".
  virtual board::trace::Channel Channel() const { return "dev"; }
};

using DriverFactory = std::function<std::unique_ptr<StreamDriver>()>;

namespace device_manager {

// Drivers that ActivateDevice loads by the "Dll" value of their key (case-insensitive).
// A later registration of the same name replaces the earlier one, for the process.
void RegisterDriver(const std::u16string& dll, DriverFactory factory);
std::unique_ptr<StreamDriver> LoadDriver(const std::u16string& dll);

// Devices present from boot, such as "PKM1:", created when a session opens and
// initialised with an empty key. A factory may return null when the board is configured
// without that device. Registrations last for the process; the latest of a name wins.
void RegisterBootDevice(const std::u16string& name, DriverFactory factory);
std::vector<std::u16string> BootDeviceNames();
std::unique_ptr<StreamDriver> CreateBootDevice(const std::u16string& name);

}  // namespace device_manager
}  // namespace kernel
