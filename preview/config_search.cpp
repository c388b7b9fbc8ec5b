/*
 * Lists the directories that may hold the configuration and returns the first match, so an earlier
 * directory wins over a later one.
 */
#include "preview/config_search.h"

#include "bbsfile/config.h"
#include "doorfile/file_lookup.h"
#include "doorfile/path_split.h"

namespace preview {

std::vector<std::string> configDirectories(const std::string& programDirectory, const std::string& displayFile) {
  // main names the first two by index in its error message.
  return {programDirectory, doorfile::splitPath(displayFile).directory, "./"};
}

std::optional<std::string> findConfig(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories)
    if (auto path = doorfile::findEntry(directory, bbsfile::kConfigFile)) return path;
  return std::nullopt;
}

}  // namespace preview
