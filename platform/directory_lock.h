#pragma once
// An exclusive kernel lock that serialises the door's processes (one per node).
#include <optional>
#include <string>

#include "platform/dos_error.h"

namespace platform {

// flock() on the directory itself, opened read-only. The lock must sit on
// something that is never replaced: a lock on a file that is later renamed over
// guards an inode nobody else opens. The directory is never replaced, exists
// whenever its files do, and needs no extra file that a sysop might delete.
// The kernel drops the lock when its holder dies, so a killed run never blocks
// the next one.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock() { release(); }

  // Waits until no other process holds the lock on `directory`. Hold it only
  // for file work, never while waiting for a caller.
  std::optional<FileError> acquire(const std::string& directory);
  void release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace platform
