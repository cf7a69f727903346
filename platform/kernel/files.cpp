// Files inside the board's folder: BOARD_DIR/fs is the device's root folder "\".
//
// Names take '\' or '/' between parts; a name without a leading separator is taken from
// the root too (CE has no current folder). Parts are matched without regard to case, as
// the device's file system does. A name can never reach outside fs/: a ".." part, a
// drive ("C:\...") and a path whose real location (after symbolic links) is outside are
// refused with ERROR_ACCESS_DENIED, and so is a host file that is not a plain file (a
// FIFO, a device, a socket), which is never opened; characters no name may hold give
// ERROR_INVALID_NAME.
// Device names ("TVD0:") go to the device manager. Trace "file".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>

#include <windows.h>

#include "board/host_files.h"
#include "board/session.h"
#include "board/trace.h"
#include "calls.h"
#include "devices.h"
#include "kernel/entry.h"
#include "kernel/errors.h"
#include "kernel/handles.h"
#include "kernel/strings.h"

namespace fs = std::filesystem;

namespace kernel {
namespace {

// Every open file, so that a new open can be checked against the share modes of the
// opens before it.
std::vector<const class File*>& OpenFiles() {
  static std::vector<const File*>& files = *new std::vector<const File*>;
  return files;
}

class File : public KernelObject {
 public:
  File(int f, DWORD a, DWORD s, std::string n) : fd(f), access(a), share(s), name(std::move(n)) {
    struct stat st;
    if (::fstat(fd, &st) == 0) device = st.st_dev, inode = st.st_ino;
    OpenFiles().push_back(this);
  }
  ~File() override {
    std::erase(OpenFiles(), this);
    ::close(fd);
  }
  const char* Kind() const override { return "file"; }
  int fd;
  DWORD access;
  DWORD share;
  std::string name;  // the device's name for it, for traces
  dev_t device = 0;
  ino_t inode = 0;
};

// The standard sharing rule: a new open fails when what it wants to do is not shared
// by an open before it, or what that open does is not shared by the new one. An open
// without read or write access takes part in neither.
bool SharingConflict(const struct stat& st, DWORD access, DWORD share) {
  auto uses = [](DWORD a) {
    return (a & GENERIC_READ ? FILE_SHARE_READ : 0u) | (a & GENERIC_WRITE ? FILE_SHARE_WRITE : 0u);
  };
  DWORD wants = uses(access);
  if (!wants) return false;
  for (const File* f : OpenFiles()) {
    if (f->device != st.st_dev || f->inode != st.st_ino) continue;
    DWORD does = uses(f->access);
    if (does && ((wants & ~f->share) || (does & ~share))) return true;
  }
  return false;
}

class Search : public KernelObject {
 public:
  const char* Kind() const override { return "search"; }
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
};

std::string Narrow(LPCWSTR text) { return Utf16ToUtf8(Wide(text)); }

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool BadNameChar(char16_t c, bool wildcards) {
  if (c < 0x20) return true;
  switch (c) {
    case u'<': case u'>': case u':': case u'"': case u'|': return true;
    case u'*': case u'?': return !wildcards;
    default: return false;
  }
}

DWORD ErrorFromErrno(int e) {
  switch (e) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EACCES: case EPERM: case EISDIR: case ELOOP: case EROFS: return ERROR_ACCESS_DENIED;
    case ENXIO: return ERROR_ACCESS_DENIED;  // a FIFO, a device or a socket: no file of the device's
    case ENOSPC: case EDQUOT: return ERROR_DISK_FULL;
    case EMFILE: case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_GEN_FAILURE;
  }
}

fs::path CanonicalRoot() {
  std::error_code ec;
  fs::path root = fs::canonical(board::FileSystemRoot(), ec);
  return ec ? board::FileSystemRoot() : root;
}

bool Inside(const fs::path& path, const fs::path& root) {
  auto r = root.begin(), p = path.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == path.end() || *p != *r) return false;
  return true;
}

// The entry of `dir` named `part` without regard to case: the exact name when it
// exists, else the first entry that matches, else the name as given.
fs::path Child(const fs::path& dir, const std::u16string& part) {
  fs::path exact = dir / Utf16ToUtf8(part);
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualsNoCase(Utf8ToUtf16(it->path().filename().string()), part)) return it->path();
  }
  return exact;
}

constexpr size_t kMaxNameLength = 255;  // one part of a name

struct Resolved {
  fs::path host;           // the real location, inside fs/
  std::u16string last;     // the last part as given (a pattern for FindFirstFileW)
};

// Turns a device name into its place inside fs/. With `pattern`, the last part may hold
// wildcards and is not resolved: host is then its folder.
bool Resolve(LPCWSTR name, bool pattern, Resolved* out, DWORD* error) {
  std::u16string_view text = Wide(name);
  if (text.empty()) {
    *error = ERROR_PATH_NOT_FOUND;
    return false;
  }
  if (text.size() >= MAX_PATH) {  // the terminator must fit in MAX_PATH too
    *error = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  if (text.size() >= 2 && text[1] == u':') {  // a drive
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  std::vector<std::u16string> parts;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = pos;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::u16string part(text.substr(pos, end - pos));
    pos = end + 1;
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      *error = ERROR_ACCESS_DENIED;
      return false;
    }
    if (part.size() > kMaxNameLength) {
      *error = ERROR_FILENAME_EXCED_RANGE;
      return false;
    }
    // A lone surrogate has no host spelling of its own: it would alias another name.
    for (size_t at = 0; at < part.size();) {
      bool bad = false;
      NextUtf16(part, &at, &bad);
      if (bad) {
        *error = ERROR_INVALID_NAME;
        return false;
      }
    }
    parts.push_back(part);
  }
  bool endsWithSeparator = IsSeparator(text.back());
  if (pattern) {
    if (parts.empty() || endsWithSeparator) {
      *error = endsWithSeparator ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;  // "\Media\" names no file
      return false;
    }
    out->last = parts.back();
    parts.pop_back();
  }
  for (size_t i = 0; i < parts.size(); ++i)
    for (char16_t c : parts[i])
      if (BadNameChar(c, false)) {
        *error = ERROR_INVALID_NAME;
        return false;
      }
  for (char16_t c : out->last)
    if (BadNameChar(c, true)) {
      *error = ERROR_INVALID_NAME;
      return false;
    }
  fs::path root = CanonicalRoot();
  fs::path host = root;
  for (const auto& part : parts) host = Child(host, part);
  std::error_code ec;
  fs::path real = fs::weakly_canonical(host, ec);
  if (ec || !Inside(real, root)) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  // A link left unresolved points at nothing: where it would lead cannot be checked.
  struct stat st;
  if (::lstat(real.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    *error = ERROR_ACCESS_DENIED;
    return false;
  }
  out->host = real;
  return true;
}

bool IsDirectory(const fs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const fs::path& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Where a missing file is reported: its folder missing is ERROR_PATH_NOT_FOUND.
DWORD MissingError(const fs::path& p) {
  return IsDirectory(p.parent_path()) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

std::string AccessText(DWORD access) {
  std::string s;
  if (access & GENERIC_READ) s += "GENERIC_READ";
  if (access & GENERIC_WRITE) s += s.empty() ? "GENERIC_WRITE" : "|GENERIC_WRITE";
  if (DWORD rest = access & ~(GENERIC_READ | GENERIC_WRITE)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", rest);
    s += s.empty() ? buf : std::string("|") + buf;
  }
  return s.empty() ? "0" : s;
}

const char* DispositionText(DWORD d) {
  switch (d) {
    case CREATE_NEW: return "CREATE_NEW";
    case CREATE_ALWAYS: return "CREATE_ALWAYS";
    case OPEN_EXISTING: return "OPEN_EXISTING";
    case OPEN_ALWAYS: return "OPEN_ALWAYS";
    case TRUNCATE_EXISTING: return "TRUNCATE_EXISTING";
    default: return "?";
  }
}

FILETIME FileTime(const struct timespec& t) {
  // 100 ns units since 1601.
  uint64_t v = (static_cast<uint64_t>(t.tv_sec) + 11644473600ull) * 10000000ull + t.tv_nsec / 100;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

DWORD Attributes(const struct stat& st) {
  DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
  if (!(st.st_mode & S_IWUSR)) a |= FILE_ATTRIBUTE_READONLY;
  return a;
}

// Wildcards as the device matches them: '*' any run, '?' one character, without regard
// to case; "*.*" also takes names without a dot.
bool Match(std::u16string_view pattern, std::u16string_view name) {
  size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
  auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == u'?' || fold(pattern[p]) == fold(name[n]))) {
      ++p, ++n;
    } else if (p < pattern.size() && pattern[p] == u'*') {
      starP = p++;
      starN = n;
    } else if (starP != std::u16string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  if (p == pattern.size()) return true;
  return pattern.substr(p) == u".*" || pattern.substr(p) == u".";
}

// Fails a call on a handle that is not an open file: a device cannot do it, anything
// else is not a valid handle.
void BadFileHandle(HANDLE h, const char* call) {
  DWORD error = device_manager::IsDeviceHandle(h) ? ERROR_INVALID_FUNCTION : ERROR_INVALID_HANDLE;
  board::trace::Log("file", "%s %p -> %s", call, h, ErrorName(error));
  SetLastError(error);
}

}  // namespace

int OpenBoardFileForReading(LPCWSTR name, DWORD* error) {
  Resolved r;
  if (!name) {
    *error = ERROR_INVALID_PARAMETER;
    return -1;
  }
  if (!Resolve(name, false, &r, error)) return -1;
  if (IsDirectory(r.host)) {
    *error = ERROR_ACCESS_DENIED;
    return -1;
  }
  int fd = board::OpenPlainFileAt(AT_FDCWD, r.host.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) *error = ErrorFromErrno(errno);
  return fd;
}

}  // namespace kernel

using namespace kernel;

HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  (void)lpSecurityAttributes, (void)hTemplateFile;
  std::string name8 = Narrow(lpFileName);
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "CreateFileW \"%s\" %s %s -> INVALID_HANDLE_VALUE (%s)", name8.c_str(),
                      AccessText(dwDesiredAccess).c_str(), DispositionText(dwCreationDisposition), ErrorName(error));
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  DWORD code;
  if (Enter("CreateFileW", &code)) return fail(code);
  if (!lpFileName) return fail(ERROR_INVALID_PARAMETER);
  std::u16string device;
  if (device_manager::IsDeviceName(Wide(lpFileName), &device)) {
    board::trace::Log("file", "CreateFileW \"%s\" %s -> device", name8.c_str(), AccessText(dwDesiredAccess).c_str());
    return device_manager::Open(device, dwDesiredAccess, dwShareMode);
  }
  if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING ||
      (dwCreationDisposition == TRUNCATE_EXISTING && !(dwDesiredAccess & GENERIC_WRITE)))
    return fail(ERROR_INVALID_PARAMETER);
  Resolved r;
  DWORD error;
  if (!Resolve(lpFileName, false, &r, &error)) return fail(error);
  if (IsSeparator(Wide(lpFileName).back())) return fail(ERROR_PATH_NOT_FOUND);  // a folder's name, no file's
  if (IsDirectory(r.host)) return fail(ERROR_ACCESS_DENIED);
  bool existed = Exists(r.host);
  if (!existed && !IsDirectory(r.host.parent_path())) return fail(ERROR_PATH_NOT_FOUND);
  int flags = O_NOFOLLOW;
  bool read = dwDesiredAccess & GENERIC_READ, write = dwDesiredAccess & GENERIC_WRITE;
  flags |= write ? (read ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (dwCreationDisposition) {
    case CREATE_NEW:
      if (existed) return fail(ERROR_FILE_EXISTS);
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING:
      if (!existed) return fail(ERROR_FILE_NOT_FOUND);
      break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
      if (!existed) return fail(ERROR_FILE_NOT_FOUND);
      flags |= O_TRUNC;
      break;
  }
  if ((flags & O_TRUNC) && !write) flags = (flags & ~O_ACCMODE) | O_RDWR;  // truncating needs write access
  if (existed) {
    struct stat st;
    if (::stat(r.host.c_str(), &st) != 0) return fail(ErrorFromErrno(errno));
    // A read-only file is neither written nor emptied (the host may let the board's
    // user do either, so the attribute is checked here).
    if (!(st.st_mode & S_IWUSR) && (write || (flags & O_TRUNC))) return fail(ERROR_ACCESS_DENIED);
    if (SharingConflict(st, dwDesiredAccess, dwShareMode)) return fail(ERROR_SHARING_VIOLATION);
  }
  // The read-only attribute lives in the host file's write permission, so it stays
  // with the file in the board's folder.
  bool readOnly = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0;
  int fd = board::OpenPlainFileAt(AT_FDCWD, r.host.c_str(), flags, readOnly ? 0444 : 0644);
  if (fd < 0) return fail(ErrorFromErrno(errno));
  if (readOnly && existed && (flags & O_TRUNC)) ::fchmod(fd, 0444);  // an overwritten file takes the new attribute
  HANDLE h = AddHandle(std::make_shared<File>(fd, dwDesiredAccess, dwShareMode, name8));
  bool over = existed && (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS);
  board::trace::Log("file", "CreateFileW \"%s\" %s %s -> %p%s", name8.c_str(), AccessText(dwDesiredAccess).c_str(),
                    DispositionText(dwCreationDisposition), h, over ? " (ERROR_ALREADY_EXISTS)" : "");
  SetLastError(over ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (Enter("ReadFile")) return FALSE;
  auto file = FindHandle<File>(hFile);
  if (!file) return BadFileHandle(hFile, "ReadFile"), FALSE;
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "ReadFile \"%s\" %u -> FALSE (%s)", file->name.c_str(), nNumberOfBytesToRead,
                      ErrorName(error));
    SetLastError(error);
    return FALSE;
  };
  if (!(file->access & GENERIC_READ)) return fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToRead) return fail(ERROR_INVALID_PARAMETER);
  size_t done = 0;
  while (done < nNumberOfBytesToRead) {
    ssize_t n = ::read(file->fd, static_cast<char*>(lpBuffer) + done, nNumberOfBytesToRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(ErrorFromErrno(errno) == ERROR_GEN_FAILURE ? ERROR_READ_FAULT : ErrorFromErrno(errno));
    if (n == 0) break;  // the end of the file: success with fewer bytes
    done += static_cast<size_t>(n);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
  board::trace::Log("file", "ReadFile \"%s\" %u -> %zu", file->name.c_str(), nNumberOfBytesToRead, done);
  return TRUE;  // success leaves the last error as it was
}

BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped) {
  (void)lpOverlapped;
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (Enter("WriteFile")) return FALSE;
  auto file = FindHandle<File>(hFile);
  if (!file) return BadFileHandle(hFile, "WriteFile"), FALSE;
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "WriteFile \"%s\" %u -> FALSE (%s)", file->name.c_str(), nNumberOfBytesToWrite,
                      ErrorName(error));
    SetLastError(error);
    return FALSE;
  };
  if (!(file->access & GENERIC_WRITE)) return fail(ERROR_ACCESS_DENIED);
  if (!lpBuffer && nNumberOfBytesToWrite) return fail(ERROR_INVALID_PARAMETER);
  size_t done = 0;
  while (done < nNumberOfBytesToWrite) {
    ssize_t n = ::write(file->fd, static_cast<const char*>(lpBuffer) + done, nNumberOfBytesToWrite - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
      return fail(ErrorFromErrno(errno) == ERROR_GEN_FAILURE ? ERROR_WRITE_FAULT : ErrorFromErrno(errno));
    }
    done += static_cast<size_t>(n);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
  board::trace::Log("file", "WriteFile \"%s\" %u -> %zu", file->name.c_str(), nNumberOfBytesToWrite, done);
  return TRUE;  // success leaves the last error as it was
}

DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  if (Enter("SetFilePointer")) return INVALID_SET_FILE_POINTER;
  auto file = FindHandle<File>(hFile);
  if (!file) return BadFileHandle(hFile, "SetFilePointer"), INVALID_SET_FILE_POINTER;
  int64_t distance = lpDistanceToMoveHigh
                         ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh))
                                                 << 32) |
                                                static_cast<uint32_t>(lDistanceToMove))
                         : static_cast<int64_t>(lDistanceToMove);
  int64_t base;
  struct stat st;
  switch (dwMoveMethod) {
    case FILE_BEGIN: base = 0; break;
    case FILE_CURRENT: base = ::lseek(file->fd, 0, SEEK_CUR); break;
    case FILE_END: base = ::fstat(file->fd, &st) == 0 ? st.st_size : -1; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
  }
  if (base < 0) {
    SetLastError(ERROR_GEN_FAILURE);
    return INVALID_SET_FILE_POINTER;
  }
  int64_t position = base + distance;
  if (position < 0) {
    board::trace::Log("file", "SetFilePointer \"%s\" %lld -> ERROR_NEGATIVE_SEEK", file->name.c_str(),
                      static_cast<long long>(distance));
    SetLastError(ERROR_NEGATIVE_SEEK);
    return INVALID_SET_FILE_POINTER;
  }
  if (::lseek(file->fd, position, SEEK_SET) < 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(position >> 32);
  board::trace::Log("file", "SetFilePointer \"%s\" %lld %u -> %lld", file->name.c_str(),
                    static_cast<long long>(distance), dwMoveMethod, static_cast<long long>(position));
  SetLastError(ERROR_SUCCESS);  // INVALID_SET_FILE_POINTER can be a position too
  return static_cast<DWORD>(position);
}

DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  if (Enter("GetFileSize")) return INVALID_FILE_SIZE;
  auto file = FindHandle<File>(hFile);
  if (!file) return BadFileHandle(hFile, "GetFileSize"), INVALID_FILE_SIZE;
  struct stat st;
  if (::fstat(file->fd, &st) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return INVALID_FILE_SIZE;
  }
  uint64_t size = static_cast<uint64_t>(st.st_size);
  if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(size >> 32);
  board::trace::Log("file", "GetFileSize \"%s\" -> %llu", file->name.c_str(), static_cast<unsigned long long>(size));
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(size);
}

BOOL WINAPI FlushFileBuffers(HANDLE hFile) {
  if (Enter("FlushFileBuffers")) return FALSE;
  auto file = FindHandle<File>(hFile);
  if (!file) return BadFileHandle(hFile, "FlushFileBuffers"), FALSE;
  if (!(file->access & GENERIC_WRITE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Written data is already with the host; nothing is buffered here.
  board::trace::Log("file", "FlushFileBuffers \"%s\"", file->name.c_str());
  return TRUE;
}

BOOL WINAPI DeleteFileW(LPCWSTR lpFileName) {
  std::string name8 = Narrow(lpFileName);
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "DeleteFileW \"%s\" -> FALSE (%s)", name8.c_str(), ErrorName(error));
    SetLastError(error);
    return FALSE;
  };
  DWORD code;
  if (Enter("DeleteFileW", &code)) return fail(code);
  Resolved r;
  DWORD error;
  if (!lpFileName) return fail(ERROR_PATH_NOT_FOUND);
  if (!Resolve(lpFileName, false, &r, &error)) return fail(error);
  struct stat st;
  if (::lstat(r.host.c_str(), &st) != 0) return fail(MissingError(r.host));
  if (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)) return fail(ERROR_ACCESS_DENIED);  // read-only stays
  if (::unlink(r.host.c_str()) != 0) return fail(ErrorFromErrno(errno));
  board::trace::Log("file", "DeleteFileW \"%s\" -> TRUE", name8.c_str());
  return TRUE;
}

DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName) {
  std::string name8 = Narrow(lpFileName);
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "GetFileAttributesW \"%s\" -> INVALID_FILE_ATTRIBUTES (%s)", name8.c_str(),
                      ErrorName(error));
    SetLastError(error);
    return INVALID_FILE_ATTRIBUTES;
  };
  DWORD code;
  if (Enter("GetFileAttributesW", &code)) return fail(code);
  if (!lpFileName) return fail(ERROR_INVALID_PARAMETER);
  Resolved r;
  DWORD error;
  if (!Resolve(lpFileName, false, &r, &error)) return fail(error);
  struct stat st;
  if (::stat(r.host.c_str(), &st) != 0) return fail(MissingError(r.host));
  DWORD a = Attributes(st);
  board::trace::Log("file", "GetFileAttributesW \"%s\" -> 0x%X", name8.c_str(), a);
  return a;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes) {
  (void)lpSecurityAttributes;
  std::string name8 = Narrow(lpPathName);
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "CreateDirectoryW \"%s\" -> FALSE (%s)", name8.c_str(), ErrorName(error));
    SetLastError(error);
    return FALSE;
  };
  DWORD code;
  if (Enter("CreateDirectoryW", &code)) return fail(code);
  if (!lpPathName) return fail(ERROR_INVALID_PARAMETER);
  Resolved r;
  DWORD error;
  if (!Resolve(lpPathName, false, &r, &error)) return fail(error);
  if (Exists(r.host)) return fail(ERROR_ALREADY_EXISTS);
  if (!IsDirectory(r.host.parent_path())) return fail(ERROR_PATH_NOT_FOUND);
  if (::mkdir(r.host.c_str(), 0755) != 0) return fail(ErrorFromErrno(errno));
  board::trace::Log("file", "CreateDirectoryW \"%s\" -> TRUE", name8.c_str());
  return TRUE;
}

HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  std::string name8 = Narrow(lpFileName);
  auto fail = [&](DWORD error) {
    board::trace::Log("file", "FindFirstFileW \"%s\" -> INVALID_HANDLE_VALUE (%s)", name8.c_str(), ErrorName(error));
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  };
  DWORD code;
  if (Enter("FindFirstFileW", &code)) return fail(code);
  if (!lpFileName || !lpFindFileData) return fail(ERROR_INVALID_PARAMETER);
  Resolved r;
  DWORD error;
  if (!Resolve(lpFileName, true, &r, &error)) return fail(error);
  if (!IsDirectory(r.host)) return fail(ERROR_PATH_NOT_FOUND);
  fs::path root = CanonicalRoot();
  auto search = std::make_shared<Search>();
  std::error_code ec;
  for (fs::directory_iterator it(r.host, ec), end; !ec && it != end; it.increment(ec)) {
    std::u16string name = Utf8ToUtf16(it->path().filename().string());
    if (name.size() >= MAX_PATH || !Match(r.last, name)) continue;
    // A link is listed only when it stays inside the device's folder.
    std::error_code ec2;
    fs::path real = fs::canonical(it->path(), ec2);
    struct stat st;
    if (ec2 || !Inside(real, root) || ::stat(real.c_str(), &st) != 0) continue;
    WIN32_FIND_DATAW d{};
    d.dwFileAttributes = Attributes(st);
    d.ftCreationTime = FileTime(st.st_ctim);
    d.ftLastAccessTime = FileTime(st.st_atim);
    d.ftLastWriteTime = FileTime(st.st_mtim);
    if (!S_ISDIR(st.st_mode)) {
      d.nFileSizeHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_size) >> 32);
      d.nFileSizeLow = static_cast<DWORD>(st.st_size);
    }
    std::copy(name.begin(), name.end(), d.cFileName);
    search->entries.push_back(d);
  }
  if (search->entries.empty()) return fail(ERROR_FILE_NOT_FOUND);
  // In name order without regard to case, so a listing is the same on every host.
  std::sort(search->entries.begin(), search->entries.end(), [](const auto& a, const auto& b) {
    return LowerAscii(Wide(a.cFileName)) < LowerAscii(Wide(b.cFileName));
  });
  *lpFindFileData = search->entries[0];
  search->next = 1;
  HANDLE h = AddHandle(search);
  board::trace::Log("file", "FindFirstFileW \"%s\" -> %p (%zu found)", name8.c_str(), h, search->entries.size());
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  if (Enter("FindNextFileW")) return FALSE;
  auto search = FindHandle<Search>(hFindFile);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (search->next >= search->entries.size()) {
    board::trace::Log("file", "FindNextFileW %p -> FALSE (ERROR_NO_MORE_FILES)", hFindFile);
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *lpFindFileData = search->entries[search->next++];
  board::trace::Log("file", "FindNextFileW %p -> \"%s\"", hFindFile, Narrow(lpFindFileData->cFileName).c_str());
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
  if (Enter("FindClose")) return FALSE;
  if (!FindHandle<Search>(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  RemoveHandle(hFindFile);
  board::trace::Log("file", "FindClose %p", hFindFile);
  return TRUE;
}
