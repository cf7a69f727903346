// The files a fresh device has (the system sounds), and the safe replacement of a file
// the board keeps for itself.
#include "kernel/system_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "board/host_files.h"
#include "board/session.h"
#include "kernel/entry.h"

namespace kernel {
namespace {

// The system sounds of a fresh device: 0.1 s of a tone, 22050 Hz mono 16-bit PCM.
std::vector<uint8_t> ToneWave(double hz) {
  // This gives 2205 samples (0.1 s), each 2 bytes, so 4410 data bytes.
  const uint32_t rate = 22050, samples = rate / 10, dataBytes = samples * 2;
  std::vector<uint8_t> w;
  w.reserve(44 + dataBytes);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { w.push_back(static_cast<uint8_t>(v)), w.push_back(static_cast<uint8_t>(v >> 8)); };
  auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
  // The RIFF size is the file size minus its first 8 bytes, that is 36 header bytes plus the data.
  tag("RIFF"), u32(36 + dataBytes), tag("WAVE");
  // The fmt chunk holds 16 bytes: format 1 (PCM), 1 channel, the rate, the byte rate 44100, block
  // align 2, and 16 bits per sample.
  tag("fmt "), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
  tag("data"), u32(dataBytes);
  const uint32_t fade = rate / 200;  // 5 ms in and out, so it does not click
  for (uint32_t i = 0; i < samples; ++i) {
    // With fade 110, the envelope rises from 0 to 1 over the first 110 samples and falls back to 0
    // at the last sample. For example, i = 55 gives 0.5.
    double envelope = std::min({1.0, static_cast<double>(i) / fade, static_cast<double>(samples - 1 - i) / fade});
    double v = 0.3 * 32767.0 * envelope * std::sin(2.0 * M_PI * hz * i / rate);
    // The value goes through int16_t so that negative samples are stored as two's complement.
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v))));
  }
  return w;
}

// Continues after partial writes and retries on EINTR. A zero-byte write or any other error
// returns false and leaves errno set for the caller.
bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Writes to a new temporary file in dirFd and then renames it over name, so name holds either its
// old content or the complete new bytes. On success, *kept receives a second descriptor of the new
// file.
bool ReplaceFileAt(int dirFd, const std::string& name, const std::vector<uint8_t>& bytes, std::string* why,
                   int* kept) {
  // The pid and counter make each name unique. On EEXIST, O_EXCL makes the loop try again, up to
  // 100 times; any other error stops it.
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = name + "." + std::to_string(::getpid()) + "." + std::to_string(++counter) + ".new";
    fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *why = "cannot create " + temp + ": " + std::strerror(errno);
    return false;
  }
  bool written = WriteAll(fd, bytes);
  // errno is saved here before the close calls below can change it.
  int e = errno;
  // The duplicate is taken before close, so on success it refers to the file that the rename puts
  // in place.
  int keep = written && kept ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  // A failed close counts as a failed write.
  if (::close(fd) != 0 && written) written = false, e = errno;
  if (written && kept && keep < 0) written = false, e = errno;
  if (!written) {
    if (keep >= 0) ::close(keep);
    ::unlinkat(dirFd, temp.c_str(), 0);
    *why = "cannot write " + temp + ": " + std::strerror(e);
    return false;
  }
  // If the rename fails, the temporary file is removed and any existing name is left unchanged.
  if (::renameat(dirFd, temp.c_str(), dirFd, name.c_str()) != 0) {
    e = errno;
    if (keep >= 0) ::close(keep);
    ::unlinkat(dirFd, temp.c_str(), 0);
    *why = "cannot replace " + name + ": " + std::strerror(e);
    return false;
  }
  // On failure, *kept is never written.
  if (kept) *kept = keep;
  return true;
}

// Accepts a folder that already exists. Because of O_NOFOLLOW, a symlink in its place makes this
// return -1.
int OpenFolderAt(int dirFd, const char* name) {
  if (::mkdirat(dirFd, name, 0755) != 0 && errno != EEXIST) return -1;
  return ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void PrepareFileSystem() {
  auto complain = [](const std::string& what) { std::fprintf(stderr, "board: %s\n", what.c_str()); };
  int board = ::open(board::BoardDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (board < 0) return complain("cannot open the board's folder " + board::BoardDir().string());
  // What a program killed mid-write left of the board's own files.
  board::RemoveDeadTemporaries(board, {"registry.txt"});
  int peers = ::openat(board, "peers", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (peers >= 0) board::RemoveDeadTemporaries(peers, {"windows"}), ::close(peers);
  int root = OpenFolderAt(board, "fs");
  int windows = root < 0 ? -1 : OpenFolderAt(root, "Windows");
  // windows is -1 if either fs or fs/Windows could not be opened.
  if (windows < 0) {
    complain("fs/Windows is not a folder of the board (a link?): the system sounds are not made");
  } else {
    struct Sound {
      const char* name;
      double hz;
    };
    board::RemoveDeadTemporaries(windows, {"infbeg.wav", "infend.wav"});
    for (const Sound& s : {Sound{"infbeg.wav", 880.0}, Sound{"infend.wav", 440.0}}) {
      struct stat st;
      // Any existing entry, even a symlink, is left as it is. Only missing sounds are created.
      if (::fstatat(windows, s.name, &st, AT_SYMLINK_NOFOLLOW) == 0) continue;  // a device keeps what it has
      std::string why;
      if (!ReplaceFileAt(windows, s.name, ToneWave(s.hz), &why)) complain("fs/Windows: " + why);
    }
    ::close(windows);
  }
  // root can be open even when Windows failed to open, so it is closed separately.
  if (root >= 0) ::close(root);
  ::close(board);
}

}  // namespace kernel
