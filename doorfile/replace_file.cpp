#include "doorfile/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "doorfile/path_split.h"

namespace doorfile {
namespace {

FileError shortWrite(const std::string& path) {
  FileError error;
  error.number = kDosWriteFault;
  error.op = FileOp::kWrite;
  error.path = path;
  return error;
}

std::optional<FileError> writeAll(int fd, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    const ssize_t put = ::write(fd, content.data(), content.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return FileError::fromErrno(errno, FileOp::kWrite, path);
    }
    // No progress and no reason: the disk took no more.
    if (put == 0) return shortWrite(path);
    content.remove_prefix(static_cast<std::size_t>(put));
  }
  return std::nullopt;
}

// Makes the rename itself durable. EINVAL: the file system cannot sync directories.
std::optional<FileError> syncDirectory(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FileError::fromErrno(errno, FileOp::kOpen, directory);
  std::optional<FileError> error;
  if (::fsync(fd) != 0 && errno != EINVAL) error = FileError::fromErrno(errno, FileOp::kSync, directory);
  ::close(fd);
  return error;
}

std::optional<FileError> writeTemporary(const std::string& target, const std::string& tempPath,
                                        std::string_view content) {
  // A temporary left by a killed run may be read-only or hold anything: start afresh.
  if (::unlink(tempPath.c_str()) != 0 && errno != ENOENT)
    return FileError::fromErrno(errno, FileOp::kDelete, tempPath);
  int fd;
  do {
    fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return FileError::fromErrno(errno, FileOp::kCreate, tempPath);

  std::optional<FileError> error;
  // lstat: a symlink planted under the target's name must not lend its file's mode.
  // Anything but a regular file leaves the new file at 0666 less the umask.
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) (void)::fchmod(fd, old.st_mode & 07777);
  error = writeAll(fd, content, tempPath);
  // Without the sync a crash after the rename could leave an empty file under the old name.
  if (!error && ::fsync(fd) != 0 && errno != EINVAL) error = FileError::fromErrno(errno, FileOp::kSync, tempPath);
  if (::close(fd) != 0 && errno != EINTR && !error) error = FileError::fromErrno(errno, FileOp::kClose, tempPath);
  return error;
}

}  // namespace

FileReplacement::~FileReplacement() { abandon(); }

std::optional<FileError> FileReplacement::prepare(const std::string& target, const std::string& tempPath,
                                                  std::string_view content) {
  abandon();
  if (auto error = writeTemporary(target, tempPath, content)) {
    ::unlink(tempPath.c_str());  // frees the space on a full disk; the target is untouched
    return error;
  }
  target_ = target;
  tempPath_ = tempPath;
  prepared_ = true;
  return std::nullopt;
}

std::optional<FileError> FileReplacement::commit() {
  if (!prepared_) return std::nullopt;
  prepared_ = false;
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
    FileError error = FileError::fromErrno(errno, FileOp::kRename, target_);
    ::unlink(tempPath_.c_str());
    return error;
  }
  return syncDirectory(splitPath(target_).directory);
}

void FileReplacement::abandon() {
  if (!prepared_) return;
  prepared_ = false;
  ::unlink(tempPath_.c_str());
}

std::optional<FileError> replaceFile(const std::string& target, const std::string& tempPath,
                                     std::string_view content) {
  FileReplacement replacement;
  if (auto error = replacement.prepare(target, tempPath, content)) return error;
  return replacement.commit();
}

}  // namespace doorfile
