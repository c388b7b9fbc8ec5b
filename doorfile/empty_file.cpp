#include "doorfile/empty_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace doorfile {

namespace {
constexpr mode_t kNewFileMode = 0644;
}

std::optional<FileError> createEmptyFileIfMissing(const std::string& path) {
  int fd = -1;
  do {
    // O_EXCL: never truncate a file that another run created after our existence test.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == EEXIST) return std::nullopt;
    return FileError::fromErrno(errno, FileOp::kCreate, path);
  }
  if (::close(fd) != 0 && errno != EINTR) return FileError::fromErrno(errno, FileOp::kClose, path);
  return std::nullopt;
}

}  // namespace doorfile
