#pragma once
// The sysop's options: list, delete, rebuild and check the wall without a caller.
// They touch no caller's line and no console; the program writes what they return.
#include <string>

#include "app/command_line.h"
#include "platform/clock.h"

namespace walltag {

// Exit codes of the options besides 0, the DOS error numbers of a failed file
// operation and 251 for a lock not had in time.
inline constexpr int kExitMaintenanceFault = 1;  // --check found a fault; --delete N not stored
inline constexpr int kExitBadUsage = 255;        // as the door's own wrong argument

struct MaintenanceResult {
  std::string out;  // for standard output
  std::string err;  // for standard error: what failed and why
  int exitCode = 0;
};

// Runs one option in `programDirectory` (ending in "/"), whose files are found as the
// door finds them. --delete and --rebuild wait up to 5 s on `clock` for the node lock.
MaintenanceResult runMaintenance(const CommandLine& commandLine, const std::string& programDirectory,
                                 platform::Clock& clock);

}  // namespace walltag
