#pragma once
// Bringing a display file that fell behind WALLTAG.DAT back in step, at start-up.
#include <string>
#include <string_view>

#include "bbsfile/config.h"
#include "platform/clock.h"

namespace walltag {

enum class SyncResult {
  kInStep,    // nothing to do
  kRebuilt,   // it was behind and has been rebuilt
  kLockBusy,  // another node holds the lock: its save, or the next one here, rebuilds
  kFailed,    // the rebuild failed; a save reports the same failure
};

// Decided without the lock (display file against what the template and records
// give now); only a file out of step takes the lock, with no wait, and is checked
// again under it, since a node that just saved may have rebuilt it.
SyncResult bringDisplayInStep(const bbsfile::Config& config, const std::string& dataPath, const std::string& templatePath,
                              platform::Clock& clock, std::string_view boardName = {});

}  // namespace walltag
