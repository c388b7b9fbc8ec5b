// The door's start-up, run for real: the sysop's screen on a pty read through libvterm.

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ascii.h"
#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"

namespace e2e {
namespace {

// The runs below that get through the start-up use a directory named door.sys, so the
// session then fails to read DOOR.SYS and ends with 254.
constexpr int kExitAfterStartup = 254;
// Expected for a missing argument, a missing drop file and a refused configuration alike, so those
// tests also compare the text shown.
constexpr int kExitPlanned = 255;
// Expected when WALLTAG.CFG is not found; the fatal report must also contain this number.
constexpr int kExitFileMissing = 2;


// A standalone number in a line of text.
bool hasNumber(const std::string& line, int number) {
  // Looks at every occurrence until one has no digit on either side. For 2 in "12 2", the hit at
  // index 1 follows a digit and is passed over; the hit at index 3 ends the line and counts.
  const std::string digits = std::to_string(number);
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = line.find(digits); at != std::string::npos; at = line.find(digits, at + 1)) {
    const std::size_t end = at + digits.size();
    // The position tests come first in each pair, so neither index leaves the string when the
    // number opens or ends the line.
    if ((at == 0 || !isDigit(line[at - 1])) && (end == line.size() || !isDigit(line[end]))) return true;
  }
  return false;
}

// Works on its own copy, so the caller's string keeps its spelling.
std::string lower(std::string text) {
  for (char& c : text) c = platform::asciiLower(c);
  return text;
}

class StartupE2eTest : public ::testing::Test {
 protected:
  std::string validConfig() const {
    // Five lines only, without the optional-looking sixth that the refusal test fills. The path
    // belongs to this fixture's run, even when a test writes the text into another run's
    // directory.
    return configText({run.programDir() + "/automsg.ans", "|15header", "|07footer", "65", "TG"});
  }

  // A drop-file directory whose door.sys is a directory: it passes the existence test, and the
  // run never waits for a caller.
  std::string dropDirectoryWithoutDropFile() const {
    // Creates the directory as a side effect. Called while the arguments of runDoor are built, it
    // has done so before the door starts.
    run.makeDirectory("node1/door.sys");
    return run.path("node1");
  }

  // Runs the door to its end; nothing of the start-up may reach the caller, and with the
  // console shown nothing may reach stderr.
  void runDoor(const std::vector<std::string>& arguments, const DoorRun::Options& options = {}) {
    // A failed ASSERT leaves only this helper; the calling test still goes on to its own checks.
    // The output is compared after the exit, so it covers the whole run.
    ASSERT_TRUE(run.start(arguments, options));
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.received(), "") << run.describe();
    // Without the console the start-up texts go to stderr by design, so an empty stderr is
    // required only with it.
    if (options.console) {
      EXPECT_EQ(run.stderrText(), "") << run.describe();
    }
  }

  // Screen rows count from 1, the vector from 0: with firstRow 1, rows[2] is compared with row 3.
  // EXPECT lets one run report every row that differs.
  void expectRows(int firstRow, const std::vector<std::string>& rows) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int row = firstRow + static_cast<int>(i);
      EXPECT_EQ(run.console().rowText(row), rows[i]) << "row " << row << "\n" << run.describe();
    }
  }

  // The text as it stands on the screen, without colour codes, and only for the fixture's own run.
  // Tests that start a separate DoorRun build the line from that run's path.
  std::string readingConfigLine() const { return "reading config file " + run.path("WALLTAG.CFG"); }

  // GoogleTest makes a new fixture for each test, so no files carry over between tests. Tests with
  // a case table use one DoorRun per case for the same reason.
  DoorRun run;
};

TEST_F(StartupE2eTest, WithoutArgumentShowsBannerAndUsageAndEnds255) {
  runDoor({});
  EXPECT_EQ(run.exitCode(), kExitPlanned);
  expectRows(1, kUsage);
  // The row after the usage must be blank, so an extra line of text there fails the test.
  EXPECT_EQ(run.console().rowText(8), "");
  // "|08W|07a|15LLTAG 1.01 |11- |15the ..."
  struct {
    // Columns count visible characters from 1, as colour codes take no cell. "WaLLTAG 1.01 " fills
    // 13 cells, so the dash is at 14 and "the" starts at 16; column 12 is the last digit of the
    // version.
    int column;
    int colour;
  } const kBannerColours[] = {{1, 8}, {2, 7}, {3, 15}, {12, 15}, {14, 11}, {16, 15}};
  for (const auto& expected : kBannerColours) {
    EXPECT_EQ(run.console().foreground(1, expected.column).pc, expected.colour) << "column " << expected.column;
  }
  EXPECT_EQ(run.console().foreground(3, 1).pc, 12);  // the usage complaint in light red
  // Rows 5 and 7 hold kUsage[4] and kUsage[6], which have colours of their own.
  EXPECT_EQ(run.console().foreground(5, 1).pc, 11);
  EXPECT_EQ(run.console().foreground(7, 1).pc, 14);
  EXPECT_FALSE(run.exists("WALLTAG.DAT")) << "no file may be touched without an argument";
}

TEST_F(StartupE2eTest, MissingDropFileEnds255BeforeTheConfigIsRead) {
  struct Case {
    const char* name;
    std::string argument;
  };
  // The fixture's run is never started here; it only lends its directories as arguments to the
  // runs made in the loop.
  run.makeDirectory("empty");
  run.makeDirectory("near");
  // Holds proper drop-file text, so only the name can be the reason for refusal; a lookup by
  // prefix would accept it.
  run.writeFile("near/door.sys.bak", doorSysText(DoorSys{}));
  const Case cases[] = {
      {"empty directory", run.path("empty")},
      {"only a similar name", run.path("near") + "/"},
      {"no such directory", run.path("absent")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun each;
    // A usable configuration is in place, so the missing "reading config file" line shows that the
    // run stopped before looking for it.
    each.writeFile("WALLTAG.CFG", configText({each.path("automsg.ans"), "h", "f", "65", "TG"}));
    ASSERT_TRUE(each.start({c.argument}));
    ASSERT_TRUE(each.waitExit());
    EXPECT_EQ(each.exitCode(), kExitPlanned);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(each.console().rowText(static_cast<int>(i) + 1),
                (std::vector<std::string>{kBanner, "", kNoDropFile})[i])
          << each.describe();
    }
    EXPECT_EQ(each.console().foreground(3, 1).pc, 12);
    EXPECT_FALSE(each.console().contains("reading config file")) << each.describe();
    EXPECT_FALSE(each.exists("WALLTAG.DAT"));
  }
}

TEST_F(StartupE2eTest, AnyEntryNamedDoorSysPassesAndTheConfigIsReadNext) {
  // The entry is the name created inside node1, as a directory or as a file with drop-file text;
  // trailingSlash changes only the argument.
  struct Case {
    const char* name;
    const char* entry;
    bool directory;
    bool trailingSlash;
  };
  const Case cases[] = {
      {"DOOR.SYS, argument with a slash", "DOOR.SYS", false, true},
      {"door.sys, argument without one", "door.sys", false, false},
      {"mixed case", "Door.Sys", false, false},
      // DOOR.SYS itself cannot be read then; that surfaces only after the configuration.
      {"a directory named door.sys", "door.sys", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun each;
    each.makeDirectory("node1");
    if (c.directory) {
      each.makeDirectory(std::string("node1/") + c.entry);
    } else {
      each.writeFile(std::string("node1/") + c.entry, doorSysText(DoorSys{}));
    }
    ASSERT_TRUE(each.start({each.path("node1") + (c.trailingSlash ? "/" : "")}));
    ASSERT_TRUE(each.waitExit());
    // No configuration here, so the run ends on it.
    EXPECT_EQ(each.exitCode(), kExitFileMissing) << each.describe();
    // This line on row 3 is the sign that the entry was accepted; a refusal would show kNoDropFile
    // there.
    EXPECT_EQ(each.console().rowText(3), "reading config file " + each.path("WALLTAG.CFG")) << each.describe();
  }
}

TEST_F(StartupE2eTest, DirectoryNamedDoorSysWithAValidConfigGetsThroughTheStartup) {
  run.writeFile("WALLTAG.CFG", validConfig());
  runDoor({dropDirectoryWithoutDropFile()});
  // A refused configuration would give 255 and a missing one 2, so this code tells that the run
  // got past both.
  EXPECT_EQ(run.exitCode(), kExitAfterStartup) << run.describe();
  expectRows(1, {kBanner, "", readingConfigLine()});
}

TEST_F(StartupE2eTest, MissingConfigShowsItsFullPathThenTheFatalReportAndEnds2) {
  runDoor({dropDirectoryWithoutDropFile()});
  EXPECT_EQ(run.exitCode(), kExitFileMissing);
  expectRows(1, {kBanner, "", readingConfigLine(), ""});
  // "|07reading config file |15<path>|07"
  EXPECT_EQ(run.console().foreground(3, 1).pc, 7);
  // "reading config file " is 20 characters long, so the path starts in column 21.
  EXPECT_EQ(run.console().foreground(3, 21).pc, 15);
  const std::vector<std::string> lines = run.console().lines();
  // Guards lines[4], which is screen row 5: the report follows the blank row 4.
  ASSERT_GE(lines.size(), 5u);
  // The report's wording is left open; only the exit code as a number of its own and the full path
  // are required.
  EXPECT_TRUE(hasNumber(lines[4], kExitFileMissing)) << run.describe();
  EXPECT_NE(lines[4].find(run.path("WALLTAG.CFG")), std::string::npos) << run.describe();
  // The report must fit on one row, with nothing below it.
  for (std::size_t i = 5; i < lines.size(); ++i) EXPECT_EQ(lines[i], "") << "line " << i + 1;
  EXPECT_FALSE(run.exists("WALLTAG.DAT"));
}

TEST_F(StartupE2eTest, ConfigIsLookedUpInTheProgramDirectoryNotTheWorkingDirectory) {
  DoorRun elsewhere;  // only its directory is used, as the working directory
  elsewhere.writeFile("WALLTAG.CFG", validConfig());
  DoorRun::Options options;
  options.workingDirectory = elsewhere.programDir();
  runDoor({dropDirectoryWithoutDropFile()}, options);
  // Had the file in the working directory been taken, the run would have got through the start-up
  // and ended with 254.
  EXPECT_EQ(run.exitCode(), kExitFileMissing) << run.describe();
  EXPECT_FALSE(elsewhere.exists("WALLTAG.DAT"));
}

TEST_F(StartupE2eTest, ConfigRefusalsShowTheirTextInLightRedAndEnd255) {
  struct Case {
    const char* name;
    const char* width;
    const char* bbsType;
    const char* nameChoice;  // line 6
    std::string message;
  };
  // Rows with two errors fix the order of the checks: "sixty" with "XX" must report the width, and
  // "WC" with "ALAIS" the BBS type before the name choice.
  const Case cases[] = {
      // The width is checked first: a bad type as well shows only the width message.
      {"width not numeric", "sixty", "XX", "", kNotNumeric},
      {"width 49", "49", "TG", "", kOutOfRange},
      {"bad BBS type", "65", "WC", "ALAIS", kBadBbsType},
      // A typo must never publish real names.
      {"line 6 neither ALIAS nor REAL", "65", "TG", "ALAIS", kBadNameChoice},
  };
  // All four refusals, so that each case can also require the other three to be absent.
  const std::string messages[] = {kNotNumeric, kOutOfRange, kBadBbsType, kBadNameChoice};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun each;
    each.writeFile("WALLTAG.CFG",
                   configText({each.path("automsg.ans"), "head", "foot", c.width, c.bbsType, c.nameChoice}));
    each.makeDirectory("node1/door.sys");
    ASSERT_TRUE(each.start({each.path("node1")}));
    ASSERT_TRUE(each.waitExit());
    EXPECT_EQ(each.exitCode(), kExitPlanned);
    // The refusal stands on row 5 between two blank rows, which is why the colour check below
    // reads row 5.
    const std::vector<std::string> expected = {kBanner, "", "reading config file " + each.path("WALLTAG.CFG"), "",
                                               c.message, ""};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(each.console().rowText(static_cast<int>(i) + 1), expected[i]) << each.describe();
    }
    EXPECT_EQ(each.console().foreground(5, 1).pc, 12);
    for (const std::string& other : messages) {
      if (other != c.message) {
        EXPECT_FALSE(each.console().contains(other)) << other;
      }
    }
    EXPECT_FALSE(each.exists("WALLTAG.DAT")) << "a refused configuration ends before the message file";
    EXPECT_EQ(each.received(), "");
    EXPECT_EQ(each.stderrText(), "");
  }
}

TEST_F(StartupE2eTest, MissingMessageFileIsCreatedEmpty) {
  run.writeFile("WALLTAG.CFG", validConfig());
  runDoor({dropDirectoryWithoutDropFile()});
  EXPECT_EQ(run.exitCode(), kExitAfterStartup) << run.describe();
  ASSERT_TRUE(run.exists("WALLTAG.DAT")) << "created with that spelling";
  // Zero bytes means zero records: the new file gets no blank first record.
  EXPECT_EQ(run.readFile("WALLTAG.DAT"), "");
}

TEST_F(StartupE2eTest, ExistingMessageFileIsLeftUntouched) {
  struct Case {
    const char* name;
    const char* fileName;
  };
  // A lower-case name counts as the message file too: no second one may appear beside it.
  const Case cases[] = {{"WALLTAG.DAT", "WALLTAG.DAT"}, {"walltag.dat", "walltag.dat"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun each;
    std::string records;
    // Fills two records of 1,536 bytes with 3, 10, 17 and so on, wrapping at 256. At every
    // multiple of 256 the value is 3 again, so each field starts with the length byte 3.
    for (int i = 0; i < 1536 * 2; ++i) records += static_cast<char>((i * 7 + 3) & 0xFF);
    each.writeFile(c.fileName, records);
    // Access time and modification time, both set far in the past so that any later write shows.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    // Must come after writeFile, which would renew the time, and before the door starts.
    ASSERT_EQ(utimensat(AT_FDCWD, each.path(c.fileName).c_str(), old, 0), 0);
    each.writeFile("WALLTAG.CFG", configText({each.path("automsg.ans"), "h", "f", "65", "TG"}));
    each.makeDirectory("node1/door.sys");
    ASSERT_TRUE(each.start({each.path("node1")}));
    ASSERT_TRUE(each.waitExit());
    EXPECT_EQ(each.exitCode(), kExitAfterStartup) << each.describe();
    EXPECT_EQ(each.readFile(c.fileName), records);
    // The keyword struct is needed because the function stat has the same name.
    struct stat info {};
    ASSERT_EQ(stat(each.path(c.fileName).c_str(), &info), 0);
    // Catches a rewrite with identical bytes, which the content comparison above cannot see.
    EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
    // Only the lower-case row can check for a second file; in the other row this name is the
    // message file itself.
    if (std::string(c.fileName) != "WALLTAG.DAT") {
      EXPECT_FALSE(each.exists("WALLTAG.DAT"));
    }
  }
}

TEST_F(StartupE2eTest, LowerCaseConfigFileIsFound) {
  run.writeFile("walltag.cfg", validConfig());
  runDoor({dropDirectoryWithoutDropFile()});
  EXPECT_EQ(run.exitCode(), kExitAfterStartup) << run.describe();
  // The shown path is the program directory's; the name may be spelled either way.
  const std::string shown = run.console().rowText(3);
  // Both sides are lowered because the directory part may hold capitals too; lowering only the
  // shown text could then never match.
  EXPECT_EQ(lower(shown), lower(readingConfigLine())) << run.describe();
  EXPECT_TRUE(run.exists("WALLTAG.DAT"));
  EXPECT_FALSE(run.exists("WALLTAG.CFG")) << "the configuration is never written";
}

// Without DOORKIT_CONSOLE nothing shows the screen: a sysop learns why the run failed from stderr.
TEST_F(StartupE2eTest, WithoutConsoleStartupFailuresGoToStderrAsPlainText) {
  // How far each run gets: no argument at all, a directory without door.sys, a configuration with
  // a refused width, or none to read.
  enum class Setup { kNoArgument, kNoDropDirectoryEntry, kRefusedConfig, kNoConfig };
  struct Case {
    const char* name;
    Setup setup;
    int exitCode;
    std::vector<std::string> lines;  // the non-empty lines, in order; for kNoConfig all but the report
  };
  const Case cases[] = {
      {"no argument", Setup::kNoArgument, kExitPlanned,
       {kBanner, kUsage[2], kUsage[4], kUsage[6]}},
      {"no door.sys", Setup::kNoDropDirectoryEntry, kExitPlanned, {kBanner, kNoDropFile}},
      {"refused configuration", Setup::kRefusedConfig, kExitPlanned,
       {kBanner, "reading config file <config>", kOutOfRange}},
      {"no configuration", Setup::kNoConfig, kExitFileMissing, {kBanner, "reading config file <config>"}},
  };
  // Built by a lambda called on the spot, so the options can be const and shared by all cases.
  const DoorRun::Options noConsole = [] {
    DoorRun::Options options;
    options.console = false;
    return options;
  }();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun each;
    std::vector<std::string> arguments;
    // kNoArgument matches neither branch and leaves the argument list empty. The two configuration
    // cases need a door.sys entry to get past the existence test.
    if (c.setup == Setup::kNoDropDirectoryEntry) {
      each.makeDirectory("node1");
      arguments = {each.path("node1")};
    } else if (c.setup != Setup::kNoArgument) {
      each.makeDirectory("node1/door.sys");
      arguments = {each.path("node1")};
    }
    if (c.setup == Setup::kRefusedConfig) {
      // The width 80 is the one wrong value here and leads to kOutOfRange.
      each.writeFile("WALLTAG.CFG", configText({each.path("automsg.ans"), "h", "f", "80", "TG"}));
    }
    ASSERT_TRUE(each.start(arguments, noConsole));
    ASSERT_TRUE(each.waitExit());
    EXPECT_EQ(each.exitCode(), c.exitCode);
    EXPECT_EQ(each.received(), "") << "the caller's line gets nothing of the start-up";

    const std::string& text = each.stderrText();
    // An escape sequence would fail here, as ESC is 0x1B. Taking the bytes as unsigned keeps those
    // from 0x80 up from counting as negative.
    for (unsigned char byte : text) {
      ASSERT_TRUE(byte >= 0x20 || byte == '\n' || byte == '\r' || byte == '\t')
          << "control byte " << int{byte} << " in stderr: " << each.describe();
    }
    std::vector<std::string> got;
    std::size_t start = 0;
    // Splits into non-empty lines: "a\r\n\r\nb" gives "a" and "b".
    while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      // A last line without a line feed still counts; start then passes the end and the loop
      // stops.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // The CR goes before the test for emptiness, or a bare "\r\n" would count as a line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) got.push_back(line);
      start = end + 1;
    }
    std::vector<std::string> expected = c.lines;
    // The case table is built before any run exists, so the real path replaces the placeholder
    // here.
    for (std::string& line : expected) {
      if (line == "reading config file <config>") line = "reading config file " + each.path("WALLTAG.CFG");
    }
    if (c.setup == Setup::kNoConfig) {
      // Exactly one line more than the listed ones, which also ensures that back() has a line to
      // return.
      ASSERT_EQ(got.size(), expected.size() + 1) << each.describe();
      EXPECT_TRUE(hasNumber(got.back(), kExitFileMissing)) << got.back();
      EXPECT_NE(got.back().find(each.path("WALLTAG.CFG")), std::string::npos) << got.back();
      // The report has been checked by its parts; without it the remaining lines can be compared
      // as a whole.
      got.pop_back();
    }
    EXPECT_EQ(got, expected) << each.describe();
  }
}

}  // namespace
}  // namespace e2e
