#include "platform/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

std::optional<FileError> DirectoryLock::acquire(const std::string& directory) {
  release();
  // O_CLOEXEC: a program started later must not inherit and keep the lock.
  int fd;
  do {
    fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileError::fromErrno(errno, FileOp::kOpen, directory);
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    FileError error = FileError::fromErrno(errno, FileOp::kLock, directory);
    ::close(fd);
    return error;
  }
  fd_ = fd;
  return std::nullopt;
}

void DirectoryLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the last descriptor drops the flock
  fd_ = -1;
}

}  // namespace platform
