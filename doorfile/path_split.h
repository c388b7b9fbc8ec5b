#pragma once
// A path's directory (ending in "/") and its last name, as lookupPath() takes them.
#include <string>
#include <string_view>

#include "doorfile/file_lookup.h"

namespace doorfile {

struct PathParts {
  std::string directory;  // "./" for a bare name
  std::string name;
};

inline PathParts splitPath(std::string_view path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string_view::npos) return {"./", std::string(path)};
  return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

// `path` with its last name looked up by `lookupPath`: ASCII case ignored, exact spelling first.
inline std::string findCaseless(const std::string& path) {
  const PathParts parts = splitPath(path);
  return lookupPath(parts.directory, parts.name);
}

}  // namespace doorfile
