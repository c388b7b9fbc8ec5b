#pragma once
// walltag-preview's command line.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace preview {

struct Options {
  std::string displayFile;
  std::string bbsType;     // "TG", "RG", "IQ" or "AN" from --type; empty: the configuration's
  std::string configPath;  // --config; empty: the first WALLTAG.CFG found (config_search.h)
  std::string pngPath;     // --png; empty: ANSI to stdout
  bool wholeFile = false;  // --all: every row, not only the last 25
};

struct ParsedOptions {
  std::optional<Options> options;  // none for --help, --version or an error
  std::string error;               // empty for --help and --version
  bool version = false;            // --version
};

// `arguments` without the program name.
ParsedOptions parseOptions(std::span<const std::string_view> arguments);

// "TG", "RG", "IQ" or "AN" for a type written in any case, else empty.
std::string knownBbsType(std::string_view type);

extern const std::string_view kUsage;

// Exit codes.
inline constexpr int kExitShown = 0;
inline constexpr int kExitFailed = 1;  // a file could not be read or written, or no usable type
inline constexpr int kExitUsage = 2;

}  // namespace preview
