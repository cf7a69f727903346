// The power manager: requirements that hold a named device in a power state.
//
// A device's state is the highest (lowest-numbered) state any requirement on it asks
// for; with none left, the device is let down to D4. The device hears of each change
// as IOCTL_POWER_SET. Trace "pm".
#include <map>
#include <memory>

#include <windows.h>
#include <pm.h>

#include "board/trace.h"
#include "calls.h"
#include "devices.h"
#include "kernel/entry.h"
#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/strings.h"

namespace kernel {
namespace {

// A requirement's handle holds it; the table in S() keeps only a weak reference, so once the
// handle is removed from the table, the requirement stops counting the next time Apply runs.
class Requirement : public KernelObject {
 public:
  Requirement(std::u16string d, CEDEVICE_POWER_STATE s) : device(std::move(d)), state(s) {}
  const char* Kind() const override { return "power requirement"; }
  std::u16string device;
  CEDEVICE_POWER_STATE state;
};

struct State {
  // Keyed by the upper-case name from DeviceName, so lookups match however a caller spelled the
  // device.
  std::multimap<std::u16string, std::weak_ptr<Requirement>> held;  // by device name
};

State& S() {
  static State& s = *new State;
  return s;
}

// "PKM1:" in upper case; the colon may be left out.
std::u16string DeviceName(const void* pvDevice) {
  std::u16string name(Wide(static_cast<LPCWSTR>(pvDevice)));
  // For example, "pkm1" becomes "PKM1:" and "PKM1:" stays as it is; a null or empty name stays
  // empty, which SetPowerRequirement then refuses by its size check.
  if (!name.empty() && name.back() != u':') name += u':';
  for (auto& c : name)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return name;
}

// Sets the device to what its requirements ask for.
void Apply(const std::u16string& name) {
  // D0 is the highest state and D4 the lowest, so the smallest number asked for wins: requirements
  // for D3 and D1 give D1, and none gives D4.
  CEDEVICE_POWER_STATE want = D4;
  auto [begin, end] = S().held.equal_range(name);
  for (auto it = begin; it != end; ++it)
    if (auto r = it->second.lock(); r && r->state < want) want = r->state;
  StreamDriver* driver = device_manager::Find(name);
  // With no driver of that name, nothing is sent and nothing is traced.
  if (!driver) return;
  CEDEVICE_POWER_STATE state = want;
  uint32_t returned = 0, error = 0;
  // The state goes in the output buffer; the driver's result reaches only the trace, never the
  // caller.
  bool ok = driver->IoControl(IOCTL_POWER_SET, nullptr, 0, &state, sizeof state, &returned, &error);
  board::trace::Log("pm", "IOCTL_POWER_SET %s D%d -> %s", Utf16ToUtf8(name).c_str(), static_cast<int>(want),
                    ok ? "TRUE" : ErrorName(error));
}

}  // namespace

// Drops every entry without closing handles or sending any state to the devices.
void ResetPower() { S().held.clear(); }

}  // namespace kernel

using namespace kernel;

HANDLE WINAPI SetPowerRequirement(PVOID pvDevice, CEDEVICE_POWER_STATE DeviceState, ULONG DeviceFlags,
                                  PVOID pvSystemState, ULONG StateFlags) {
  (void)pvSystemState, (void)StateFlags;
  std::u16string name = DeviceName(pvDevice);
  std::string name8 = Utf16ToUtf8(name);
  auto fail = [&](DWORD error) -> HANDLE {
    board::trace::Log("pm", "SetPowerRequirement %s D%d -> NULL (%s)", name8.c_str(), static_cast<int>(DeviceState),
                      ErrorName(error));
    SetLastError(error);
    return nullptr;
  };
  DWORD code;
  if (Enter("SetPowerRequirement", &code)) return fail(code);
  // The name needs at least one character besides the colon DeviceName adds, and POWER_NAME must
  // mark pvDevice as a name.
  if (!pvDevice || name.size() < 2 || !(DeviceFlags & POWER_NAME) || DeviceState < D0 || DeviceState > D4)
    return fail(ERROR_INVALID_PARAMETER);
  if (!device_manager::IsDeviceName(name, nullptr) || !device_manager::Find(name)) return fail(ERROR_DEV_NOT_EXIST);
  auto requirement = std::make_shared<Requirement>(name, DeviceState);
  // The handle holds the only strong reference, so the weak entry added next lives as long as the
  // handle; Apply then sends the newly combined state.
  HANDLE h = AddHandle(requirement);
  S().held.emplace(name, requirement);
  board::trace::Log("pm", "SetPowerRequirement %s D%d -> %p", name8.c_str(), static_cast<int>(DeviceState), h);
  Apply(name);
  SetLastError(ERROR_SUCCESS);
  return h;
}

DWORD WINAPI ReleasePowerRequirement(HANDLE hPowerReq) {
  DWORD code;
  if (Enter("ReleasePowerRequirement", &code)) {
    board::trace::Log("pm", "ReleasePowerRequirement %p -> %s", hPowerReq, ErrorName(code));
    return code;
  }
  auto requirement = FindHandle<Requirement>(hPowerReq);
  if (!requirement) {
    board::trace::Log("pm", "ReleasePowerRequirement %p -> ERROR_INVALID_PARAMETER", hPowerReq);
    return ERROR_INVALID_PARAMETER;
  }
  auto& held = S().held;
  for (auto it = held.begin(); it != held.end();) {
    auto r = it->second.lock();
    // Erases this requirement's entry and, on every device, any entry whose requirement no longer
    // exists.
    it = (!r || r == requirement) ? held.erase(it) : std::next(it);
  }
  // The local requirement keeps the object alive after its handle is gone, for the trace and for
  // Apply on its device.
  RemoveHandle(hPowerReq);
  board::trace::Log("pm", "ReleasePowerRequirement %p (%s) -> ERROR_SUCCESS", hPowerReq,
                    Utf16ToUtf8(requirement->device).c_str());
  Apply(requirement->device);
  return ERROR_SUCCESS;
}

// Returns an error code instead of setting the last error, as ReleasePowerRequirement does.
DWORD WINAPI GetDevicePower(PVOID pvDevice, DWORD dwDeviceFlags, PCEDEVICE_POWER_STATE pDeviceState) {
  DWORD code;
  if (Enter("GetDevicePower", &code)) return code;
  if (!pvDevice || !pDeviceState || !(dwDeviceFlags & POWER_NAME)) return ERROR_INVALID_PARAMETER;
  std::u16string name = DeviceName(pvDevice);
  // The device must both pass the name check and have a driver; failing either gives
  // ERROR_DEV_NOT_EXIST.
  StreamDriver* driver = device_manager::IsDeviceName(name, nullptr) ? device_manager::Find(name) : nullptr;
  if (!driver) return ERROR_DEV_NOT_EXIST;
  CEDEVICE_POWER_STATE state = PwrDeviceUnspecified;
  uint32_t returned = 0, error = ERROR_SUCCESS;
  // A driver that fails without giving a code yields ERROR_GEN_FAILURE, so a failed query never
  // returns ERROR_SUCCESS; *pDeviceState is then left as it was.
  if (!driver->IoControl(IOCTL_POWER_GET, nullptr, 0, &state, sizeof state, &returned, &error))
    return error ? error : ERROR_GEN_FAILURE;
  *pDeviceState = state;
  board::trace::Log("pm", "GetDevicePower %s -> D%d", Utf16ToUtf8(name).c_str(), static_cast<int>(state));
  return ERROR_SUCCESS;
}
