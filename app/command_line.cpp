/*
 * Turns the arguments into a CommandLine without printing or exiting, so the caller decides what
 * to do about a bad one. The first argument is looked up in a table, then the argument count and,
 * for an option that needs one, the number are checked. badArgument is a view into argv, so argv
 * must outlive the result.
 */
#include "app/command_line.h"

#include <cstdint>
#include <string>

namespace walltag {

namespace {

struct Option {
  std::string_view name;
  Command command;
  bool takesNumber;
};

constexpr Option kOptions[] = {
    {"--list", Command::kList, false},       {"--delete", Command::kDelete, true},
    {"--rebuild", Command::kRebuild, false}, {"--check", Command::kCheck, false},
    {"--import", Command::kImport, false},   {"--export", Command::kExport, false},
    {"--help", Command::kHelp, false},       {"--version", Command::kVersion, false},
};

// A message number: decimal digits only, 1 or more, not absurdly long.
bool parseNumber(std::string_view text, std::size_t& number) {
  // Nine digits give at most 999999999, which fits 32 bits, so the sum below cannot overflow.
  // Leading zeros count towards the limit.
  constexpr std::size_t kMaxDigits = 9;
  if (text.empty() || text.size() > kMaxDigits) return false;
  number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  return number >= 1;
}

constexpr std::string_view kUsage =
    "usage: walltag DROPFILE-DIRECTORY     run the door for the caller in DROPFILE-DIRECTORY/DOOR.SYS\n"
    "       walltag --list                 show the stored messages, numbered, oldest first\n"
    "       walltag --delete N             remove message N and rebuild the display file\n"
    "       walltag --rebuild              rewrite the display file from WALLTAG.DAT and the template\n"
    "       walltag --check                check the configuration, template, messages and display directory\n"
    "       walltag --import               take in the posts other boards sent (WALLTAG.NET)\n"
    "       walltag --export               send this board's posts that did not go out yet (WALLTAG.NET)\n"
    "       walltag --help | --version\n"
    "The door's files are read in the directory of the path walltag was started by.\n";

}  // namespace

std::string_view usageText() { return kUsage; }

CommandLine parseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  if (argc < 2 || argv[1] == nullptr) return line;
  const std::string_view first = argv[1];
  if (!first.starts_with("--")) return line;
  // Starts out as bad usage, so an unknown option needs no step of its own after the loop; only a
  // full match clears it.
  line.command = Command::kBadUsage;
  line.badArgument = first;
  for (const Option& option : kOptions) {
    if (option.name != first) continue;
    // The count includes the program's name: "--delete 3" makes argc 3, so argv[3] is the first
    // argument too many.
    const int wanted = option.takesNumber ? 3 : 2;
    if (argc > wanted) {
      line.badArgument = argv[wanted];
      return line;
    }
    if (option.takesNumber) {
      if (argc < 3 || !parseNumber(argv[2], line.messageNumber)) {
        // parseNumber may stop halfway: "2x" leaves 2 behind, so the number is put back to 0.
        line.messageNumber = 0;
        line.badArgument = argc < 3 ? first : std::string_view(argv[2]);
        return line;
      }
    }
    line.command = option.command;
    line.badArgument = {};
    return line;
  }
  return line;
}

}  // namespace walltag
