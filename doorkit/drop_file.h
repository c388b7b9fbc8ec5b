#pragma once
// The drop file of a call: DOOR.SYS or DOOR32.SYS, named by the door's argument.
#include <optional>
#include <string>

#include "doorkit/api.h"
#include "doorkit/session.h"

namespace doorkit {

struct DropFile {
  std::string path;  // as found, any case
  DropFileKind kind = DropFileKind::kDoorSys;
};

// The argument names the drop file itself or the directory holding one. A file named
// DOOR32.SYS in any case is read as DOOR32.SYS, any other as DOOR.SYS. In a directory
// with both (BBSes leave old ones behind) the one modified last wins, to the
// nanosecond; a tie goes to DOOR.SYS. Any kind of entry counts, a subdirectory too, so
// that one that cannot be read ends as a drop file that cannot be opened. Nothing found:
// no value.
DOORKIT_API std::optional<DropFile> findDropFile(const std::string& argument);

// The reader for its kind; error code 9 when it cannot be opened or read.
DOORKIT_API void readDropFile(Session& session, const DropFile& file);

}  // namespace doorkit
