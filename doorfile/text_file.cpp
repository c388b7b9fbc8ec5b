/*
 * Reads and writes text through a 4096-byte buffer on a plain descriptor. On the reading side
 * peekByte() alone refills the buffer and decides that the file is over; nextByte(), readLine()
 * and atEnd() build on it, and once ended_ is set it holds until open() or rewind(). On the
 * writing side write() fills the buffer and flushBuffer() empties it. The first write error stays
 * in error_ and stops further output, so a caller learns the outcome from close().
 */
#include "doorfile/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "doorfile/read_open.h"

namespace doorfile {
namespace {

constexpr int kCr = 0x0D;
constexpr int kLf = 0x0A;
constexpr int kEndOfFile = 0x1A;  // DOS end-of-file mark

}  // namespace

// ---------------------------------------------------------------- reader

TextReader::~TextReader() {
  if (fd_ >= 0) ::close(fd_);
}

std::optional<FileError> TextReader::open(const std::string& path) {
  if (fd_ >= 0) close();
  path_ = path;
  fill_ = pos_ = 0;
  ended_ = false;
  error_.reset();
  int fd = -1;
  if (auto error = openForReading(path, fd)) {
    error_ = std::move(error);
    // Marks the file as ended, so reads after a failed open give empty lines.
    ended_ = true;
    return error_;
  }
  fd_ = fd;
  return std::nullopt;
}

// Gives the byte at pos_ as 0 to 255 without consuming it, or -1 at the end. A refill happens only
// when the buffer is used up, so it never overwrites unread bytes.
int TextReader::peekByte() {
  if (ended_) return -1;
  if (pos_ == fill_) {
    if (fd_ < 0) {
      ended_ = true;
      return -1;
    }
    ssize_t got;
    do {
      got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      // A read error ends the file like a real end, so callers' loops stop; only error() tells the
      // two apart.
      if (!error_) error_ = FileError::fromErrno(errno, FileOp::kRead, path_);
      ended_ = true;
      return -1;
    }
    if (got == 0) {
      ended_ = true;
      return -1;
    }
    fill_ = static_cast<std::size_t>(got);
    pos_ = 0;
  }
  // Without the unsigned cast a byte of FFh could become -1 and pass for the end of the file.
  const int byte = static_cast<unsigned char>(buffer_[pos_]);
  if (byte == kEndOfFile) {
    ended_ = true;  // nothing after the mark is ever read
    return -1;
  }
  return byte;
}

int TextReader::nextByte() {
  const int byte = peekByte();
  if (byte >= 0) ++pos_;
  return byte;
}

platform::Str255 TextReader::readLine() {
  platform::Str255 line;  // push_back cuts at 255, so the rest of a long line is skipped
  for (;;) {
    const int byte = nextByte();
    if (byte < 0 || byte == kLf) break;
    if (byte == kCr) {
      // Peeking may refill the buffer, so a CR LF split between two reads still counts as one line
      // end. Any other byte stays for the next line.
      if (peekByte() == kLf) nextByte();
      break;
    }
    line.push_back(static_cast<char>(byte));
  }
  return line;
}

// May read from the file, and so may also set error_.
bool TextReader::atEnd() { return peekByte() < 0; }

std::optional<FileError> TextReader::rewind() {
  fill_ = pos_ = 0;
  ended_ = false;
  error_.reset();
  // A closed reader rewinds without error, but the next peek finds no descriptor and ends it
  // again.
  if (fd_ < 0) return std::nullopt;
  if (::lseek(fd_, 0, SEEK_SET) < 0) {
    error_ = FileError::fromErrno(errno, FileOp::kSeek, path_);
    ended_ = true;
    return error_;
  }
  return std::nullopt;
}

std::optional<FileError> TextReader::close() {
  ended_ = true;
  fill_ = pos_ = 0;
  if (fd_ < 0) return std::nullopt;
  const int fd = fd_;
  // Cleared before the close, so the destructor cannot close the same number again.
  fd_ = -1;
  // A failed close of a file only read loses nothing; EINTR must not be retried on Linux.
  if (::close(fd) != 0 && errno != EINTR) return FileError::fromErrno(errno, FileOp::kClose, path_);
  return std::nullopt;
}

// ---------------------------------------------------------------- writer

TextWriter::~TextWriter() {
  // The result is lost here; call close() first to learn of a failure.
  if (fd_ >= 0) close();
}

std::optional<FileError> TextWriter::create(const std::string& path) {
  if (fd_ >= 0) close();
  path_ = path;
  fill_ = 0;
  error_.reset();
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error_ = FileError::fromErrno(errno, FileOp::kCreate, path);
    return error_;
  }
  fd_ = fd;
  return std::nullopt;
}

void TextWriter::write(std::string_view text) {
  while (!text.empty() && !error_) {
    // A full buffer is flushed only when more text comes. Of 10000 bytes written at once, two lots
    // of 4096 go out and 1808 wait for close().
    if (fill_ == buffer_.size()) flushBuffer();
    if (error_) break;
    const std::size_t count = std::min(text.size(), buffer_.size() - fill_);
    text.copy(buffer_.data() + fill_, count);
    fill_ += count;
    text.remove_prefix(count);
  }
}

void TextWriter::writeLine(std::string_view text) {
  write(text);
  write("\r\n");
}

void TextWriter::flushBuffer() {
  std::size_t done = 0;
  while (done < fill_ && !error_) {
    if (fd_ < 0) {
      error_ = FileError::fromErrno(EBADF, FileOp::kWrite, path_);
      break;
    }
    // A write may take only part: if 1000 of 4096 bytes go out, the next round offers the other
    // 3096.
    const ssize_t put = ::write(fd_, buffer_.data() + done, fill_ - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      error_ = FileError::fromErrno(errno, FileOp::kWrite, path_);
    } else if (put == 0) {
      // Nothing written and no reason given: the disk took no more.
      FileError shortWrite;
      shortWrite.number = kDosWriteFault;
      shortWrite.op = FileOp::kWrite;
      shortWrite.path = path_;
      error_ = shortWrite;
    } else {
      done += static_cast<std::size_t>(put);
    }
  }
  // Reset after a failure too: the unwritten bytes are dropped, and error_ keeps write() from
  // adding more.
  fill_ = 0;
}

std::optional<FileError> TextWriter::close() {
  // Hands back a failed create() or, on a second call, the error kept from the first.
  if (fd_ < 0) return error_;
  if (fill_ > 0 && !error_) flushBuffer();
  fill_ = 0;
  // Without fsync a full disk may only show after the run reported success.
  // EINVAL: the file is a device or pipe that cannot be synced.
  if (!error_ && ::fsync(fd_) != 0 && errno != EINVAL)
    error_ = FileError::fromErrno(errno, FileOp::kSync, path_);
  const int fd = fd_;
  fd_ = -1;
  // The descriptor is closed even after a failed flush or sync, but the earlier error is the one
  // kept.
  if (::close(fd) != 0 && errno != EINTR && !error_)
    error_ = FileError::fromErrno(errno, FileOp::kClose, path_);
  return error_;
}

}  // namespace doorfile
