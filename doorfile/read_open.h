#pragma once
// Opening a file the door only reads. A FIFO or a device in a file's place must
// never hang the door, so the open does not wait, and only a regular file is taken.
#include <optional>
#include <string>

#include "doorfile/dos_error.h"

namespace doorfile {

// Opens `path` read-only with O_NONBLOCK and keeps it only when fstat shows a regular
// file: a directory, FIFO, socket or device is refused as DOS error 5 (access denied).
// On success `fd` is the open descriptor; on failure it is -1.
std::optional<FileError> openForReading(const std::string& path, int& fd);

}  // namespace doorfile
