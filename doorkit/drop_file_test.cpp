/*
 * Checks how an argument is resolved to a drop file, against real files in a scratch directory.
 * The fixture writes small files with fixed modification times, so which one is newest never
 * depends on how fast the test runs. Each test then compares the path and kind found with those
 * expected; the last also hands its find to the reader, to see the failure arrive as an error code
 * in the session.
 */
#include "doorkit/drop_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/testing/scratch_directory.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;

class DropFileTest : public ::testing::Test {
 protected:

  // A file modified at `seconds` and `nanoseconds` past a fixed moment.
  std::string put(const std::string& name, long seconds = 0, long nanoseconds = 0) {
    const std::string path = dir_ + name;
    // The temporary stream closes at the end of this statement, so the write is over before the
    // times are set; a later flush would move the modification time to now.
    std::ofstream(path, std::ios::binary) << "x\r\n";
    const timespec times[2] = {{kBase + seconds, nanoseconds}, {kBase + seconds, nanoseconds}};
    EXPECT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    return path;
  }

  static constexpr std::time_t kBase = 1'700'000'000;
  platform::testing::ScratchDirectory scratch_{"walltag-dropfile"};
  // Initialised from scratch_, so it must stay declared after it. The tests append names directly
  // and cut the last character, so the path has to end in a slash.
  std::string dir_ = scratch_.path();
};

TEST_F(DropFileTest, InADirectoryTheNewestWinsToTheNanosecondAndATieGoesToDoorSys) {
  struct Case {
    const char* label;
    const char* doorSys;  // nullptr: none
    long doorSysNs;
    const char* door32Sys;
    long door32SysNs;
    DropFileKind expected;
  };
  // Times 5 and 6 differ by one nanosecond within the same second, so the file system must store
  // nanoseconds: with coarser times the pair would tie and DOOR.SYS would win the third case.
  const Case cases[] = {
      {"DOOR.SYS alone", "DOOR.SYS", 0, nullptr, 0, DropFileKind::kDoorSys},
      {"door32.sys alone, any case", nullptr, 0, "door32.sys", 0, DropFileKind::kDoor32Sys},
      {"DOOR32.SYS one nanosecond newer", "door.sys", 5, "DOOR32.SYS", 6, DropFileKind::kDoor32Sys},
      {"DOOR.SYS one nanosecond newer", "DOOR.SYS", 6, "Door32.Sys", 5, DropFileKind::kDoorSys},
      {"the same time", "DOOR.SYS", 5, "DOOR32.SYS", 5, DropFileKind::kDoorSys},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Files left from the case before would compete with this one's.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    std::string expectedPath;
    if (c.doorSys != nullptr) expectedPath = put(c.doorSys, 0, c.doorSysNs);
    if (c.door32Sys != nullptr) {
      const std::string path = put(c.door32Sys, 0, c.door32SysNs);
      if (c.expected == DropFileKind::kDoor32Sys) expectedPath = path;
    }
    // With and without the closing slash, the path found must be the same.
    for (const std::string& argument : {dir_, dir_.substr(0, dir_.size() - 1)}) {
      const std::optional<DropFile> found = findDropFile(argument);
      ASSERT_TRUE(found);
      EXPECT_EQ(found->kind, c.expected);
      EXPECT_EQ(found->path, expectedPath);
    }
  }
}

TEST_F(DropFileTest, TheArgumentMayNameTheFileItselfWhichAlwaysDecides) {
  const std::string doorSys = put("DOOR.SYS", 0);
  const std::string door32Sys = put("door32.sys", 10);  // newer, but not asked for
  put("drop.txt");
  struct Case {
    std::string argument;
    std::string path;
    DropFileKind kind;
  };
  const Case cases[] = {
      {doorSys, doorSys, DropFileKind::kDoorSys},
      {door32Sys, door32Sys, DropFileKind::kDoor32Sys},
      {dir_ + "DOOR32.SYS", door32Sys, DropFileKind::kDoor32Sys},  // its last name in any case
      {dir_ + "door.sys", doorSys, DropFileKind::kDoorSys},
      {dir_ + "drop.txt", dir_ + "drop.txt", DropFileKind::kDoorSys},  // any other name is DOOR.SYS
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const std::optional<DropFile> found = findDropFile(c.argument);
    ASSERT_TRUE(found);
    // The path keeps the spelling on disk: asking for DOOR32.SYS finds door32.sys.
    EXPECT_EQ(found->path, c.path);
    EXPECT_EQ(found->kind, c.kind);
  }
}

TEST_F(DropFileTest, NothingFoundAndEntriesThatAreNoFiles) {
  EXPECT_FALSE(findDropFile(""));
  // Must run before the subdirectory below is made, which would count as a find.
  EXPECT_FALSE(findDropFile(dir_));
  EXPECT_FALSE(findDropFile(dir_ + "nowhere/"));
  EXPECT_FALSE(findDropFile(dir_ + "DOOR.SYS"));  // neither a file nor a directory
  // A subdirectory named door.sys is found, and then cannot be read.
  fs::create_directory(dir_ + "door.sys");
  const std::optional<DropFile> found = findDropFile(dir_);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->path, dir_ + "door.sys");
  Session session;
  readDropFile(session, *found);
  EXPECT_EQ(session.errorCode, kErrDropFile);
}

}  // namespace
}  // namespace doorkit
