#pragma once
// A log that several processes append to at once: each line goes out in one write()
// on an O_APPEND descriptor, so lines never interleave, and the file is renamed aside
// once it would pass a size limit.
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
  // How long a writer waits for another one's rotation before writing unlocked.
  static constexpr int kLockWaitMs = 2000;

  // `path` is the log, `rotatedPath` where it goes once a line would take it past
  // `limitBytes` (an older rotated log is replaced).
  AppendLog(std::string path, std::string rotatedPath, std::size_t limitBytes = kDefaultLimit,
            int lockWaitMs = kLockWaitMs);
  bool append(std::string_view line) override;

 private:
  std::string path_;
  std::string rotatedPath_;
  std::size_t limit_;
  int lockWaitMs_;
};

}  // namespace doorfile
