#pragma once
// The command line: a drop-file directory for a caller's run, or a maintenance option.
#include <cstddef>
#include <string_view>

namespace walltag {

enum class Command {
  kDoor,     // a caller's run: the first argument is the DOOR.SYS directory (or missing)
  kList,     // --list
  kDelete,   // --delete N
  kRebuild,  // --rebuild
  kCheck,    // --check
  kImport,   // --import: take in what the echo area brought
  kExport,   // --export: send the posts that did not go out
  kHelp,     // --help
  kVersion,  // --version
  kBadUsage, // an option that is unknown, lacks its number or has extra arguments
};

struct CommandLine {
  Command command = Command::kDoor;
  std::size_t messageNumber = 0;  // --delete: 1 = the oldest stored message
  std::string_view badArgument;   // kBadUsage: the argument at fault
};

// Only a first argument starting with "--" is an option; anything else is the door's
// directory as before (a directory of that name is reached as "./--name").
CommandLine parseCommandLine(int argc, const char* const* argv);

// The --help text, ending in a line end.
std::string_view usageText();

}  // namespace walltag
