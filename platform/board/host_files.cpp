#include "board/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace board {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "an unknown kind of file";
}

int Refuse(mode_t mode, std::string* why) {
  if (why) *why = std::string(KindOf(mode)) + ", not a plain file";
  errno = S_ISLNK(mode) ? ELOOP : S_ISDIR(mode) ? EISDIR : ENXIO;
  return -1;
}

// The PID in "PID.new" or "PID.N.new"; 0 when `rest` is neither.
pid_t TemporaryOwner(const std::string& rest) {
  const std::string suffix = ".new";
  if (rest.size() <= suffix.size() || rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) != 0) return 0;
  std::string middle = rest.substr(0, rest.size() - suffix.size());
  size_t dot = middle.find('.');
  std::string pid = middle.substr(0, dot);
  std::string counter = dot == std::string::npos ? "1" : middle.substr(dot + 1);
  auto digits = [](const std::string& s) {
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string::npos;
  };
  if (!digits(pid) || !digits(counter)) return 0;
  unsigned long n = std::stoul(pid);
  return n > 0 && n <= 0x7FFFFFFF ? static_cast<pid_t>(n) : 0;
}

bool Gone(pid_t pid) { return pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

int OpenPlainFileAt(int dirFd, const char* name, int flags, mode_t mode, std::string* why) {
  // What is there is looked at first, so a device or FIFO is never opened at all; the
  // open's own check below covers a file swapped in meanwhile.
  struct stat st;
  int at = (flags & O_NOFOLLOW) ? AT_SYMLINK_NOFOLLOW : 0;
  if (::fstatat(dirFd, name, &st, at) == 0 && !S_ISREG(st.st_mode)) return Refuse(st.st_mode, why);
  int fd = ::openat(dirFd, name, flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    int e = errno;
    if (e == ELOOP && (flags & O_NOFOLLOW)) return Refuse(S_IFLNK, why);
    if (why) *why = std::strerror(e);
    errno = e;
    return -1;
  }
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    if (why) *why = std::strerror(e);
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refuse(st.st_mode, why);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

void RemoveDeadTemporaries(int dirFd, std::initializer_list<const char*> names) {
  int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
  if (!dir) {
    if (listFd >= 0) ::close(listFd);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    std::string file = entry->d_name;
    for (const char* name : names) {
      size_t n = std::strlen(name);
      if (file.size() <= n + 1 || file.compare(0, n, name) != 0 || file[n] != '.') continue;
      pid_t owner = TemporaryOwner(file.substr(n + 1));
      struct stat st;
      if (owner && Gone(owner) && ::fstatat(dirFd, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(st.st_mode))
        ::unlinkat(dirFd, file.c_str(), 0);
      break;
    }
  }
  ::closedir(dir);
}

}  // namespace board
