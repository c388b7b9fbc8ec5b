#pragma once
// Saving one message: store it, then rebuild the display file.
#include <optional>
#include <string>
#include <string_view>

#include "bbsfile/config.h"
#include "platform/clock.h"
#include "platform/dos_error.h"

namespace walltag {

using bbsfile::Config;

struct SaveRequest {
  const Config& config;
  std::string_view lineA, lineB, lineC, userName;
  platform::LocalTime stamp;        // taken when the caller answered yes
  const std::string& dataPath;      // program directory + WALLTAG.DAT
  const std::string& tempPath;      // program directory + WALLTAG.TMP
  const std::string& templatePath;  // program directory + WALLTAG.TPL (found case-insensitively)
};

// Store, then regenerate, under one kernel lock on the program directory, so
// nodes saving at once queue up instead of losing records. The lock is never
// held while waiting for a caller. The error's number is the exit code.
std::optional<platform::FileError> saveMessage(const SaveRequest& request);

}  // namespace walltag
