#pragma once
// WALLTAG.CFG: five lines, and an optional sixth, taken by position, each cleaned of its
// comment and trailing blanks.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doorfile/dos_error.h"
#include "platform/short_string.h"

namespace bbsfile {

inline constexpr std::string_view kConfigFile = "WALLTAG.CFG";

using platform::ShortString;
using platform::Str255;

// Which name a saved message is stamped with (line 6).
enum class NameChoice : std::uint8_t { kReal, kAlias };

struct Config {
  Str255 displayPath;
  Str255 displayHeader;
  Str255 displayFooter;
  std::int32_t messageWidth = 0;  // 50..79 once read
  ShortString<2> bbsType;         // "TG", "RG", "IQ" or "AN" once read
  NameChoice nameChoice = NameChoice::kReal;  // line 6: REAL, empty or missing; or ALIAS
};

// Cuts at the first ";", then drops trailing blanks (0x20 only).
Str255 cleanLine(std::string_view line);

enum class ConfigProblem { kNone, kWidthNotNumeric, kWidthOutOfRange, kBadBbsType, kBadNameChoice };

struct ConfigResult {
  Config config;
  ConfigProblem problem = ConfigProblem::kNone;
  std::optional<doorfile::FileError> fileError;
};
ConfigResult readConfig(const std::string& path);
// The refusal text for a problem, with its pipe codes.
std::string_view problemText(ConfigProblem problem);

}  // namespace bbsfile
