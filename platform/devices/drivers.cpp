// The board's drivers and boot devices, made known to the device manager at start-up.
// To add one: declare its factory below and add its row.
#include "devices/drivers.h"

#include "board/faults.h"
#include "kernel/driver.h"
#include "kernel/strings.h"

namespace devices {

// Factories of the drivers and devices, each defined in its own file.
std::unique_ptr<kernel::StreamDriver> NewPkmDevice();
std::unique_ptr<kernel::StreamDriver> CreateBceDriver();
std::unique_ptr<kernel::StreamDriver> NewSnvDevice();
std::unique_ptr<kernel::StreamDriver> NewTvdDevice();

namespace {

struct BuiltIn {
  const char16_t* name;
  std::unique_ptr<kernel::StreamDriver> (*make)();
};

struct BuiltInDriver {
  const char16_t* dll;
  std::unique_ptr<kernel::StreamDriver> (*make)();
  const char* device;  // the device it makes when activated, which a fault may name
};

// Drivers that ActivateDevice loads by the "Dll" value of their key.
constexpr BuiltInDriver kDrivers[] = {
    {u"bc_example.dll", CreateBceDriver, "BCE1:"},
};

// Devices present from boot.
constexpr BuiltIn kBootDevices[] = {
    {u"PKM1:", NewPkmDevice},
    {u"SNV0:", NewSnvDevice},
    {u"TVD0:", NewTvdDevice},
};

}  // namespace

void RegisterBoardDevices() {
  // Once per process, so that what a test registered in their place stays.
  static const bool registered = [] {
    for (const auto& d : kDrivers) {
      kernel::device_manager::RegisterDriver(d.dll, d.make);
      board::faults::RegisterDevice(d.device);
    }
    for (const auto& d : kBootDevices) {
      kernel::device_manager::RegisterBootDevice(d.name, d.make);
      board::faults::RegisterDevice(kernel::Utf16ToUtf8(d.name));
    }
    return true;
  }();
  (void)registered;
}

}  // namespace devices
