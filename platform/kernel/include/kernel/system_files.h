// Files the board writes for itself inside BOARD_DIR: the registry and the files a
// fresh device has. They never follow a link: a planted link at any of their names
// cannot send the board's writes outside its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kernel {

// Replaces `name` in the folder open as `dirFd` with `bytes`: writes a new file that is
// created exclusively (O_EXCL|O_NOFOLLOW, under a name no one else uses), then renames
// it over `name`. A link at `name` is replaced, never followed. False with *why set
// when the file could not be written; the old file is then left as it was. With
// `kept`, the new file stays open as *kept (close-on-exec), for the caller to tell it
// from any file that replaces it later.
bool ReplaceFileAt(int dirFd, const std::string& name, const std::vector<uint8_t>& bytes, std::string* why,
                   int* kept = nullptr);

// Opens the folder `name` inside `dirFd` without following a link, creating it when
// it is missing. -1 when it cannot (a link or a file is in the way).
int OpenFolderAt(int dirFd, const char* name);

// Opens a file of the device's file system for the board's own reading (the system
// sounds), resolved as CreateFileW resolves it. -1 with *error set when it cannot.
int OpenBoardFileForReading(const char16_t* name, uint32_t* error);

}  // namespace kernel
