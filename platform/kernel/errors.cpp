// The last error, the system's message texts, and local memory.
#include <cstdlib>
#include <cstring>
#include <set>

#include <windows.h>

#include "kernel/entry.h"
#include "calls.h"
#include "kernel/errors.h"
#include "kernel/strings.h"

namespace kernel {
namespace {

DWORD& LastError() {
  static DWORD error = ERROR_SUCCESS;  // the board is single-threaded: one program thread
  return error;
}

struct ErrorInfo {
  DWORD code;
  const char* name;
  const WCHAR* text;  // the system's English text, as Windows gives it
};

// The codes of winerror.h, with their system texts.
const ErrorInfo kErrors[] = {
    {0, "ERROR_SUCCESS", u"The operation completed successfully.\r\n"},
    {1, "ERROR_INVALID_FUNCTION", u"Incorrect function.\r\n"},
    {2, "ERROR_FILE_NOT_FOUND", u"The system cannot find the file specified.\r\n"},
    {3, "ERROR_PATH_NOT_FOUND", u"The system cannot find the path specified.\r\n"},
    {4, "ERROR_TOO_MANY_OPEN_FILES", u"The system cannot open the file.\r\n"},
    {5, "ERROR_ACCESS_DENIED", u"Access is denied.\r\n"},
    {6, "ERROR_INVALID_HANDLE", u"The handle is invalid.\r\n"},
    {8, "ERROR_NOT_ENOUGH_MEMORY", u"Not enough memory resources are available to process this command.\r\n"},
    {14, "ERROR_OUTOFMEMORY", u"Not enough memory resources are available to complete this operation.\r\n"},
    {18, "ERROR_NO_MORE_FILES", u"There are no more files.\r\n"},
    {19, "ERROR_WRITE_PROTECT", u"The media is write protected.\r\n"},
    {21, "ERROR_NOT_READY", u"The device is not ready.\r\n"},
    {24, "ERROR_BAD_LENGTH", u"The program issued a command but the command length is incorrect.\r\n"},
    {29, "ERROR_WRITE_FAULT", u"The system cannot write to the specified device.\r\n"},
    {30, "ERROR_READ_FAULT", u"The system cannot read from the specified device.\r\n"},
    {31, "ERROR_GEN_FAILURE", u"A device attached to the system is not functioning.\r\n"},
    {32, "ERROR_SHARING_VIOLATION",
     u"The process cannot access the file because it is being used by another process.\r\n"},
    {38, "ERROR_HANDLE_EOF", u"Reached the end of the file.\r\n"},
    {39, "ERROR_HANDLE_DISK_FULL", u"The disk is full.\r\n"},
    {50, "ERROR_NOT_SUPPORTED", u"The request is not supported.\r\n"},
    {55, "ERROR_DEV_NOT_EXIST", u"The specified network resource or device is no longer available.\r\n"},
    {80, "ERROR_FILE_EXISTS", u"The file exists.\r\n"},
    {87, "ERROR_INVALID_PARAMETER", u"The parameter is incorrect.\r\n"},
    {109, "ERROR_BROKEN_PIPE", u"The pipe has been ended.\r\n"},
    {112, "ERROR_DISK_FULL", u"There is not enough space on the disk.\r\n"},
    {120, "ERROR_CALL_NOT_IMPLEMENTED", u"This function is not supported on this system.\r\n"},
    {122, "ERROR_INSUFFICIENT_BUFFER", u"The data area passed to a system call is too small.\r\n"},
    {123, "ERROR_INVALID_NAME", u"The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, "ERROR_MOD_NOT_FOUND", u"The specified module could not be found.\r\n"},
    {127, "ERROR_PROC_NOT_FOUND", u"The specified procedure could not be found.\r\n"},
    {131, "ERROR_NEGATIVE_SEEK",
     u"An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {145, "ERROR_DIR_NOT_EMPTY", u"The directory is not empty.\r\n"},
    {161, "ERROR_BAD_PATHNAME", u"The specified path is invalid.\r\n"},
    {170, "ERROR_BUSY", u"The requested resource is in use.\r\n"},
    {183, "ERROR_ALREADY_EXISTS", u"Cannot create a file when that file already exists.\r\n"},
    {203, "ERROR_ENVVAR_NOT_FOUND", u"The system could not find the environment option that was entered.\r\n"},
    {206, "ERROR_FILENAME_EXCED_RANGE", u"The filename or extension is too long.\r\n"},
    {234, "ERROR_MORE_DATA", u"More data is available.\r\n"},
    {259, "ERROR_NO_MORE_ITEMS", u"No more data is available.\r\n"},
    {317, "ERROR_MR_MID_NOT_FOUND", nullptr},  // its text has inserts the board does not fill
    {487, "ERROR_INVALID_ADDRESS", u"Attempt to access invalid address.\r\n"},
    {997, "ERROR_IO_PENDING", u"Overlapped I/O operation is in progress.\r\n"},
    {998, "ERROR_NOACCESS", u"Invalid access to memory location.\r\n"},
    {1010, "ERROR_BADKEY", u"The configuration registry key is invalid.\r\n"},
    {1011, "ERROR_CANTOPEN", u"The configuration registry key could not be opened.\r\n"},
    {1012, "ERROR_CANTREAD", u"The configuration registry key could not be read.\r\n"},
    {1013, "ERROR_CANTWRITE", u"The configuration registry key could not be written.\r\n"},
    {1018, "ERROR_KEY_DELETED", u"Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {1113, "ERROR_NO_UNICODE_TRANSLATION",
     u"No mapping for the Unicode character exists in the target multi-byte code page.\r\n"},
    {1167, "ERROR_DEVICE_NOT_CONNECTED", u"The device is not connected.\r\n"},
    {1168, "ERROR_NOT_FOUND", u"Element not found.\r\n"},
    {1400, "ERROR_INVALID_WINDOW_HANDLE", u"Invalid window handle.\r\n"},
    {1407, "ERROR_CANNOT_FIND_WND_CLASS", u"Cannot find window class.\r\n"},
    {1410, "ERROR_CLASS_ALREADY_EXISTS", u"Class already exists.\r\n"},
    {1411, "ERROR_CLASS_DOES_NOT_EXIST", u"Class does not exist.\r\n"},
    {1460, "ERROR_TIMEOUT", u"This operation returned because the timeout period expired.\r\n"},
    {2404, "ERROR_DEVICE_IN_USE", u"The device is in use by an active process and cannot be disconnected.\r\n"},
    {4319, "ERROR_DEVICE_NOT_AVAILABLE", u"The device is not ready for use.\r\n"},
};

const ErrorInfo* Info(DWORD code) {
  for (const auto& e : kErrors)
    if (e.code == code) return &e;
  return nullptr;
}

std::set<void*>& Blocks() {
  static std::set<void*>& blocks = *new std::set<void*>;
  return blocks;
}

}  // namespace

const char* ErrorName(DWORD code) {
  if (const ErrorInfo* e = Info(code)) return e->name;
  thread_local char buf[16];
  std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(code));
  return buf;
}

const WCHAR* SystemText(DWORD code) {
  const ErrorInfo* e = Info(code);
  return e ? e->text : nullptr;
}

void ResetErrors() { LastError() = ERROR_SUCCESS; }

}  // namespace kernel

DWORD WINAPI GetLastError(void) { return kernel::LastError(); }

void WINAPI SetLastError(DWORD dwErrCode) { kernel::LastError() = dwErrCode; }

DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId,
                            LPWSTR lpBuffer, DWORD nSize, va_list* Arguments) {
  (void)dwLanguageId, (void)Arguments;
  if (kernel::Enter("FormatMessageW")) return 0;
  if (!lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string text;
  if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
    if (!lpSource) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    text = kernel::Wide(static_cast<LPCWSTR>(lpSource));
  } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
    const WCHAR* system = kernel::SystemText(dwMessageId);
    if (!system) {
      SetLastError(ERROR_MR_MID_NOT_FOUND);
      return 0;
    }
    text = system;
  } else {
    // Message tables of modules are not on the board.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  // Inserts (%1 ...) are left as written: the board's system texts have none, and
  // FORMAT_MESSAGE_IGNORE_INSERTS asks for exactly that.
  if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK) {
    // No line breaks: the text's own ones become blanks, the last one goes.
    while (text.size() >= 2 && text.compare(text.size() - 2, 2, u"\r\n") == 0) text.resize(text.size() - 2);
    for (size_t i; (i = text.find(u"\r\n")) != std::u16string::npos;) text.replace(i, 2, u" ");
  }
  DWORD length = static_cast<DWORD>(text.size());
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // lpBuffer is really where the allocated text goes; nSize is the least to allocate.
    DWORD units = length + 1 > nSize ? length + 1 : nSize;
    auto* out = static_cast<LPWSTR>(LocalAlloc(LPTR, units * sizeof(WCHAR)));
    if (!out) return 0;
    std::memcpy(out, text.c_str(), (length + 1) * sizeof(WCHAR));
    *reinterpret_cast<LPWSTR*>(lpBuffer) = out;
  } else {
    if (nSize < length + 1) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return 0;
    }
    std::memcpy(lpBuffer, text.c_str(), (length + 1) * sizeof(WCHAR));
  }
  SetLastError(ERROR_SUCCESS);
  return length;
}

HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  if (kernel::Enter("LocalAlloc")) return nullptr;
  size_t n = uBytes ? uBytes : 1;
  void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, n) : std::malloc(n);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  kernel::Blocks().insert(p);
  return p;
}

// Null on success; the block itself when it is not one LocalAlloc gave out.
HLOCAL WINAPI LocalFree(HLOCAL hMem) {
  if (!hMem) return nullptr;
  if (kernel::Enter("LocalFree")) return hMem;
  auto& blocks = kernel::Blocks();
  auto it = blocks.find(hMem);
  if (it == blocks.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return hMem;
  }
  blocks.erase(it);
  std::free(hMem);
  return nullptr;
}
