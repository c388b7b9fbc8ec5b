#include "doorfile/file_lookup.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/ascii.h"

namespace doorfile {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string currentDirectory() {
  // getcwd with a null buffer sizes the result itself: no length limit.
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  return cwd ? std::string(cwd.get()) : std::string("/");
}

// Drops empty and "." segments of an absolute path; ".." is kept as written,
// since folding it would be wrong once a segment is a symlink.
std::string normalised(std::string_view path) {
  std::string result;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      result += '/';
      result += segment;
    }
    start = end + 1;
  }
  result += '/';
  return result;
}

std::string directoryOf(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

std::string executableDirectory() {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t got = ::readlink("/proc/self/exe", target.data(), target.size());
    if (got < 0) return normalised(currentDirectory());
    if (static_cast<std::size_t>(got) < target.size()) {
      target.resize(static_cast<std::size_t>(got));
      break;
    }
    target.resize(target.size() * 2);  // may have been cut: try again with more room
  }
  return normalised(directoryOf(target));
}

}  // namespace

std::optional<std::string> findEntry(const std::string& directory, std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.empty() ? "." : directory.c_str()));
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName(entry->d_name);
    if (entryName == name) return directory + std::string(entryName);
    // Of several spellings that differ only in case, take the lowest so the choice
    // does not depend on the order of the directory.
    if (platform::equalsIgnoringCase(entryName, name) && (!best || entryName < *best)) best = std::string(entryName);
  }
  if (!best) return std::nullopt;
  return directory + *best;
}

std::string lookupPath(const std::string& directory, std::string_view name) {
  if (auto found = findEntry(directory, name)) return *found;
  return directory + std::string(name);
}

std::string programDirectory(const char* argv0) {
  const std::string_view path = argv0 ? std::string_view(argv0) : std::string_view();
  if (path.find('/') == std::string_view::npos) return executableDirectory();
  const std::string directory = directoryOf(path);
  if (directory.front() == '/') return normalised(directory);
  return normalised(currentDirectory() + "/" + directory);
}

}  // namespace doorfile
