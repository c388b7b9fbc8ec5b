/*
 * Works out where the wall's files lie and replaces the message store together with the display
 * built from it. Both new files are prepared as temporaries before either is put in place, so a
 * failure while preparing leaves the old pair standing.
 */
#include "app/wall_files.h"

#include <string_view>

#include "app/display_file.h"
#include "app/door_constants.h"
#include "app/message_store.h"
#include "app/network_state.h"
#include "doorfile/file_lookup.h"
#include "doorfile/path_split.h"
#include "doorfile/replace_file.h"

namespace walltag {

std::string lockPathFor(const std::string& dataPath) {
  // One fixed spelling, so every node opens the same file.
  return doorfile::splitPath(dataPath).directory + std::string(kLockFile);
}

DoorPaths doorPathsIn(const std::string& programDirectory) {
  DoorPaths paths;
  paths.config = doorfile::lookupPath(programDirectory, kConfigFile);
  paths.data = doorfile::lookupPath(programDirectory, kDataFile);
  paths.templ = doorfile::lookupPath(programDirectory, kTemplateFile);
  paths.temp = doorfile::lookupPath(programDirectory, kTempFile);
  // The lock path is derived from the data path, so paths.data must be set first.
  paths.lock = lockPathFor(paths.data);
  paths.directory = programDirectory;
  paths.state = doorfile::lookupPath(programDirectory, kNetworkStateFile);
  paths.stateTemp = doorfile::lookupPath(programDirectory, kNetworkStateTemp);
  return paths;
}

// Whole seconds only: a wait of 2500 ms is shown as 2 s.
std::string lockTimeoutText(const std::string& lockPath, int waitMs) {
  // The reason first: the line starts in column 1 and a long path wraps.
  return "the node lock could not be had in time (" + std::to_string(waitMs / 1000) + " s): " + lockPath +
         " is held by another process; nothing was changed";
}

std::optional<doorfile::FileError> replaceRecordsAndDisplay(const Config& config, const std::string& dataPath,
                                                            const std::string& tempPath,
                                                            const std::vector<platform::Str255>& templateLines,
                                                            const std::vector<std::uint8_t>& storeBytes,
                                                            std::string_view boardName) {
  const std::string displayPath = doorfile::findCaseless(config.displayPath.str());
  doorfile::FileReplacement display;
  // The display is built from the bytes about to be stored, not from the file on disk, which still
  // holds the old records.
  if (auto error = display.prepare(displayPath, displayTemporary(displayPath),
                                   buildDisplayText(config, decodeStore(storeBytes, boardName), templateLines)))
    return error;
  doorfile::FileReplacement records;
  const std::string_view bytes(reinterpret_cast<const char*>(storeBytes.data()), storeBytes.size());
  if (auto error = records.prepare(doorfile::findCaseless(dataPath), doorfile::findCaseless(tempPath), bytes))
    return error;  // the display temporary goes with its object
  // The records go first. If this fails the display is not touched; if the display's commit fails
  // afterwards, the new records stay and the start-up's bringDisplayInStep can rebuild the display
  // from them.
  if (auto error = records.commit()) return error;
  return display.commit();
}

}  // namespace walltag
