#include "doorfile/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace doorfile {

namespace {
constexpr mode_t kOwnerOnly = 0600;
}

std::optional<FileError> NodeLock::openLockFile(const std::string& path) {
  // O_NOFOLLOW: a planted symlink must not make us lock (or create) a file elsewhere.
  // O_NONBLOCK: a FIFO or device planted under the name must not hang the open.
  // O_CLOEXEC: a program started later must not inherit and keep the lock.
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kOwnerOnly);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileError::fromErrno(errno == ELOOP ? EACCES : errno, FileOp::kOpen, path);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return FileError::fromErrno(EACCES, FileOp::kOpen, path);
  }
  // A file made by hand may be readable by others, who could then flock it.
  if ((info.st_mode & 077) != 0) (void)::fchmod(fd, kOwnerOnly);
  fd_ = fd;
  return std::nullopt;
}

NodeLock::Result NodeLock::acquire(const std::string& path, platform::Clock& clock, int waitMs, WaitAbort* abort) {
  release();
  error_.reset();
  if (auto error = openLockFile(path)) {
    error_ = error;
    return Result::kFailed;
  }
  const std::int64_t deadline = clock.milliseconds() + waitMs;
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return Result::kHeld;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      error_ = FileError::fromErrno(errno, FileOp::kLock, path);
      release();
      return Result::kFailed;
    }
    if (abort != nullptr && abort->mustGiveUp()) {
      release();
      return Result::kGaveUp;
    }
    const std::int64_t left = deadline - clock.milliseconds();
    if (left <= 0) {
      release();
      return Result::kTimedOut;
    }
    clock.sleepMilliseconds(static_cast<int>(left < kRetryMs ? left : kRetryMs));
  }
}

void NodeLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the last descriptor drops the flock
  fd_ = -1;
}

}  // namespace doorfile
