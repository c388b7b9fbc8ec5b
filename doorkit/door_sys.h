#pragma once
// Loads the caller's data from DOOR.SYS into the session record.
#include <string>

#include "doorkit/session.h"

namespace doorkit {

// `directory` ends in the path separator; the file is found without regard to case.
// Sets error code 9 and changes no field when the file cannot be opened or read.
void readDoorSys(Session& session, const std::string& directory);
// The same for the drop file at `path`, whatever its name.
void readDoorSysFile(Session& session, const std::string& path);

}  // namespace doorkit
