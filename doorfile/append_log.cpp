#include "doorfile/append_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace doorfile {

namespace {

constexpr int kLockPollMs = 5;
constexpr int kMaxReopens = 8;  // rotations seen in a row before writing where we are

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() { reset(-1); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);  // also drops its flock
    fd_ = fd;
  }

 private:
  int fd_;
};

int openForAppend(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// An exclusive flock, waited for a bounded time: a log held by someone else must
// never hold up a caller's run.
bool lockWithin(int fd, int waitMs) {
  for (int waited = 0; waited <= waitMs; waited += kLockPollMs) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, kLockPollMs * 1'000'000L};
    ::nanosleep(&pause, nullptr);
  }
  return false;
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

AppendLog::AppendLog(std::string path, std::string rotatedPath, std::size_t limitBytes, int lockWaitMs)
    : path_(std::move(path)), rotatedPath_(std::move(rotatedPath)), limit_(limitBytes), lockWaitMs_(lockWaitMs) {}

// The rotation and the write happen under a flock on the log itself, after checking
// that the locked file is still the one at the path. So two writers that both find
// the log full rename it once between them, and no line goes into a file that has
// already been renamed aside (and could be renamed over next time).
bool AppendLog::append(std::string_view line) {
  std::string bytes(line);
  bytes += '\n';
  Descriptor log(openForAppend(path_));
  if (log.get() < 0) return false;
  for (int reopen = 0; reopen < kMaxReopens; ++reopen) {
    if (!lockWithin(log.get(), lockWaitMs_)) break;  // written unlocked: still whole, only not rotated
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
