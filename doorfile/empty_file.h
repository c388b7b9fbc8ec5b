#pragma once
// Creating a file with no content only when it does not exist yet.
#include <optional>
#include <string>

#include "doorfile/dos_error.h"

namespace doorfile {

// Creates `path` with zero bytes (mode 0644 before the umask). An entry that
// already exists, even one that appeared a moment ago, is left untouched.
std::optional<FileError> createEmptyFileIfMissing(const std::string& path);

}  // namespace doorfile
