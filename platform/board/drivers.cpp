// The board's built-in drivers, by the "Dll" name a registry key gives them, and the
// devices present from boot. To add one: declare its factory below and add its row.
#include <algorithm>
#include <map>

#include "board/driver.h"

namespace board {

// Factories of the built-in drivers and devices, each defined in its own file.
std::unique_ptr<StreamDriver> NewPkmDevice();
std::unique_ptr<StreamDriver> CreateBceDriver();

namespace {

struct BuiltIn {
  const char16_t* name;
  std::unique_ptr<StreamDriver> (*make)();
};

// Drivers that ActivateDevice loads by the "Dll" value of their key.
const std::vector<BuiltIn> kDrivers = {
    {u"bc_example.dll", CreateBceDriver},
};

// Devices present from boot.
const std::vector<BuiltIn> kBootDevices = {
    {u"PKM1:", NewPkmDevice},
};

std::u16string Upper(std::u16string s) {
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

// Run-time registrations, by upper-case name.
std::map<std::u16string, DriverFactory>& Drivers() {
  static std::map<std::u16string, DriverFactory>& drivers = *new std::map<std::u16string, DriverFactory>;
  return drivers;
}

std::map<std::u16string, DriverFactory>& BootDevices() {
  static std::map<std::u16string, DriverFactory>& devices = *new std::map<std::u16string, DriverFactory>;
  return devices;
}

}  // namespace

void RegisterDriver(const std::u16string& dll, DriverFactory factory) { Drivers()[Upper(dll)] = std::move(factory); }

std::unique_ptr<StreamDriver> LoadDriver(const std::u16string& dll) {
  auto name = Upper(dll);
  if (auto it = Drivers().find(name); it != Drivers().end()) return it->second ? it->second() : nullptr;
  for (const auto& b : kDrivers)
    if (Upper(b.name) == name) return b.make();
  return nullptr;
}

void RegisterBootDevice(const std::u16string& name, DriverFactory factory) {
  BootDevices()[Upper(name)] = std::move(factory);
}

std::vector<std::u16string> BootDeviceNames() {
  std::vector<std::u16string> names;
  for (const auto& b : kBootDevices) names.push_back(Upper(b.name));
  for (const auto& [name, factory] : BootDevices())
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

std::unique_ptr<StreamDriver> CreateBootDevice(const std::u16string& name) {
  auto upper = Upper(name);
  if (auto it = BootDevices().find(upper); it != BootDevices().end()) return it->second ? it->second() : nullptr;
  for (const auto& b : kBootDevices)
    if (Upper(b.name) == upper) return b.make();
  return nullptr;
}

}  // namespace board
