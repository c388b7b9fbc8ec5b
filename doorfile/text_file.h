#pragma once
// DOS-style text files. A line ends at CR, CR LF or a lone LF; a longer line is
// cut at 255 and the rest skipped; 1Ah or the physical end ends the file and
// reading past the end gives empty lines. Writing ends every line with CR LF.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "doorfile/dos_error.h"
#include "platform/short_string.h"

namespace doorfile {

class TextReader {
 public:
  TextReader() = default;
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  ~TextReader();

  // Opens read-only. The path is used as given; find it with lookupPath() first.
  std::optional<FileError> open(const std::string& path);
  // The next line; at the end of the file an empty line. A read failure is kept in error().
  platform::Str255 readLine();
  bool atEnd();
  std::optional<FileError> rewind();
  std::optional<FileError> close();
  const std::optional<FileError>& error() const { return error_; }

 private:
  int nextByte();  // -1 at the end of the file
  int peekByte();

  int fd_ = -1;
  std::string path_;
  std::array<char, 4096> buffer_{};
  std::size_t fill_ = 0;
  std::size_t pos_ = 0;
  bool ended_ = false;
  std::optional<FileError> error_;
};

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();

  // Creates or truncates the file.
  std::optional<FileError> create(const std::string& path);
  // Buffered; a failure (a full disk, a short write) is kept and reported by close().
  void write(std::string_view text);
  void writeLine(std::string_view text);  // text, then CR LF
  // Flushes to the disk (fsync) and closes; the first failure is returned.
  std::optional<FileError> close();

 private:
  void flushBuffer();

  int fd_ = -1;
  std::string path_;
  std::array<char, 4096> buffer_{};
  std::size_t fill_ = 0;
  std::optional<FileError> error_;
};

}  // namespace doorfile
