#pragma once
// A log that several processes append to at once: each line goes out in one write()
// on an O_APPEND descriptor, so lines never interleave, and the file is renamed aside
// once it would pass a size limit. The size check and the rename are serialised by a
// lock on a file only the door's own user can open, never on the log: anyone who can
// read the log could otherwise hold up every run.
#include <cstddef>
#include <string>
#include <string_view>

namespace doorfile {

// Where a finished line goes. Appending never fails the caller's work: false only
// says the line was not written.
class LineLog {
 public:
  virtual ~LineLog() = default;
  // `line` without its line end; LF is added.
  virtual bool append(std::string_view line) = 0;
};

class AppendLog final : public LineLog {
 public:
  static constexpr std::size_t kDefaultLimit = 1024 * 1024;  // bytes
  // How long a writer waits for the lock before writing unlocked (whole, only not
  // rotated): a run's exit is never held up by its log line for 100 ms. A hang-up
  // signal cuts the wait short.
  static constexpr int kLockWaitMs = 50;
  // A new log's mode, less the umask: the sysop's group may read it, others not.
  static constexpr unsigned kMode = 0640;

  // `path` is the log, `rotatedPath` where it goes once a line would take it past
  // `limitBytes` (an older rotated log is replaced). `lockPath` is the lock file the
  // writers share: a NodeLock file, created 0600.
  AppendLog(std::string path, std::string rotatedPath, std::string lockPath, std::size_t limitBytes = kDefaultLimit,
            int lockWaitMs = kLockWaitMs);
  bool append(std::string_view line) override;

 private:
  std::string path_;
  std::string rotatedPath_;
  std::string lockPath_;
  std::size_t limit_;
  int lockWaitMs_;
};

}  // namespace doorfile
