#pragma once
// Saving one message: the record file and the display file, under the node lock.
#include <optional>
#include <string>
#include <string_view>

#include "app/network_config.h"
#include "bbsfile/config.h"
#include "platform/clock.h"
#include "doorfile/dos_error.h"
#include "doorfile/node_lock.h"

namespace walltag {

using bbsfile::Config;

struct SaveRequest {
  const Config& config;
  std::string_view lineA, lineB, lineC, userName;
  platform::LocalTime stamp;        // taken when the caller answered yes
  const std::string& dataPath;      // program directory + WALLTAG.DAT
  const std::string& tempPath;      // program directory + WALLTAG.TMP
  const std::string& templatePath;  // program directory + WALLTAG.TPL (found case-insensitively)
  platform::Clock& clock;           // times the wait for the lock
  doorfile::WaitAbort* abort;       // asked while the lock is busy; may be null
  int lockWaitMs = doorfile::NodeLock::kDefaultWaitMs;
  // A networked wall: the post is also queued and sent to the echo area. Null: a
  // wall of this board's own, byte for byte as without WALLTAG.NET.
  const NetworkConfig* network = nullptr;
  std::string_view programDirectory = {};  // for WALLTAG.NST; needed with `network`
};

enum class SaveResult {
  kSaved,
  kFileError,     // `error` says which; its number is the exit code
  kLockTimedOut,  // nothing stored: another process held the lock past the wait
  kGaveUp,        // nothing stored: the abort query said so while the lock was busy
};

struct SaveOutcome {
  SaveResult result = SaveResult::kSaved;
  std::optional<doorfile::FileError> error;
  std::string lockPath;  // for the timeout's report
  // Saved, but the post did not go out to the network: why, for the log. The save
  // itself never fails for it.
  std::string networkNote;
};

// Under one kernel lock on WALLTAG.LCK, so nodes saving at once queue up instead of
// losing records; never held while waiting for a caller. The template is read and
// both files' temporaries written before either file is replaced, so a failure
// there leaves both as they were.
SaveOutcome saveMessage(const SaveRequest& request);

}  // namespace walltag
