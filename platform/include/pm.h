// The power manager: requirements that hold a named device in a power state.
#pragma once

#include "windef.h"
#include "winioctl.h"

typedef enum _CEDEVICE_POWER_STATE {
  PwrDeviceUnspecified = -1,
  D0 = 0,
  D1,
  D2,
  D3,
  D4,
  PwrDeviceMaximum
} CEDEVICE_POWER_STATE, *PCEDEVICE_POWER_STATE;

// Requests the power manager sends to a power-managed device. The output buffer holds
// one CEDEVICE_POWER_STATE: for IOCTL_POWER_SET the state asked for, which the device
// replaces with the state it entered; for IOCTL_POWER_GET the state it is in.
#define FILE_DEVICE_POWER 0x0000002A
#define IOCTL_POWER_SET CTL_CODE(FILE_DEVICE_POWER, 0x402, METHOD_BUFFERED, FILE_ANY_ACCESS)
#define IOCTL_POWER_GET CTL_CODE(FILE_DEVICE_POWER, 0x403, METHOD_BUFFERED, FILE_ANY_ACCESS)

#define POWER_NAME 0x00000001
#define POWER_FORCE 0x00001000

HANDLE WINAPI SetPowerRequirement(PVOID pvDevice, CEDEVICE_POWER_STATE DeviceState, ULONG DeviceFlags,
                                  PVOID pvSystemState, ULONG StateFlags);
DWORD WINAPI ReleasePowerRequirement(HANDLE hPowerReq);
DWORD WINAPI GetDevicePower(PVOID pvDevice, DWORD dwDeviceFlags, PCEDEVICE_POWER_STATE pDeviceState);
