#pragma once
// Where walltag-preview finds WALLTAG.CFG when neither --type nor --config is given.
#include <optional>
#include <string>
#include <vector>

namespace preview {

// The directories looked in, in order, each ending in "/": the preview's own program
// directory (where a sysop keeps it beside the door), the display file's directory, the
// current directory ("./").
std::vector<std::string> configDirectories(const std::string& programDirectory, const std::string& displayFile);

// The first WALLTAG.CFG (any case) in `directories`, or none.
std::optional<std::string> findConfig(const std::vector<std::string>& directories);

}  // namespace preview
