/*
 * Turns the command line into Options or into a reason to stop. parseOptions walks the arguments
 * once, filling fields through the kValueOptions table, and checks the BBS type after the loop.
 * Its result has three forms without options: an error text, the version flag, or neither, which
 * stands for help. knownBbsType also serves the type read from a configuration file, so both
 * sources follow the same rule.
 */
#include "preview/options.h"

#include <array>

#include "platform/ascii.h"

namespace preview {

const std::string_view kUsage =
    "usage: walltag-preview [--type TG|RG|IQ|AN] [--config PATH] [--all] [--png FILE] DISPLAYFILE\n"
    "       walltag-preview --help | --version\n"
    "  shows a display file as the BBS shows it: ANSI on stdout, or a PNG picture\n"
    "  --type     the BBS's colour-code dialect (default: line 5 of the configuration)\n"
    "  --config   the configuration file (default: the first WALLTAG.CFG in the preview's\n"
    "             own directory, the display file's directory, the current directory)\n"
    "  --all      every row of the file, not only the last 25 a caller's screen keeps\n"
    "  --png      write a PNG picture of the screen to FILE instead\n"
    "  --version  the version\n";

namespace {

constexpr std::array<std::string_view, 4> kBbsTypes = {"TG", "RG", "IQ", "AN"};

// Options that take a value, and where the value goes.
struct ValueOption {
  std::string_view name;
  // A pointer to member, so that a new string option needs only a row in the table.
  std::string Options::*field;
};
constexpr std::array<ValueOption, 3> kValueOptions = {{
    {"--type", &Options::bbsType},
    {"--config", &Options::configPath},
    {"--png", &Options::pngPath},
}};

}  // namespace

// Case does not matter: "tg" gives "TG". An unknown type gives an empty string.
std::string knownBbsType(std::string_view type) {
  std::string upper(type);
  for (char& c : upper) c = platform::asciiUpper(c);
  for (std::string_view known : kBbsTypes)
    if (upper == known) return upper;
  return {};
}

ParsedOptions parseOptions(std::span<const std::string_view> arguments) {
  Options options;
  bool haveFile = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // Returns at once, so later arguments are not checked. An error in an earlier argument has
    // already been returned.
    if (argument == "--help" || argument == "-h") return {};
    if (argument == "--version") return {std::nullopt, {}, true};
    if (argument == "--all") {
      options.wholeFile = true;
      continue;
    }
    const ValueOption* valueOption = nullptr;
    for (const ValueOption& candidate : kValueOptions)
      if (argument == candidate.name) valueOption = &candidate;
    if (valueOption) {
      // An empty value is refused because an empty field means that the option was not given.
      if (i + 1 == arguments.size() || arguments[i + 1].empty())
        return {std::nullopt, std::string(argument) + " needs a value"};
      // Steps over the value, so that it is not read as an argument of its own. A value starting
      // with "-" is accepted, and a repeated option replaces the earlier value.
      options.*(valueOption->field) = std::string(arguments[++i]);
      continue;
    }
    // A lone "-" is not an option and is taken as the display file's name.
    if (argument.size() > 1 && argument[0] == '-') return {std::nullopt, "unknown option " + std::string(argument)};
    // haveFile does the counting, not the name, because an empty argument is also accepted as a
    // name.
    if (haveFile) return {std::nullopt, "only one display file can be shown"};
    options.displayFile = std::string(argument);
    haveFile = true;
  }
  if (!haveFile) return {std::nullopt, "no display file given"};
  // Only the last --type is checked: "--type XX --type tg" passes and gives "TG".
  if (!options.bbsType.empty()) {
    const std::string type = knownBbsType(options.bbsType);
    if (type.empty()) return {std::nullopt, "--type must be TG, RG, IQ or AN, not " + options.bbsType};
    options.bbsType = type;
  }
  return {options, {}};
}

}  // namespace preview
