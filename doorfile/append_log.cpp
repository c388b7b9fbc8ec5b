#include "doorfile/append_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "doorfile/node_lock.h"
#include "platform/clock.h"
#include "platform/hangup_signal.h"

namespace doorfile {

namespace {

constexpr int kMaxReopens = 8;  // rotations seen in a row before writing where we are
constexpr int kLockPollMs = 2;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

int openForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, AppendLog::kMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The lock file opened as the node lock opens it (0600, no symlink), tried every
// kLockPollMs: the lock is held for microseconds, so a writer among many gets it soon.
// A run that must end (SIGHUP, SIGTERM) stops waiting at once: the sleep ends on the
// hang-up pipe.
bool lockWithin(NodeLock& lock, const std::string& lockPath, int waitMs) {
  platform::SystemClock clock;
  const std::int64_t deadline = clock.milliseconds() + waitMs;
  for (;;) {
    const NodeLock::Result result = lock.acquire(lockPath, clock, 0, nullptr);
    if (result == NodeLock::Result::kHeld) return true;
    if (result == NodeLock::Result::kFailed || platform::hangupSignalled()) return false;
    const std::int64_t left = deadline - clock.milliseconds();
    if (left <= 0) return false;
    clock.sleepMilliseconds(static_cast<int>(left < kLockPollMs ? left : kLockPollMs));
  }
}

// Whether `fd` is still the file at `path`: another writer may have renamed it aside.
bool isCurrent(int fd, const std::string& path, struct stat& info) {
  struct stat named {};
  return ::fstat(fd, &info) == 0 && ::stat(path.c_str(), &named) == 0 && named.st_dev == info.st_dev &&
         named.st_ino == info.st_ino;
}

bool writeWhole(int fd, const std::string& bytes) {
  ssize_t n;
  do {
    n = ::write(fd, bytes.data(), bytes.size());
  } while (n < 0 && errno == EINTR);
  return n == static_cast<ssize_t>(bytes.size());
}

}  // namespace

AppendLog::AppendLog(std::string path, std::string rotatedPath, std::string lockPath, std::size_t limitBytes,
                     int lockWaitMs)
    : path_(std::move(path)),
      rotatedPath_(std::move(rotatedPath)),
      lockPath_(std::move(lockPath)),
      limit_(limitBytes),
      lockWaitMs_(lockWaitMs) {}

// The size check, the rotation and the write happen under the shared lock, after
// checking that the open log is still the one at the path. So two writers that both
// find the log full rename it once between them, and no line goes into a file that
// has already been renamed aside (and could be renamed over next time). Without the
// lock in time the line is still written whole, by O_APPEND.
bool AppendLog::append(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  Descriptor log(openForAppend(path_));
  if (log.get() < 0) return false;
  NodeLock lock;
  if (!lockWithin(lock, lockPath_, lockWaitMs_)) return writeWhole(log.get(), bytes);
  for (int reopen = 0; reopen < kMaxReopens; ++reopen) {
    struct stat info {};
    if (!isCurrent(log.get(), path_, info)) {
      log.reset(openForAppend(path_));
      if (log.get() < 0) return false;
      continue;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    if (size == 0 || size + bytes.size() <= limit_) return writeWhole(log.get(), bytes);
    if (::rename(path_.c_str(), rotatedPath_.c_str()) != 0) break;  // keep appending here
    log.reset(openForAppend(path_));
    if (log.get() < 0) return false;
  }
  return writeWhole(log.get(), bytes);
}

}  // namespace doorfile
