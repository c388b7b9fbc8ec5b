#pragma once
// Read-only access to a file of fixed-size binary records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "doorfile/dos_error.h"

namespace doorfile {

class ByteReader {
 public:
  ByteReader() = default;
  ByteReader(const ByteReader&) = delete;
  ByteReader& operator=(const ByteReader&) = delete;
  ~ByteReader() { close(); }

  std::optional<FileError> open(const std::string& path);
  // The length in bytes.
  std::optional<FileError> size(std::uint64_t& bytes);
  // Fills `out` from `offset` on; `got` is less than out.size() only at the end of the file.
  std::optional<FileError> readAt(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got);
  void close();

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace doorfile
