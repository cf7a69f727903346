#include "board/peers.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board/host_files.h"
#include "board/session.h"
#include "board/trace.h"

namespace board::peers {
namespace {

constexpr const char* kFolder = "peers";
constexpr const char* kLockName = "lock";
constexpr const char* kListName = "windows";
constexpr size_t kMaxList = 1 << 20;      // a list longer than this is not ours
constexpr size_t kMaxText = 1024;         // class names and titles, escaped
constexpr int kAnswerMillis = 5000;       // how long a sender waits for the answer
constexpr int kReceiveMillis = 250;       // how long a receiver waits for a request's bytes
constexpr int kServedPerCall = 16;        // requests answered per Serve, so a flood cannot hold the program
constexpr int64_t kLookMillis = 10;       // a program that never sleeps on the socket looks at it this often

struct Wire {
  uint32_t magic;
  uint32_t size;
  uint32_t kind;
  uint32_t handle;
  uint32_t flags;
};
struct Answer {
  uint32_t magic;
  uint32_t status;
};
static_assert(sizeof(Wire) == 20 && sizeof(Answer) == 8);

struct PeersState {
  int dirFd = -1;      // BOARD_DIR/peers, opened without following a link
  int listenFd = -1;
  pid_t owner = 0;     // the process that opened them (a forked child leaves them alone)
  bool published = false;
  bool readable = false;  // the last look at the socket found a request waiting
  int64_t lookedAt = -kLookMillis;  // host milliseconds of that look
};

Receiver* g_receiver = nullptr;

// This process's id, asked once (and again in a forked child).
pid_t g_self = 0;
void ForgetSelf() { g_self = 0; }
pid_t Self() {
  if (g_self == 0) {
    static const bool once = [] { return pthread_atfork(nullptr, nullptr, ForgetSelf) == 0; }();
    (void)once;
    g_self = getpid();
  }
  return g_self;
}

int64_t HostMillis() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

PeersState& State() {
  static PeersState& s = *new PeersState;
  return s;
}

std::string SocketName(int pid) { return std::to_string(pid) + ".sock"; }

// A forked child starts afresh: the descriptors it inherited and the entries it finds
// are its parent's.
void Adopt() {
  auto& s = State();
  if (s.owner == 0 || s.owner == Self()) return;
  if (s.listenFd >= 0) close(s.listenFd);
  if (s.dirFd >= 0) close(s.dirFd);
  s = PeersState{};
}

bool OpenFolder() {
  Adopt();
  auto& s = State();
  if (s.dirFd >= 0) return true;
  int board = open(BoardDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (board < 0) return false;
  if (mkdirat(board, kFolder, 0700) != 0 && errno != EEXIST) {
    close(board);
    return false;
  }
  int fd = openat(board, kFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  close(board);
  struct stat st{};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    if (fd >= 0) close(fd);
    trace::Log("win", "peers: %s is no folder of this user; the board's window list is not used", kFolder);
    return false;
  }
  s.dirFd = fd;
  s.owner = Self();
  return true;
}

// Holds the list's lock for its lifetime.
class ListLock {
 public:
  ListLock() {
    fd_ = openat(State().dirFd, kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat st{};
    if (fd_ >= 0 && (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || flock(fd_, LOCK_EX) != 0)) {
      close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) trace::Log("win", "peers: cannot take the list's lock");
  }
  ~ListLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  ListLock(const ListLock&) = delete;
  ListLock& operator=(const ListLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Texts go into the list escaped, so that a field never holds a blank or a line break;
// "=" leads every text so that an empty one is still a field.
std::string Escape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out = "=";
  for (unsigned char c : text) {
    if (c <= 0x20 || c == '%' || c == 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(const std::string& field, std::string* out) {
  if (field.empty() || field[0] != '=' || field.size() > kMaxText) return false;
  out->clear();
  for (size_t i = 1; i < field.size(); ++i) {
    if (field[i] != '%') {
      *out += field[i];
      continue;
    }
    if (i + 2 >= field.size()) return false;
    int hi = HexDigit(field[i + 1]), lo = HexDigit(field[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool ParseNumber(const std::string& text, int base, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    int d = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  if (v == 0 || v > max) return false;
  *out = v;
  return true;
}

// One line: "PID HANDLE =CLASS =TITLE". Anything else is skipped.
bool ParseLine(const std::string& line, WindowEntry* e) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t blank = line.find(' ', start);
    fields.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos || fields.size() > 4) break;
    start = blank + 1;
  }
  uint64_t pid = 0, handle = 0;
  if (fields.size() != 4 || !ParseNumber(fields[0], 10, INT32_MAX, &pid) ||
      !ParseNumber(fields[1], 16, UINT32_MAX, &handle) || !Unescape(fields[2], &e->className) ||
      !Unescape(fields[3], &e->title))
    return false;
  e->pid = static_cast<int>(pid);
  e->handle = static_cast<uint32_t>(handle);
  return true;
}

std::vector<WindowEntry> ReadList() {
  std::vector<WindowEntry> list;
  // Opened only when it is a plain file: a FIFO there would block the program for ever.
  int fd = OpenPlainFileAt(State().dirFd, kListName, O_RDONLY | O_NOFOLLOW);
  if (fd < 0) {
    if (errno != ENOENT) trace::Log("win", "peers: the window list is no list of ours; ignored");
    return list;
  }
  struct stat st{};
  if (fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) > kMaxList) {
    close(fd);
    trace::Log("win", "peers: the window list is no list of ours; ignored");
    return list;
  }
  std::string text(static_cast<size_t>(st.st_size), '\0');
  size_t have = 0;
  while (have < text.size()) {
    ssize_t got = read(fd, text.data() + have, text.size() - have);
    if (got <= 0) break;
    have += static_cast<size_t>(got);
  }
  close(fd);
  text.resize(have);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    start = nl == std::string::npos ? text.size() : nl + 1;
    WindowEntry e;
    if (ParseLine(line, &e)) list.push_back(std::move(e));
    else if (!line.empty()) trace::Log("win", "peers: a malformed line of the window list is dropped");
  }
  return list;
}

// Writes the list through a new file renamed into place; an empty list leaves no file.
bool WriteList(const std::vector<WindowEntry>& list) {
  int dir = State().dirFd;
  if (list.empty()) return unlinkat(dir, kListName, 0) == 0 || errno == ENOENT;
  std::string text;
  for (const auto& e : list) {
    char head[40];
    std::snprintf(head, sizeof head, "%d %08X ", e.pid, e.handle);
    text += head + Escape(e.className) + " " + Escape(e.title) + "\n";
  }
  std::string temp = std::string(kListName) + "." + std::to_string(Self()) + ".new";
  unlinkat(dir, temp.c_str(), 0);
  int fd = openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put <= 0) break;
    done += static_cast<size_t>(put);
  }
  close(fd);
  if (done != text.size() || renameat(dir, temp.c_str(), dir, kListName) != 0) {
    unlinkat(dir, temp.c_str(), 0);
    return false;
  }
  return true;
}

bool Alive(int pid) {
  if (pid == Self()) return true;
  if (kill(pid, 0) != 0 && errno == ESRCH) return false;
  struct stat st{};
  return fstatat(State().dirFd, SocketName(pid).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode);
}

// Drops the entries and the socket of programs that are gone. Under the lock.
void DropDead(std::vector<WindowEntry>* list, int known = 0) {
  std::vector<int> dead;
  for (const auto& e : *list)
    if ((e.pid == known || !Alive(e.pid)) && std::find(dead.begin(), dead.end(), e.pid) == dead.end())
      dead.push_back(e.pid);
  if (dead.empty()) return;
  for (int pid : dead) {
    trace::Log("win", "peers: process %d is gone; its windows are dropped", pid);
    unlinkat(State().dirFd, SocketName(pid).c_str(), 0);
    std::erase_if(*list, [pid](const WindowEntry& e) { return e.pid == pid; });
  }
  WriteList(*list);
}

void Forget(int pid) {
  ListLock lock;
  if (!lock.held()) return;
  auto list = ReadList();
  DropDead(&list, pid);
  unlinkat(State().dirFd, SocketName(pid).c_str(), 0);
}

// A socket's address inside the peers folder, reached through the folder's descriptor:
// the folder already opened is the one used, and a long BOARD_DIR still fits.
bool Address(int pid, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  int n = std::snprintf(addr->sun_path, sizeof addr->sun_path, "/proc/self/fd/%d/%s", State().dirFd,
                        SocketName(pid).c_str());
  return n > 0 && static_cast<size_t>(n) < sizeof addr->sun_path;
}

bool Listen() {
  auto& s = State();
  if (s.listenFd >= 0) return true;
  std::string name = SocketName(Self());
  unlinkat(s.dirFd, name.c_str(), 0);  // left by an earlier process that had this number
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un addr;
  if (fd < 0 || !Address(Self(), &addr) || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(fd, 16) != 0) {
    if (fd >= 0) close(fd);
    trace::Log("win", "peers: cannot open this program's socket (%s)", std::strerror(errno));
    return false;
  }
  s.listenFd = fd;
  return true;
}

void LeaveAtExit() { Leave(); }

bool ReadAll(int fd, void* data, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    ssize_t n = recv(fd, static_cast<char*>(data) + *got, size - *got, 0);
    if (n <= 0) return false;
    *got += static_cast<size_t>(n);
  }
  return true;
}

void Refuse(int fd, int from, const char* why) {
  trace::Log("win", "peers: a request from process %d refused: %s", from, why);
  Answer a{kMagic, static_cast<uint32_t>(Status::BadRequest)};
  send(fd, &a, sizeof a, MSG_NOSIGNAL);
}

// Reads one request from a connection, checks every field and answers it.
void ServeOne(int fd) {
  timeval tv{0, kReceiveMillis * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
    Refuse(fd, cred.pid, "another user");
    return;
  }
  Wire w{};
  size_t got = 0;
  if (!ReadAll(fd, &w, sizeof w, &got)) {
    if (got != 0) Refuse(fd, cred.pid, "short request");
    return;  // nothing sent: the sender went away
  }
  if (w.magic != kMagic || w.size != sizeof w) return Refuse(fd, cred.pid, "unknown form or size");
  if (w.kind != kActivate) return Refuse(fd, cred.pid, "unknown request");
  if (w.flags & ~kWithOwned) return Refuse(fd, cred.pid, "unknown flags");
  Request r{w.kind, w.handle, w.flags};
  Status status = g_receiver ? g_receiver->Receive(cred.pid, r) : Status::NoWindow;
  Answer a{kMagic, static_cast<uint32_t>(status)};
  send(fd, &a, sizeof a, MSG_NOSIGNAL);
}

}  // namespace

// A new session may be on another board: what this program published on the last one goes.
void StartSession() { Leave(); }

bool Publish(const std::vector<WindowEntry>& mine) {
  auto& s = State();
  if (mine.empty() && !s.published) return true;
  if (!OpenFolder() || !Listen()) return false;
  ListLock lock;
  if (!lock.held()) return false;
  auto list = ReadList();
  DropDead(&list);
  std::erase_if(list, [](const WindowEntry& e) { return e.pid == Self(); });
  for (auto e : mine) {
    e.pid = Self();
    list.push_back(std::move(e));
  }
  if (!WriteList(list)) {
    trace::Log("win", "peers: cannot write the window list");
    return false;
  }
  if (!s.published) std::atexit(LeaveAtExit);
  s.published = true;
  return true;
}

std::vector<WindowEntry> OtherWindows() {
  std::vector<WindowEntry> others;
  if (!OpenFolder()) return others;
  ListLock lock;
  if (!lock.held()) return others;
  auto list = ReadList();
  DropDead(&list);
  for (auto& e : list)
    if (e.pid != Self()) others.push_back(std::move(e));
  return others;
}

Status Send(int pid, const Request& request) {
  if (pid <= 0 || pid == Self() || !OpenFolder()) return Status::NoPeer;
  struct stat st{};
  sockaddr_un addr;
  if (fstatat(State().dirFd, SocketName(pid).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode) ||
      !Address(pid, &addr)) {
    Forget(pid);
    return Status::NoPeer;
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Status::NoAnswer;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    bool refused = errno == ECONNREFUSED;
    close(fd);
    if (refused) Forget(pid);  // the program died without cleaning up
    return Status::NoPeer;
  }
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.pid != pid || cred.uid != geteuid()) {
    close(fd);
    return Status::NoPeer;
  }
  timeval tv{0, kReceiveMillis * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  // The other program answers at its next input point. Meanwhile this one serves no
  // requests of its own: two programs asking each other at once both give up in time.
  Wire w{kMagic, sizeof(Wire), request.kind, request.handle, request.flags};
  Answer a{};
  size_t got = 0;
  pollfd p{fd, POLLIN, 0};
  bool answered = send(fd, &w, sizeof w, MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof w) &&
                  poll(&p, 1, kAnswerMillis) == 1 && ReadAll(fd, &a, sizeof a, &got);
  close(fd);
  if (!answered || a.magic != kMagic) return Status::NoAnswer;
  switch (static_cast<Status>(a.status)) {
    case Status::Done:
    case Status::BadRequest:
    case Status::NoWindow:
      return static_cast<Status>(a.status);
    default:
      return Status::NoAnswer;
  }
}

void SetReceiver(Receiver* receiver) { g_receiver = receiver; }

int Fd() {
  auto& s = State();
  return s.owner == Self() ? s.listenFd : -1;
}

void Polled(bool readable) {
  auto& s = State();
  s.lookedAt = HostMillis();
  s.readable = s.readable || readable;
}

void Serve() {
  auto& s = State();
  if (s.listenFd < 0 || s.owner != Self()) return;
  // Requests are taken only when the socket has one: the real clock's sleep watches it;
  // a program that does not sleep there has it looked at now and then.
  if (!s.readable) {
    int64_t now = HostMillis();
    if (now - s.lookedAt < kLookMillis) return;
    s.lookedAt = now;
    pollfd p{s.listenFd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return;
  }
  s.readable = false;
  for (int i = 0; i < kServedPerCall; ++i) {
    int fd = accept4(s.listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    ServeOne(fd);
    close(fd);
  }
}

void Leave() {
  Adopt();
  auto& s = State();
  if (s.published && s.dirFd >= 0) {
    ListLock lock;
    if (lock.held()) {
      auto list = ReadList();
      std::erase_if(list, [](const WindowEntry& e) { return e.pid == Self(); });
      WriteList(list);
    }
  }
  if (s.listenFd >= 0 && s.dirFd >= 0) unlinkat(s.dirFd, SocketName(Self()).c_str(), 0);
  if (s.listenFd >= 0) close(s.listenFd);
  if (s.dirFd >= 0) close(s.dirFd);
  s = PeersState{};
}

}  // namespace board::peers
