/*
 * Exercises name lookup and the program directory, mostly against real entries in a scratch
 * directory. The fixture supplies a directory prefix, and a successful lookup is expected to
 * return that prefix plus the spelling found on disk. Names that differ only in case must be able
 * to exist side by side, so the file system has to be case-sensitive. The program directory tests
 * also depend on the process's own working directory and executable.
 */
#include "doorfile/file_lookup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/testing/scratch_directory.h"

namespace doorfile {
namespace {

class FileLookupTest : public ::testing::Test {
 protected:
  void touch(const std::string& name) { std::ofstream(dir_ + name) << "x"; }

  platform::testing::ScratchDirectory scratch_{"walltag-lookup"};
  // Initialised from scratch_, so it must stay declared after it. Names are joined to it directly,
  // so it has to end in a slash.
  std::string dir_ = scratch_.path();
};

TEST_F(FileLookupTest, MatchesWithoutRegardToCase) {
  struct Case {
    const char* present;
    const char* asked;
  };
  const Case cases[] = {
      {"door.sys", "DOOR.SYS"}, {"DOOR.SYS", "door.sys"}, {"Door.Sys", "door.sys"}, {"door.sys", "door.sys"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.present) + " asked as " + c.asked);
    touch(c.present);
    EXPECT_EQ(findEntry(dir_, c.asked), dir_ + c.present);
    EXPECT_EQ(lookupPath(dir_, c.asked), dir_ + c.present);
    // Leaves one spelling at a time: a leftover "door.sys" would be the exact match for the second
    // case.
    std::filesystem::remove(dir_ + c.present);
  }
}

// Upper case sorts before lower case in ASCII, so "dOOR.sYS" gets "DOOR.SYS", the lowest of the
// three.
TEST_F(FileLookupTest, ExactSpellingWins) {
  touch("door.sys");
  touch("DOOR.SYS");
  touch("Door.Sys");
  EXPECT_EQ(findEntry(dir_, "DOOR.SYS"), dir_ + "DOOR.SYS");
  EXPECT_EQ(findEntry(dir_, "door.sys"), dir_ + "door.sys");
  EXPECT_EQ(findEntry(dir_, "Door.Sys"), dir_ + "Door.Sys");
  // No exact spelling: the same one every time, whatever the directory order.
  EXPECT_EQ(findEntry(dir_, "dOOR.sYS"), dir_ + "DOOR.SYS");
}

TEST_F(FileLookupTest, SubdirectoryCountsAndMissingGivesSpellingAsAsked) {
  std::filesystem::create_directory(dir_ + "door.sys");
  EXPECT_EQ(findEntry(dir_, "DOOR.SYS"), dir_ + "door.sys");

  EXPECT_FALSE(findEntry(dir_, "WALLTAG.DAT"));
  EXPECT_EQ(lookupPath(dir_, "WALLTAG.DAT"), dir_ + "WALLTAG.DAT");
  EXPECT_FALSE(findEntry(dir_, "door.sy"));  // no prefix matches
  EXPECT_FALSE(findEntry(dir_ + "gone/", "door.sys"));
  // The slash alone rules this name out, before the directory is opened.
  EXPECT_FALSE(findEntry(dir_, "door.sys/x"));
}

TEST_F(FileLookupTest, ProgramDirectoryIsAbsoluteAndEndsInSlash) {
  EXPECT_EQ(programDirectory("/bbs/doors/walltag"), "/bbs/doors/");
  EXPECT_EQ(programDirectory("/bbs//doors/./walltag"), "/bbs/doors/");
  EXPECT_EQ(programDirectory("/walltag"), "/");
  EXPECT_EQ(programDirectory("/bbs/../doors/walltag"), "/bbs/../doors/");

  const std::string cwd = std::filesystem::current_path().string();
  // At the root a plain cwd + "/" would give "//", which the normalised result never contains.
  const std::string base = cwd == "/" ? "/" : cwd + "/";
  EXPECT_EQ(programDirectory("./walltag"), base);
  EXPECT_EQ(programDirectory("doors/walltag"), base + "doors/");
  EXPECT_EQ(programDirectory("./doors/./walltag"), base + "doors/");
}

TEST_F(FileLookupTest, BareNameFallsBackToExecutable) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(programDirectory("walltag"), exe.substr(0, exe.find_last_of('/') + 1));
  // A null argv[0] is treated as an empty name: no slash, so the same fallback.
  EXPECT_EQ(programDirectory(nullptr), programDirectory("walltag"));
}

TEST_F(FileLookupTest, ProgramDirectoryThroughSymlinkKeepsTheLinksDirectory) {
  // One installed binary linked into a door directory: that directory is the
  // program's, not the binary's.
  std::filesystem::create_directory(dir_ + "install");
  std::filesystem::create_directory(dir_ + "door");
  std::ofstream(dir_ + "install/walltag") << "binary";
  std::filesystem::create_symlink(dir_ + "install/walltag", dir_ + "door/walltag");
  const std::string started = dir_ + "door/walltag";
  EXPECT_EQ(programDirectory(started.c_str()), dir_ + "door/");
  EXPECT_NE(std::filesystem::canonical(started).parent_path().string() + "/", dir_ + "door/");

  const std::string saved = std::filesystem::current_path().string();
  std::filesystem::current_path(dir_ + "door");
  // Read back after the change, because the system may report the directory with symlinks
  // resolved, unlike dir_.
  const std::string here = std::filesystem::current_path().string() + "/";
  EXPECT_EQ(programDirectory("./walltag"), here);
  std::filesystem::current_path(saved);
}

}  // namespace
}  // namespace doorfile
