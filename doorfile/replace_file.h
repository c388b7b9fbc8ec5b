#pragma once
// Replacing a file's whole content so that a reader, a kill or a full disk
// never sees a half-written file: the target holds either the old or the new bytes.
#include <optional>
#include <string>
#include <string_view>

#include "doorfile/dos_error.h"

namespace doorfile {

// The two halves of a replacement, so that two files can be made ready before
// either is renamed: prepare() writes and syncs the temporary, commit() renames it
// over the target. One not committed is removed when abandoned or destroyed.
class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // On failure the temporary is removed and the target untouched.
  std::optional<FileError> prepare(const std::string& target, const std::string& tempPath,
                                   std::string_view content);
  // Renames and syncs the directory; nothing to do when nothing is prepared.
  std::optional<FileError> commit();
  void abandon();

 private:
  std::string target_;
  std::string tempPath_;
  bool prepared_ = false;
};

// Writes `content` into `tempPath` (same directory as `target`; a stale file of
// that name is removed first), syncs it, renames it over `target` and syncs the
// directory. Writers of one target must be serialised by the caller (NodeLock),
// since they share the temporary name. On failure the target is untouched and the
// temporary file is removed. A write that stores less than asked is a write fault (101).
// An existing regular target (found with lstat) keeps its mode; anything else,
// a symlink included, gives 0666 less the umask.
std::optional<FileError> replaceFile(const std::string& target, const std::string& tempPath,
                                     std::string_view content);

}  // namespace doorfile
