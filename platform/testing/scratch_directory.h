#pragma once
// Tests, fuzz targets and the benchmark only: a fresh directory under the temporary
// directory, removed with everything in it. Header-only, so that the end-to-end tests
// and the benchmark, which link no layer, can use it too.
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::testing {

class ScratchDirectory {
 public:
  // `prefix` names the directory, so that one left by a killed run says whose it was.
  // Throws when none can be made: there is nothing to test without it.
  explicit ScratchDirectory(std::string_view prefix = "walltag") {
    std::string pattern =
        (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern + "/";
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory, ending in "/".
  const std::string& path() const { return path_; }
  // The directory without its final "/".
  std::string root() const { return path_.substr(0, path_.size() - 1); }
  std::string file(std::string_view name) const { return path_ + std::string(name); }

  // Replaces the file `name` with exactly these bytes; false when they were not all written.
  bool write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
  }
  // The file's bytes; empty when it cannot be read.
  std::string read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path_;
};

}  // namespace platform::testing
