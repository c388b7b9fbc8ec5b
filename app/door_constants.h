#pragma once
// The door's fixed names: its banner, its files and its exit codes.
#include <string_view>

#include "bbsfile/config.h"
#include "bbsfile/version.h"

namespace walltag {

inline constexpr std::string_view kBanner =
    "|08W|07a|15LLTAG " WALLTAG_VERSION " |11- |15the ultimate auto message door";

// The program's files share its name.
inline constexpr std::string_view kDataFile = "WALLTAG.DAT";
using bbsfile::kConfigFile;  // the reader names it: the preview looks for it too
inline constexpr std::string_view kTemplateFile = "WALLTAG.TPL";
inline constexpr std::string_view kTempFile = "WALLTAG.TMP";
// The node lock, beside WALLTAG.DAT; created 0600, never renamed over.
inline constexpr std::string_view kLockFile = "WALLTAG.LCK";

// Exit codes besides the DOS error numbers.
inline constexpr int kExitNormal = 0;
// The node lock could not be had in time: another process held it past the wait.
inline constexpr int kExitLockTimeout = 251;
inline constexpr int kExitLineUnusable = 252;    // the caller's line cannot be opened
inline constexpr int kExitNoLocalScreen = 253;   // a local call with nothing to show it on
inline constexpr int kExitDropFile = 254;
inline constexpr int kExitPlanned = 255;

// The version alone, as in the banner: WALLTAG_VERSION, for code that wants a function.
const char* version();

}  // namespace walltag
