// The platform's calls, one table for every library: what a call reports when it fails,
// and the one check every call makes on entry.
//
// A call enters with `board::Enter("CreateWindowExW", &code)`. The name is checked
// against the table when the call site compiles, so a call cannot enter under a name
// that a fault line could not name; and a script's `fault call` line is checked against
// the same table when the script loads.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <winerror.h>

#include "gfx/gl_calls.h"

namespace board {

// How a call reports failure, which decides the codes a fault may give it.
enum class Failure : uint8_t {
  LastError,  // its failure result, and the code as the last error: 1 to 0xFFFFFFFF
  Status,     // the code is the services status it returns: 1 to 0x7FFFFFFF
  EglError,   // its failure result, and the code as eglGetError's: EGL_NOT_INITIALIZED to EGL_CONTEXT_LOST
  GlError,    // the call does nothing, and the code is glGetError's: GL_INVALID_ENUM to GL_OUT_OF_MEMORY
  NoCode,     // its failure result alone: a fault names no code
  Never,      // the call cannot fail (void, or a pure query): due events only, no fault
};

struct CallInfo {
  const char* name;
  Failure failure;
  uint32_t defaultCode;  // the code of a fault that names none
};

namespace calls {

constexpr uint32_t kSvcGeneric = 1;            // SVC_ERROR_GENERIC
constexpr uint32_t kMmsyserrError = 1;         // MMSYSERR_ERROR
constexpr uint32_t kEglBadAlloc = 0x3003;      // EGL_BAD_ALLOC
constexpr uint32_t kGlInvalidOperation = 0x0502;
constexpr uint32_t kNotEnoughQuota = 1816;     // ERROR_NOT_ENOUGH_QUOTA

constexpr CallInfo Win32(const char* name, uint32_t code = ERROR_GEN_FAILURE) { return {name, Failure::LastError, code}; }
constexpr CallInfo Svc(const char* name) { return {name, Failure::Status, kSvcGeneric}; }
// Wave calls return their MMRESULT; PlaySoundW and MessageBeep report FALSE, also with that code.
constexpr CallInfo Wave(const char* name) { return {name, Failure::Status, kMmsyserrError}; }
constexpr CallInfo Egl(const char* name) { return {name, Failure::EglError, kEglBadAlloc}; }
// glGetError reports the errors; it has none of its own.
constexpr CallInfo Gl(const char* name) {
  return std::string_view(name) == "glGetError" ? CallInfo{name, Failure::Never, 0}
                                                : CallInfo{name, Failure::GlError, kGlInvalidOperation};
}
constexpr CallInfo Only(const char* name) { return {name, Failure::NoCode, 0}; }
constexpr CallInfo Never(const char* name) { return {name, Failure::Never, 0}; }

#define BOARD_GL_PASS_ROW(ret, name, params, args) Gl(#name),
#define BOARD_GL_OWN_ROW(name) Gl(#name),

inline constexpr CallInfo kTable[] = {
    // kernel: files
    Win32("CreateFileW"), Win32("ReadFile"), Win32("WriteFile"), Win32("SetFilePointer"), Win32("GetFileSize"),
    Win32("FlushFileBuffers"), Win32("DeleteFileW"), Win32("GetFileAttributesW"), Win32("CreateDirectoryW"),
    Win32("FindFirstFileW"), Win32("FindNextFileW"), Win32("FindClose"), Win32("CloseHandle"),
    // kernel: registry
    Win32("RegCreateKeyExW"), Win32("RegOpenKeyExW"), Win32("RegSetValueExW"), Win32("RegQueryValueExW"),
    Win32("RegDeleteValueW"), Win32("RegDeleteKeyW"), Win32("RegCloseKey"),
    // kernel: devices and power
    Win32("ActivateDeviceEx"), Win32("DeactivateDevice"), Win32("DeviceIoControl"), Win32("SetPowerRequirement"),
    Win32("ReleasePowerRequirement"), Win32("GetDevicePower"),
    // kernel: errors, memory, modules, strings, time, debug output
    Win32("FormatMessageW"), Win32("LocalAlloc", ERROR_NOT_ENOUGH_MEMORY), Win32("LocalFree", ERROR_INVALID_HANDLE),
    Win32("GetModuleHandleW", ERROR_MOD_NOT_FOUND), Win32("GetModuleFileNameW"), Win32("WideCharToMultiByte"),
    Win32("MultiByteToWideChar"), Never("Sleep"), Never("GetTickCount"), Never("OutputDebugStringW"),
    Never("NKDbgPrintfW"),
    // window core: classes, windows, activation
    Win32("RegisterClassW", ERROR_NOT_ENOUGH_MEMORY), Win32("UnregisterClassW", ERROR_CLASS_DOES_NOT_EXIST),
    Win32("CreateWindowExW", ERROR_NOT_ENOUGH_MEMORY), Win32("DestroyWindow", ERROR_ACCESS_DENIED),
    Win32("ShowWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("MoveWindow", ERROR_INVALID_PARAMETER),
    Win32("GetParent", ERROR_INVALID_WINDOW_HANDLE), Win32("IsChild", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetWindowRect", ERROR_INVALID_WINDOW_HANDLE), Win32("GetClientRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("ClientToScreen", ERROR_INVALID_WINDOW_HANDLE), Win32("ScreenToClient", ERROR_INVALID_WINDOW_HANDLE),
    Win32("SetWindowTextW", ERROR_NOT_ENOUGH_MEMORY), Win32("GetWindowTextW", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetWindowLongW", ERROR_INVALID_WINDOW_HANDLE), Win32("SetWindowLongW", ERROR_INVALID_WINDOW_HANDLE),
    Win32("FindWindowW", ERROR_NOT_FOUND), Win32("EnableWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("IsWindowEnabled", ERROR_INVALID_WINDOW_HANDLE), Win32("SetActiveWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetActiveWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("SetForegroundWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetForegroundWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("SetFocus", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetFocus", ERROR_INVALID_WINDOW_HANDLE), Win32("SetCapture", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetCapture", ERROR_INVALID_WINDOW_HANDLE), Win32("ReleaseCapture", ERROR_INVALID_WINDOW_HANDLE),
    Win32("IsWindow", ERROR_INVALID_WINDOW_HANDLE),
    Win32("IsWindowVisible", ERROR_INVALID_WINDOW_HANDLE),
    // window core: placing windows, dialogs
    Win32("SetWindowPos", ERROR_INVALID_WINDOW_HANDLE), Win32("DialogBoxIndirectParamW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("DialogBoxParamW", ERROR_NOT_ENOUGH_MEMORY), Win32("CreateDialogIndirectParamW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("EndDialog", ERROR_INVALID_WINDOW_HANDLE), Win32("GetDlgItem", ERROR_CONTROL_ID_NOT_FOUND),
    Win32("GetDlgCtrlID", ERROR_INVALID_WINDOW_HANDLE), Win32("SetDlgItemTextW", ERROR_CONTROL_ID_NOT_FOUND),
    Win32("GetDlgItemTextW", ERROR_CONTROL_ID_NOT_FOUND), Win32("SendDlgItemMessageW", ERROR_CONTROL_ID_NOT_FOUND),
    Win32("IsDialogMessageW", ERROR_INVALID_WINDOW_HANDLE), Win32("DefDlgProcW", ERROR_INVALID_WINDOW_HANDLE),
    Never("GetDialogBaseUnits"), Win32("MapDialogRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("GetNextDlgTabItem", ERROR_INVALID_WINDOW_HANDLE), Only("GetOpenFileNameW"), Never("CommDlgExtendedError"),
    // the Windows Mobile shell
    Win32("SHInitExtraControls"),
    // window core: messages, timers, painting, message boxes
    Win32("DefWindowProcW", ERROR_INVALID_WINDOW_HANDLE), Win32("CallWindowProcW", ERROR_INVALID_PARAMETER),
    Win32("PostMessageW", kNotEnoughQuota), Win32("SendMessageW", ERROR_INVALID_WINDOW_HANDLE),
    Never("PostQuitMessage"), Win32("GetMessageW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("PeekMessageW", ERROR_INVALID_PARAMETER), Win32("TranslateMessage", ERROR_INVALID_PARAMETER),
    Win32("DispatchMessageW", ERROR_INVALID_PARAMETER), Win32("GetKeyState", ERROR_INVALID_PARAMETER),
    Win32("GetAsyncKeyState", ERROR_INVALID_PARAMETER), Win32("SetTimer", ERROR_NOT_ENOUGH_MEMORY),
    Win32("TranslateAcceleratorW", ERROR_INVALID_HANDLE),
    Win32("KillTimer", ERROR_INVALID_PARAMETER), Win32("InvalidateRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("ValidateRect", ERROR_INVALID_WINDOW_HANDLE), Win32("GetUpdateRect", ERROR_INVALID_WINDOW_HANDLE),
    Win32("UpdateWindow", ERROR_INVALID_WINDOW_HANDLE), Win32("BeginPaint", ERROR_NOT_ENOUGH_MEMORY),
    Win32("EndPaint", ERROR_INVALID_PARAMETER), Win32("MessageBoxW", ERROR_NOT_ENOUGH_MEMORY),
    // window core: monitors, metrics, cursor, rectangles, formatting
    Win32("MonitorFromPoint", ERROR_INVALID_PARAMETER), Win32("MonitorFromWindow", ERROR_INVALID_PARAMETER),
    Win32("GetMonitorInfoW", ERROR_INVALID_PARAMETER), Win32("GetSystemMetrics", ERROR_INVALID_PARAMETER),
    Win32("GetCursorPos", ERROR_INVALID_PARAMETER), Win32("SetCursorPos", ERROR_ACCESS_DENIED),
    Never("SetRect"), Never("SetRectEmpty"), Never("CopyRect"), Never("PtInRect"), Never("IsRectEmpty"),
    Never("IntersectRect"), Never("UnionRect"), Never("EqualRect"), Never("OffsetRect"), Never("InflateRect"),
    Never("wvsprintfW"),
    // window core: resources
    Win32("LoadAcceleratorsW", ERROR_NOT_ENOUGH_MEMORY), Win32("LoadMenuW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CreateMenu", ERROR_NOT_ENOUGH_MEMORY), Win32("CreatePopupMenu", ERROR_NOT_ENOUGH_MEMORY),
    Win32("AppendMenuW", ERROR_NOT_ENOUGH_MEMORY), Win32("LoadStringW", ERROR_RESOURCE_NAME_NOT_FOUND),
    Win32("LoadBitmapW", ERROR_NOT_ENOUGH_MEMORY), Win32("LoadIconW", ERROR_NOT_ENOUGH_MEMORY),
    Win32("FindResourceW", ERROR_RESOURCE_DATA_NOT_FOUND), Win32("LoadResource", ERROR_RESOURCE_DATA_NOT_FOUND),
    // GDI
    Win32("GetDC", ERROR_NOT_ENOUGH_MEMORY), Win32("ReleaseDC", ERROR_INVALID_HANDLE),
    Win32("WindowFromDC", ERROR_INVALID_HANDLE), Win32("SelectObject", ERROR_INVALID_HANDLE),
    Win32("FillRect", ERROR_INVALID_PARAMETER), Win32("SetPixel", ERROR_INVALID_PARAMETER),
    Win32("GetPixel", ERROR_INVALID_PARAMETER), Win32("GetStockObject", ERROR_INVALID_PARAMETER),
    Win32("CreateSolidBrush", ERROR_NOT_ENOUGH_MEMORY), Win32("CreatePen", ERROR_NOT_ENOUGH_MEMORY),
    Win32("GetObjectType", ERROR_INVALID_HANDLE), Win32("DeleteObject", ERROR_INVALID_HANDLE),
    Win32("GetSysColor", ERROR_INVALID_PARAMETER), Win32("GetSysColorBrush", ERROR_INVALID_PARAMETER),
    Win32("ExtEscape", ERROR_INVALID_HANDLE), Win32("BitBlt", ERROR_INVALID_PARAMETER), Win32("PatBlt", ERROR_INVALID_PARAMETER),
    Win32("CreateCompatibleDC", ERROR_NOT_ENOUGH_MEMORY), Win32("CreateCompatibleBitmap", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CreateDIBSection", ERROR_NOT_ENOUGH_MEMORY), Win32("CreateFontIndirectW", ERROR_NOT_ENOUGH_MEMORY),
    // GDI and resources: drawing state, text, icons, menus
    Win32("DeleteDC", ERROR_INVALID_HANDLE), Win32("GetCurrentObject", ERROR_INVALID_HANDLE),
    Win32("SetTextColor", ERROR_INVALID_HANDLE), Win32("GetTextColor", ERROR_INVALID_HANDLE),
    Win32("SetBkColor", ERROR_INVALID_HANDLE), Win32("GetBkColor", ERROR_INVALID_HANDLE),
    Win32("SetBkMode", ERROR_INVALID_HANDLE), Win32("GetBkMode", ERROR_INVALID_HANDLE),
    Win32("SetViewportOrgEx", ERROR_INVALID_HANDLE), Win32("GetViewportOrgEx", ERROR_INVALID_HANDLE),
    Win32("DrawEdge", ERROR_INVALID_PARAMETER), Win32("DrawFocusRect", ERROR_INVALID_PARAMETER),
    Win32("DrawIconEx", ERROR_INVALID_PARAMETER), Win32("DestroyIcon", ERROR_INVALID_HANDLE),
    Win32("GetObjectW", ERROR_INVALID_HANDLE), Win32("SetSysColors", ERROR_INVALID_PARAMETER),
    Win32("DrawTextW", ERROR_INVALID_PARAMETER), Win32("GetTextExtentPoint32W", ERROR_INVALID_PARAMETER),
    Win32("GetTextMetricsW", ERROR_INVALID_PARAMETER), Win32("DestroyAcceleratorTable", ERROR_INVALID_ACCEL_HANDLE),
    Win32("GetSubMenu", ERROR_INVALID_MENU_HANDLE), Win32("GetMenuItemCount", ERROR_INVALID_MENU_HANDLE),
    Win32("GetMenuItemID", ERROR_INVALID_MENU_HANDLE), Win32("EnableMenuItem", ERROR_INVALID_MENU_HANDLE),
    Win32("CheckMenuItem", ERROR_INVALID_MENU_HANDLE), Win32("DestroyMenu", ERROR_INVALID_MENU_HANDLE),
    Win32("LockResource", ERROR_INVALID_HANDLE), Win32("SizeofResource", ERROR_INVALID_HANDLE),
    // common controls: start-up and the command bar
    Win32("InitCommonControlsEx", ERROR_INVALID_PARAMETER), Never("InitCommonControls"),
    Win32("CommandBar_Create", ERROR_NOT_ENOUGH_MEMORY), Win32("CommandBar_InsertMenubar", ERROR_NOT_ENOUGH_MEMORY),
    Win32("CommandBar_GetMenu", ERROR_INVALID_WINDOW_HANDLE),
    Win32("CommandBar_AddAdornments", ERROR_NOT_ENOUGH_MEMORY), Win32("CommandBar_Height", ERROR_INVALID_WINDOW_HANDLE),
    Win32("CommandBar_Show", ERROR_INVALID_WINDOW_HANDLE),
    // wave audio and the system sounds
    Wave("waveInAddBuffer"), Wave("waveInClose"), Wave("waveInGetDevCaps"), Wave("waveInGetNumDevs"),
    Wave("waveInGetPosition"), Wave("waveInOpen"), Wave("waveInPrepareHeader"), Wave("waveInReset"),
    Wave("waveInStart"), Wave("waveInStop"), Wave("waveInUnprepareHeader"), Wave("waveOutClose"),
    Wave("waveOutGetDevCaps"), Wave("waveOutGetNumDevs"), Wave("waveOutGetPosition"), Wave("waveOutGetVolume"),
    Wave("waveOutOpen"), Wave("waveOutPause"), Wave("waveOutPrepareHeader"), Wave("waveOutReset"),
    Wave("waveOutRestart"), Wave("waveOutSetVolume"), Wave("waveOutUnprepareHeader"), Wave("waveOutWrite"),
    Wave("PlaySoundW"), Wave("MessageBeep"),
    // the graphics core's services
    Svc("ServicesConnect"), Svc("ServicesDisconnect"), Svc("ServicesEnumerateClassIds"),
    Svc("ServicesEnumerateDevices"), Svc("ServicesAcquireDeviceData"), Svc("KZMSRVOpenDCDevice"),
    Svc("KZMSRVCloseDCDevice"), Svc("KZMSRVGetDCInfo"), Svc("KZMSRVEnumDCFormats"), Svc("KZMSRVEnumDCDims"),
    Svc("KZMSRVGetDCSystemBuffer"), Svc("KZMSRVMapDeviceClassMemory"), Svc("KZMSRVUnmapDeviceClassMemory"),
    Svc("ServicesOpenEventObject"), Svc("ServicesCloseEventObject"), Svc("KZMSRVEventObjectWait"),
    Never("ServicesClock"), Svc("ServicesCreateMemoryContext"), Svc("ServicesDestroyMemoryContext"),
    Svc("ServicesAllocDeviceMemory"), Svc("ServicesFreeDeviceMemory"), Svc("KZMSRVUnwrapExtMemory"),
    Svc("KZMSRVUnmapDeviceMemory"), Only("ServicesAllocUserMemory"), Only("ServicesAllocZeroedUserMemory"),
    Svc("HLXCreateTransferContext"), Svc("HLXDestroyTransferContext"), Svc("HLXQueueTransfer"),
    Svc("HLX2DQueryBlitsComplete"),
    // EGL
    Egl("eglGetDisplay"), Egl("eglInitialize"), Egl("eglTerminate"), Egl("eglQueryString"), Egl("eglGetConfigs"),
    Egl("eglChooseConfig"), Egl("eglGetConfigAttrib"), Egl("eglCreateWindowSurface"),
    Egl("eglCreatePbufferSurface"), Egl("eglCreatePixmapSurface"), Egl("eglDestroySurface"),
    Egl("eglQuerySurface"), Egl("eglSurfaceAttrib"), Egl("eglBindAPI"), Egl("eglCreateContext"),
    Egl("eglDestroyContext"), Egl("eglMakeCurrent"), Egl("eglQueryContext"), Egl("eglSwapInterval"),
    Egl("eglSwapBuffers"), Egl("eglGetProcAddress"),
    // OpenGL ES, with the texture-stream extension
    GFX_GL_PASS_COMMON(BOARD_GL_PASS_ROW) GFX_GL_PASS_ES2(BOARD_GL_PASS_ROW) GFX_GL_PASS_ES1(BOARD_GL_PASS_ROW)
    GFX_GL_OWN_LIST(BOARD_GL_OWN_ROW)
    Gl("glTexBindStreamQTX"), Gl("glGetTexStreamDeviceAttributeivQTX"), Gl("glGetTexStreamDeviceNameQTX"),
};

#undef BOARD_GL_PASS_ROW
#undef BOARD_GL_OWN_ROW

constexpr size_t kCount = sizeof kTable / sizeof kTable[0];

// The row of `name`, or kCount. A name appears once: the table is checked below.
constexpr size_t IndexOf(std::string_view name) {
  for (size_t i = 0; i < kCount; ++i)
    if (name == kTable[i].name) return i;
  return kCount;
}

// Sorted first, so that the check stays within a compiler's constant-evaluation budget as
// the table grows.
constexpr bool NoNameTwice() {
  std::array<std::string_view, kCount> names{};
  for (size_t i = 0; i < kCount; ++i) names[i] = kTable[i].name;
  std::sort(names.begin(), names.end());
  return std::adjacent_find(names.begin(), names.end()) == names.end();
}
static_assert(NoNameTwice(), "a platform call is listed twice");

}  // namespace calls

// A call's row in the table, found when the call site compiles: an unknown name does
// not compile.
class Call {
 public:
  consteval Call(const char* name) : index_(Checked(calls::IndexOf(name))) {}
  const CallInfo& Info() const { return calls::kTable[index_]; }
  size_t Index() const { return index_; }

 private:
  static consteval size_t Checked(size_t index) {
    if (index == calls::kCount) throw "not a platform call: add it to board/calls.h";
    return index;
  }
  size_t index_;
};

// The check at the top of every platform call: runs the board's due events, then counts
// the call against the faults. True when a fault makes this call fail; *code is then the
// fault's code, or the call's own default.
bool Enter(Call call, uint32_t* code = nullptr);
// The same for a call that traces itself on entry: after the due events and before the
// fault, "name(args)" on `channel`.
bool Enter(Call call, uint32_t* code, const char* channel, const std::string& args);

// The row of a name known only when the program runs (a fault line), or null.
const CallInfo* FindCall(std::string_view name);

// The names a fault can fail, one a line with how each reports failure (BOARD_FAULTS=help).
std::string FaultableCalls();

}  // namespace board
