// The device manager: drivers activated from their registry keys, devices present from
// boot, opening devices by name and passing requests to their drivers. It knows drivers
// only by what was registered with it (kernel/driver.h).
//
// Trace "dev": one line per activation, open, close and request. A request's line also
// goes to the driver's own channel when it has one ("tvd", "bce", ...).
#include "devices.h"

#include <map>
#include <memory>
#include <vector>

#include <windows.h>

#include "board/faults.h"
#include "board/trace.h"
#include "calls.h"
#include "kernel/entry.h"
#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/registry.h"
#include "kernel/strings.h"

namespace kernel::device_manager {
namespace {

class DeviceOpen;

struct Device {
  std::u16string name;  // "TST1:"
  std::string name8;
  std::unique_ptr<StreamDriver> driver;
  bool present = true;  // false once deactivated
  std::vector<std::weak_ptr<DeviceOpen>> opens;
};

// A handle from CreateFileW on the device.
class DeviceOpen : public KernelObject {
 public:
  explicit DeviceOpen(std::shared_ptr<Device> d) : device(std::move(d)) {}
  ~DeviceOpen() override { Close(); }
  const char* Kind() const override { return "device"; }
  void Close() {
    if (!open) return;
    open = false;
    if (device->present) {
      board::trace::Log("dev", "Close %s", device->name8.c_str());
      device->driver->Close();
    }
  }
  std::shared_ptr<Device> device;
  bool open = true;
};

// The handle ActivateDevice gives.
class Activation : public KernelObject {
 public:
  explicit Activation(std::shared_ptr<Device> d) : device(std::move(d)) {}
  const char* Kind() const override { return "activation"; }
  std::shared_ptr<Device> device;
};

struct State {
  std::map<std::u16string, std::shared_ptr<Device>> active;  // activated from the registry
  std::map<std::u16string, std::shared_ptr<Device>> boot;    // present from boot
};

State& S() {
  static State& s = *new State;
  return s;
}

// Registered factories by upper-case name; they outlive sessions.
struct Registry {
  std::map<std::u16string, DriverFactory> drivers;      // by "Dll" value
  std::map<std::u16string, DriverFactory> bootDevices;  // by device name, in name order
};

Registry& Registered() {
  static Registry& r = *new Registry;
  return r;
}

void Unload(Device& d) {
  if (!d.present) return;
  for (auto& weak : d.opens)
    if (auto open = weak.lock()) open->Close();
  d.opens.clear();
  d.driver->Deinit();
  d.present = false;
}

std::shared_ptr<Device> MakeDevice(const std::u16string& name, std::unique_ptr<StreamDriver> driver) {
  auto d = std::make_shared<Device>();
  d->name = name;
  d->name8 = Utf16ToUtf8(name);
  d->driver = std::move(driver);
  return d;
}

// A device by its upper-case name; boot devices registered after the session opened
// are created when first asked for.
std::shared_ptr<Device> Lookup(const std::u16string& name) {
  auto& s = S();
  if (auto it = s.active.find(name); it != s.active.end()) return it->second;
  if (auto it = s.boot.find(name); it != s.boot.end()) return it->second;
  auto driver = CreateBootDevice(name);
  if (!driver || !driver->Init(u"")) return nullptr;
  return s.boot[name] = MakeDevice(name, std::move(driver));
}

std::u16string Upper(std::u16string_view text) {
  std::u16string s(text);
  for (auto& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return s;
}

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

HANDLE FailActivation(DWORD error, const std::string& key, const char* why) {
  board::trace::Log("dev", "ActivateDevice %s -> NULL (%s: %s)", key.c_str(), why, ErrorName(error));
  SetLastError(error);
  return nullptr;
}

}  // namespace

void RegisterDriver(const std::u16string& dll, DriverFactory factory) {
  Registered().drivers[Upper(dll)] = std::move(factory);
}

std::unique_ptr<StreamDriver> LoadDriver(const std::u16string& dll) {
  auto& drivers = Registered().drivers;
  auto it = drivers.find(Upper(dll));
  return it != drivers.end() && it->second ? it->second() : nullptr;
}

void RegisterBootDevice(const std::u16string& name, DriverFactory factory) {
  Registered().bootDevices[Upper(name)] = std::move(factory);
}

std::vector<std::u16string> BootDeviceNames() {
  std::vector<std::u16string> names;
  for (const auto& [name, factory] : Registered().bootDevices) names.push_back(name);
  return names;
}

std::unique_ptr<StreamDriver> CreateBootDevice(const std::u16string& name) {
  auto& devices = Registered().bootDevices;
  auto it = devices.find(Upper(name));
  return it != devices.end() && it->second ? it->second() : nullptr;
}

bool IsDeviceName(std::u16string_view text, std::u16string* name) {
  if (text.size() == 6 && text[5] == u'\0') text.remove_suffix(1);
  if (text.size() != 5 || !IsLetter(text[0]) || !IsLetter(text[1]) || !IsLetter(text[2]) || text[3] < u'0' ||
      text[3] > u'9' || text[4] != u':')
    return false;
  if (name) *name = Upper(text);
  return true;
}

StreamDriver* Find(std::u16string_view text) {
  std::u16string name = Upper(text);
  if (board::faults::Open(Utf16ToUtf8(name))) return nullptr;
  auto d = Lookup(name);
  return d ? d->driver.get() : nullptr;
}

HANDLE Open(std::u16string_view text, DWORD access, DWORD share) {
  std::u16string name = Upper(text);
  std::string name8 = Utf16ToUtf8(name);
  std::shared_ptr<Device> d = board::faults::Open(name8) ? nullptr : Lookup(name);
  if (!d) {
    board::trace::Log("dev", "Open %s -> INVALID_HANDLE_VALUE (ERROR_DEV_NOT_EXIST)", name8.c_str());
    SetLastError(ERROR_DEV_NOT_EXIST);
    return INVALID_HANDLE_VALUE;
  }
  uint32_t error = ERROR_GEN_FAILURE;
  if (!d->driver->Open(access, share, &error)) {
    if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
    board::trace::Log("dev", "Open %s 0x%08X -> INVALID_HANDLE_VALUE (%s)", name8.c_str(), access, ErrorName(error));
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  auto open = std::make_shared<DeviceOpen>(d);
  d->opens.push_back(open);
  HANDLE h = AddHandle(open);
  board::trace::Log("dev", "Open %s 0x%08X -> %p", name8.c_str(), access, h);
  SetLastError(ERROR_SUCCESS);
  return h;
}

bool IsDeviceHandle(HANDLE handle) { return FindHandle<DeviceOpen>(handle) != nullptr; }

}  // namespace kernel::device_manager

namespace kernel {

void ResetDevices() {
  auto& s = device_manager::S();
  for (auto& [name, d] : s.active) device_manager::Unload(*d);
  for (auto& [name, d] : s.boot) device_manager::Unload(*d);
  s.active.clear();
  s.boot.clear();
  for (const auto& name : device_manager::BootDeviceNames()) device_manager::Lookup(name);
}

}  // namespace kernel

using namespace kernel::device_manager;

HANDLE WINAPI ActivateDeviceEx(LPCWSTR lpszDevKey, LPCVOID lpRegEnts, DWORD cRegEnts, LPVOID lpvParam) {
  (void)lpRegEnts, (void)cRegEnts, (void)lpvParam;
  std::u16string key(kernel::Wide(lpszDevKey));
  std::string key8 = kernel::Utf16ToUtf8(key);
  if (kernel::Enter("ActivateDeviceEx")) return FailActivation(GetLastError(), key8, "fault");
  if (!lpszDevKey) return FailActivation(ERROR_INVALID_PARAMETER, key8, "no key");
  if (!kernel::registry::ReadKey(HKEY_LOCAL_MACHINE, key, nullptr))
    return FailActivation(ERROR_FILE_NOT_FOUND, key8, "no such key");
  auto dll = kernel::registry::ReadString(HKEY_LOCAL_MACHINE, key, u"Dll");
  if (!dll || dll->empty()) return FailActivation(ERROR_INVALID_PARAMETER, key8, "no Dll");
  auto prefix = kernel::registry::ReadString(HKEY_LOCAL_MACHINE, key, u"Prefix");
  if (!prefix || prefix->size() != 3 || !IsLetter((*prefix)[0]) || !IsLetter((*prefix)[1]) ||
      !IsLetter((*prefix)[2]))
    return FailActivation(ERROR_INVALID_PARAMETER, key8, "no three-letter Prefix");
  DWORD index = 1;
  if (auto v = kernel::registry::Read(HKEY_LOCAL_MACHINE, key, u"Index")) {
    auto d = kernel::registry::ReadDword(HKEY_LOCAL_MACHINE, key, u"Index");
    if (!d || *d > 9) return FailActivation(ERROR_INVALID_PARAMETER, key8, "Index is not a REG_DWORD 0-9");
    index = *d;
  }
  std::u16string name = Upper(*prefix) + static_cast<char16_t>(u'0' + index) + u":";
  std::string name8 = kernel::Utf16ToUtf8(name);
  auto& s = S();
  if (s.active.count(name) || Lookup(name)) return FailActivation(ERROR_DEVICE_IN_USE, key8, (name8 + " is taken").c_str());
  auto driver = LoadDriver(*dll);
  if (!driver) return FailActivation(ERROR_MOD_NOT_FOUND, key8, ("no driver " + kernel::Utf16ToUtf8(*dll)).c_str());
  if (!driver->Init(key)) return FailActivation(ERROR_GEN_FAILURE, key8, "Init refused");
  auto device = MakeDevice(name, std::move(driver));
  s.active[name] = device;
  HANDLE h = kernel::AddHandle(std::make_shared<Activation>(device));
  board::trace::Log("dev", "ActivateDevice %s -> %s %p", key8.c_str(), name8.c_str(), h);
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE WINAPI ActivateDevice(LPCWSTR lpszDevKey, DWORD dwClientInfo) {
  (void)dwClientInfo;
  return ActivateDeviceEx(lpszDevKey, nullptr, 0, nullptr);
}

BOOL WINAPI DeactivateDevice(HANDLE hDevice) {
  if (kernel::Enter("DeactivateDevice")) return FALSE;
  auto activation = kernel::FindHandle<Activation>(hDevice);
  if (!activation) {
    board::trace::Log("dev", "DeactivateDevice %p -> FALSE (ERROR_INVALID_HANDLE)", hDevice);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto device = activation->device;
  Unload(*device);
  S().active.erase(device->name);
  kernel::RemoveHandle(hDevice);
  board::trace::Log("dev", "DeactivateDevice %s -> TRUE", device->name8.c_str());
  return TRUE;
}

BOOL WINAPI DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID lpInBuffer, DWORD nInBufferSize,
                            LPVOID lpOutBuffer, DWORD nOutBufferSize, LPDWORD lpBytesReturned,
                            LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  if (kernel::Enter("DeviceIoControl")) {
    board::trace::Log("dev", "DeviceIoControl %p 0x%08X -> FALSE (fault)", hDevice, dwIoControlCode);
    return FALSE;
  }
  auto open = kernel::FindHandle<DeviceOpen>(hDevice);
  if (!open) {
    board::trace::Log("dev", "DeviceIoControl %p 0x%08X -> FALSE (ERROR_INVALID_HANDLE)", hDevice, dwIoControlCode);
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Device& d = *open->device;
  board::trace::Channel channel = d.present ? d.driver->Channel() : board::trace::Channel("dev");
  auto log = [&](const char* result) {
    board::trace::Log("dev", "DeviceIoControl %s 0x%08X in %u out %u -> %s", d.name8.c_str(), dwIoControlCode,
                      nInBufferSize, nOutBufferSize, result);
    if (channel != board::trace::Channel("dev"))
      board::trace::Log(channel, "DeviceIoControl %s 0x%08X in %u out %u -> %s", d.name8.c_str(), dwIoControlCode,
                        nInBufferSize, nOutBufferSize, result);
  };
  if (!d.present || !open->open) {
    log("FALSE (ERROR_DEVICE_NOT_CONNECTED)");
    SetLastError(ERROR_DEVICE_NOT_CONNECTED);
    return FALSE;
  }
  uint32_t error = ERROR_GEN_FAILURE;
  if (board::faults::Ioctl(d.name8, dwIoControlCode, &error)) {
    log((std::string("FALSE (fault ") + kernel::ErrorName(error) + ")").c_str());
    SetLastError(error);
    return FALSE;
  }
  uint32_t returned = 0;
  error = ERROR_SUCCESS;
  bool ok = d.driver->IoControl(dwIoControlCode, lpInBuffer, nInBufferSize, lpOutBuffer, nOutBufferSize, &returned,
                                &error);
  if (lpBytesReturned) *lpBytesReturned = returned;
  if (!ok) {
    if (error == ERROR_SUCCESS) error = ERROR_GEN_FAILURE;
    log((std::string("FALSE (") + kernel::ErrorName(error) + ")").c_str());
    SetLastError(error);
    return FALSE;
  }
  log(("TRUE " + std::to_string(returned)).c_str());
  return TRUE;
}
