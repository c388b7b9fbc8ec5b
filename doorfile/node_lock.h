#pragma once
// The exclusive kernel lock that serialises the door's processes (one per node).
#include <optional>
#include <string>

#include "platform/clock.h"
#include "doorfile/dos_error.h"

namespace doorfile {

// Asked between attempts while another process holds the lock: true ends the wait
// (the caller hung up, or a signal asked the door to end).
class WaitAbort {
 public:
  virtual ~WaitAbort() = default;
  virtual bool mustGiveUp() = 0;
};

// flock() on a lock file beside the record file, created with mode 0600 and opened
// without following a symlink, so no other local user can open it and stall every
// node. The file is never renamed over, so every node locks the same inode; the
// kernel drops the lock when its holder dies, so a killed run never blocks the next.
class NodeLock {
 public:
  enum class Result { kHeld, kTimedOut, kGaveUp, kFailed };

  // Between two attempts while the lock is busy.
  static constexpr int kRetryMs = 50;
  // How long a node waits for another: a store and a rebuild take milliseconds.
  static constexpr int kDefaultWaitMs = 5000;

  NodeLock() = default;
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;
  ~NodeLock() { release(); }

  // Tries at once, then every kRetryMs on `clock` until `waitMs` have passed or
  // `abort` (may be null) says to give up. kFailed: error() says why (a lock path
  // that is a symlink or no regular file is DOS error 5). Hold it only for file
  // work, never while waiting for a caller.
  Result acquire(const std::string& path, platform::Clock& clock, int waitMs, WaitAbort* abort);
  void release();
  bool held() const { return fd_ >= 0; }
  const std::optional<FileError>& error() const { return error_; }

 private:
  std::optional<FileError> openLockFile(const std::string& path);

  int fd_ = -1;
  std::optional<FileError> error_;
};

}  // namespace doorfile
