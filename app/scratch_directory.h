/*
 * Owns one uniquely named directory for the life of an object and reads or writes whole files in
 * it by bare name. Names are appended to a path that already ends in a slash.
 */
#pragma once
// Tests only: a fresh directory under /tmp, removed with everything in it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace walltag::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    // mkdtemp replaces the six X's in place, so it needs a writable string, and path_ is taken
    // from that string afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "walltag-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern + "/";
  }
  ~ScratchDirectory() {
    // The error_code overload reports a failed removal instead of throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would remove the directory while the other object still used it.
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  // The directory, ending in "/".
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

 private:
  std::string path_;
};

}  // namespace walltag::testing
