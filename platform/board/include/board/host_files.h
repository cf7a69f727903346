// How the board opens the host files it keeps in BOARD_DIR (the registry, the device's
// files, the peers' list) and clears the temporary files a killed program left there.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <string>

namespace board {

// Opens `name` inside the folder `dirFd` (AT_FDCWD for a path) with open(2)'s `flags`,
// but only when it is a plain file: a FIFO, a device, a socket or a folder is refused
// before it can block the program or act, and the open itself never blocks. With
// O_NOFOLLOW in `flags` a link is refused too. The descriptor is close-on-exec and
// blocking as usual. -1 when it cannot, with errno set (ELOOP for a link, EISDIR for a
// folder, ENXIO for any other kind of file) and *why, when given, saying what failed.
int OpenPlainFileAt(int dirFd, const char* name, int flags, mode_t mode = 0, std::string* why = nullptr);

// Removes from the folder `dirFd` the temporary files the board writes beside each of
// `names` (NAME.PID.new and NAME.PID.N.new, plain files only) whose process has ended:
// a program killed mid-write leaves them. A user's file never matches those names.
void RemoveDeadTemporaries(int dirFd, std::initializer_list<const char*> names);

}  // namespace board
