/*
 * Rebuilds a display file that no longer matches its sources, comparing first without the lock so
 * that an ordinary start-up does not take it.
 */
#include "app/display_sync.h"

#include "app/display_file.h"
#include "app/wall_files.h"
#include "doorfile/node_lock.h"

namespace walltag {

SyncResult bringDisplayInStep(const Config& config, const std::string& dataPath, const std::string& templatePath,
                              platform::Clock& clock, std::string_view boardName) {
  if (displayInStep(config, dataPath, templatePath, boardName)) return SyncResult::kInStep;
  doorfile::NodeLock lock;
  const auto held = lock.acquire(lockPathFor(dataPath), clock, 0, nullptr);
  if (held == doorfile::NodeLock::Result::kTimedOut) return SyncResult::kLockBusy;
  if (held != doorfile::NodeLock::Result::kHeld) return SyncResult::kFailed;
  if (displayInStep(config, dataPath, templatePath, boardName)) return SyncResult::kInStep;
  // The result is an optional error, so a true value means that the rebuild failed and an empty
  // one that the file was replaced.
  if (regenerateDisplayFile(config, dataPath, templatePath, boardName)) return SyncResult::kFailed;
  return SyncResult::kRebuilt;
}

}  // namespace walltag
