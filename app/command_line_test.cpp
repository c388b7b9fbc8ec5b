/*
 * Runs parseCommandLine over a table of argument lists and compares the command, the number and
 * the argument at fault for each row. No row needs files or a terminal, since the parser only
 * looks at its arguments.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace walltag {
namespace {

TEST(CommandLineTest, OptionsOrTheDoorsDirectory) {
  struct Case {
    std::vector<const char*> args;  // after the program's own name
    Command command;
    std::size_t number;
    std::string bad;
  };
  const Case cases[] = {
      {{}, Command::kDoor, 0, ""},
      {{"/bbs/node1"}, Command::kDoor, 0, ""},
      {{"/bbs/node1", "--list"}, Command::kDoor, 0, ""},  // only the first argument is looked at
      {{"-x"}, Command::kDoor, 0, ""},                    // a directory name, as before
      {{"--list"}, Command::kList, 0, ""},
      {{"--rebuild"}, Command::kRebuild, 0, ""},
      {{"--check"}, Command::kCheck, 0, ""},
      {{"--help"}, Command::kHelp, 0, ""},
      {{"--version"}, Command::kVersion, 0, ""},
      {{"--delete", "3"}, Command::kDelete, 3, ""},
      {{"--delete", "007"}, Command::kDelete, 7, ""},
      {{"--delete"}, Command::kBadUsage, 0, "--delete"},
      {{"--delete", "0"}, Command::kBadUsage, 0, "0"},
      {{"--delete", "-1"}, Command::kBadUsage, 0, "-1"},
      {{"--delete", "2x"}, Command::kBadUsage, 0, "2x"},
      {{"--delete", "1234567890"}, Command::kBadUsage, 0, "1234567890"},
      {{"--delete", "1", "2"}, Command::kBadUsage, 0, "2"},
      {{"--list", "extra"}, Command::kBadUsage, 0, "extra"},
      {{"--LIST"}, Command::kBadUsage, 0, "--LIST"},
      {{"--"}, Command::kBadUsage, 0, "--"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"walltag"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // Ends the array with a null pointer as main's argv does, and the size less one keeps it out
    // of argc: "walltag --delete 3" makes four entries and an argc of 3.
    argv.push_back(nullptr);
    const CommandLine line = parseCommandLine(static_cast<int>(argv.size() - 1), argv.data());
    // Names the row by its first argument when a check fails, since the checks below are shared by
    // the whole table; an empty list has no args[0] to show.
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    EXPECT_EQ(line.command, c.command);
    EXPECT_EQ(line.messageNumber, c.number);
    EXPECT_EQ(line.badArgument, c.bad);
  }
}

}  // namespace
}  // namespace walltag
