#include "preview/config_search.h"

#include "bbsfile/config.h"
#include "platform/file_lookup.h"
#include "platform/path_split.h"

namespace preview {

std::vector<std::string> configDirectories(const std::string& programDirectory, const std::string& displayFile) {
  return {programDirectory, platform::splitPath(displayFile).directory, "./"};
}

std::optional<std::string> findConfig(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories)
    if (auto path = platform::findEntry(directory, bbsfile::kConfigFile)) return path;
  return std::nullopt;
}

}  // namespace preview
