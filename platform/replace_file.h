#pragma once
// Replacing a file's whole content so that a reader, a kill or a full disk
// never sees a half-written file: the target holds either the old or the new bytes.
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace platform {

// Writes `content` into `tempPath` (same directory as `target`; a stale file of
// that name is removed first), syncs it, renames it over `target` and syncs the
// directory. Writers of one target must be serialised by the caller (DirectoryLock),
// since they share the temporary name. On failure the target is untouched and the
// temporary file is removed. A write that stores less than asked is a write fault (101).
// A new target gets mode 0666 less the umask; an existing one keeps its mode.
std::optional<FileError> replaceFile(const std::string& target, const std::string& tempPath,
                                     std::string_view content);

}  // namespace platform
