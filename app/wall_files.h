#pragma once
// WALLTAG.DAT and the display file changed together, so that no single failure
// leaves one of them a save ahead of the other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bbsfile/config.h"
#include "doorfile/dos_error.h"
#include "platform/short_string.h"

namespace walltag {

using bbsfile::Config;

// The node lock's file, beside the record file: "WALLTAG.LCK".
std::string lockPathFor(const std::string& dataPath);

// The door's own files in its program directory, each found without regard to case.
struct DoorPaths {
  std::string config, data, templ, temp, lock;
  std::string directory;         // the program directory, ending in "/"
  std::string state, stateTemp;  // WALLTAG.NST and its temporary, for a networked wall
};
DoorPaths doorPathsIn(const std::string& programDirectory);

// The report when the lock's wait ran out (exit 251): what was waited for and for how long.
std::string lockTimeoutText(const std::string& lockPath, int waitMs);

// Writes and syncs the display file's temporary for `storeBytes` first, then
// WALLTAG.DAT's, and only then renames the record file and the display file, in
// that order. A missing template has been reported before this is called; a full,
// read-only or missing display directory fails before WALLTAG.DAT is touched.
// Only a kill or a failed rename between the two renames leaves the display file
// behind, and the next start-up or save rebuilds it. Names are found without regard
// to case. The caller holds the NodeLock.
std::optional<doorfile::FileError> replaceRecordsAndDisplay(const Config& config, const std::string& dataPath,
                                                            const std::string& tempPath,
                                                            const std::vector<platform::Str255>& templateLines,
                                                            const std::vector<std::uint8_t>& storeBytes,
                                                            std::string_view boardName = {});

}  // namespace walltag
