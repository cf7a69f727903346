// Stream drivers as the device manager sees them, and the board's built-in ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace board {

// One loaded driver instance with its device. Every request is checked here: a
// driver never trusts a size or an address it is given.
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
  // A device request, as DeviceIoControl makes it. False with *error on failure.
  virtual bool IoControl(uint32_t code, const void* in, uint32_t inSize, void* out, uint32_t outSize,
                         uint32_t* returned, uint32_t* error) = 0;
  // The trace channel of this device ("bce", "tvd", ...), or "dev".
  virtual const char* Channel() const { return "dev"; }
};

using DriverFactory = std::function<std::unique_ptr<StreamDriver>()>;

// Drivers the device manager can load by their "Dll" name (case-insensitive).
// The built-in ones are listed in drivers.cpp; tests may add their own.
void RegisterDriver(const std::u16string& dll, DriverFactory factory);
std::unique_ptr<StreamDriver> LoadDriver(const std::u16string& dll);

// Devices present from boot, such as "PKM1:". The device manager asks for them by name.
// Registrations made at run time (tests) take precedence over the built-in ones of the
// same name and last for the process; a factory may return null when the board is
// configured without that device.
void RegisterBootDevice(const std::u16string& name, DriverFactory factory);

// For the device manager: every boot device's name ("PKM1:"), and a new instance of one
// (null when there is none). It creates them when a session opens and calls their Init
// with an empty key.
std::vector<std::u16string> BootDeviceNames();
std::unique_ptr<StreamDriver> CreateBootDevice(const std::u16string& name);

}  // namespace board
