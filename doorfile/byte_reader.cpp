/*
 * Wraps one descriptor for positioned reads: open() must succeed before size() and readAt(), which
 * name the stored path in their errors.
 */
#include "doorfile/byte_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "doorfile/read_open.h"

namespace doorfile {

std::optional<FileError> ByteReader::open(const std::string& path) {
  // Closing first lets one reader be reopened without leaking a descriptor, and leaves fd_ at -1
  // if the new open fails.
  close();
  path_ = path;
  int fd = -1;
  if (auto error = openForReading(path, fd)) return error;
  fd_ = fd;
  return std::nullopt;
}

std::optional<FileError> ByteReader::size(std::uint64_t& bytes) {
  struct stat info {};
  if (::fstat(fd_, &info) != 0) return FileError::fromErrno(errno, FileOp::kSeek, path_);
  bytes = static_cast<std::uint64_t>(info.st_size);
  return std::nullopt;
}

std::optional<FileError> ByteReader::readAt(std::uint64_t offset, std::span<std::uint8_t> out,
                                            std::size_t& got) {
  got = 0;
  while (got < out.size()) {
    // A short read resumes where it stopped: 4 of 10 bytes read at offset 100 leave 6 to read at
    // 104.
    const ssize_t read = ::pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    if (read < 0) {
      if (errno == EINTR) continue;
      return FileError::fromErrno(errno, FileOp::kRead, path_);
    }
    if (read == 0) break;  // the end of the file
    got += static_cast<std::size_t>(read);
  }
  return std::nullopt;
}

void ByteReader::close() {
  if (fd_ < 0) return;
  ::close(fd_);  // read only: a failed close loses nothing
  fd_ = -1;
}

}  // namespace doorfile
