#include "doorfile/read_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace doorfile {

std::optional<FileError> openForReading(const std::string& path, int& fd) {
  fd = -1;
  int opened;
  do {
    // O_NONBLOCK: opening a FIFO for reading returns at once instead of waiting for a writer.
    opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) return FileError::fromErrno(errno, FileOp::kOpen, path);
  struct stat info {};
  if (::fstat(opened, &info) != 0) {
    const int err = errno;
    ::close(opened);
    return FileError::fromErrno(err, FileOp::kOpen, path);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(opened);
    // DOS refused a directory or a device as a file: access denied.
    return FileError::fromErrno(S_ISDIR(info.st_mode) ? EISDIR : EACCES, FileOp::kOpen, path);
  }
  fd = opened;
  return std::nullopt;
}

}  // namespace doorfile
