/*
 * Checks that replacing a file leaves either the old or the new bytes, the right mode and no
 * temporary behind. Most tests go through replaceFile(); one drives prepare() and commit()
 * separately to look at the state between them. The failure tests also check which step is named
 * in the error, since that shows how far the replacement got.
 */
#include "doorfile/replace_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/testing/scratch_directory.h"

namespace doorfile {
namespace {

class ReplaceFileTest : public ::testing::Test {
 protected:
  std::string read(const std::string& name) {
    // A file that cannot be opened reads as an empty string, so existence has to be checked
    // separately.
    std::ifstream in(dir_ + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }

  platform::testing::ScratchDirectory scratch_{"walltag-replace"};
  // File names are appended without a separator, so this path must end in "/".
  std::string dir_ = scratch_.path();
};

TEST_F(ReplaceFileTest, ReplacesContentAndKeepsMode) {
  write("target", "old content that is longer");
  // 0604 is not what a new file gets under a usual umask (0666 less 022 is 0644), so finding it
  // later proves the mode was copied.
  ASSERT_EQ(::chmod((dir_ + "target").c_str(), 0604), 0);
  write("target.tmp", "stale");
  // A read-only leftover could not simply be reopened for writing by an ordinary user; unlinking
  // it needs only write access to the directory.
  ASSERT_EQ(::chmod((dir_ + "target.tmp").c_str(), 0400), 0);

  // The explicit length keeps the NUL and what follows; without it the string would stop at "new".
  const std::string content("new\0bytes", 9);
  ASSERT_EQ(replaceFile(dir_ + "target", dir_ + "target.tmp", content), std::nullopt);
  EXPECT_EQ(read("target"), content);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "target.tmp"));
  struct stat info {};
  ASSERT_EQ(::stat((dir_ + "target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);

  // No old file to take a mode from and no bytes to write, yet the file must still be created.
  ASSERT_EQ(replaceFile(dir_ + "fresh", dir_ + "fresh.tmp", ""), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fresh"));
}

// A symlink under the target's name lends nothing, not even a world-writable file's mode.
TEST_F(ReplaceFileTest, SymlinkedTargetGetsTheNewFileMode) {
  write("planted", "theirs");
  ASSERT_EQ(::chmod((dir_ + "planted").c_str(), 0666), 0);
  ASSERT_EQ(::symlink((dir_ + "planted").c_str(), (dir_ + "target").c_str()), 0);
  // A fixed umask makes the expected mode the same everywhere: 0666 less 022 is 0644.
  const mode_t mask = ::umask(022);
  ASSERT_EQ(replaceFile(dir_ + "target", dir_ + "target.tmp", "ours"), std::nullopt);
  ::umask(mask);
  struct stat info {};
  ASSERT_EQ(::lstat((dir_ + "target").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode)) << "the link itself is replaced";
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_EQ(read("planted"), "theirs");
}

// Prepared but not committed: the target stays, and the temporary goes with the object.
TEST_F(ReplaceFileTest, PreparedReplacementChangesNothingUntilCommitted) {
  write("target", "old");
  {
    // Leaving the scope without commit() makes the destructor unlink the temporary.
    FileReplacement replacement;
    ASSERT_EQ(replacement.prepare(dir_ + "target", dir_ + "target.tmp", "new"), std::nullopt);
    EXPECT_EQ(read("target.tmp"), "new");
    EXPECT_EQ(read("target"), "old");
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ + "target.tmp"));
  EXPECT_EQ(read("target"), "old");

  FileReplacement replacement;
  ASSERT_EQ(replacement.prepare(dir_ + "target", dir_ + "target.tmp", "new"), std::nullopt);
  ASSERT_EQ(replacement.commit(), std::nullopt);
  EXPECT_EQ(read("target"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir_ + "target.tmp"));
}

TEST_F(ReplaceFileTest, FailedRenameLeavesTargetAndNoTemporary) {
  std::filesystem::create_directories(dir_ + "target/inside");  // a non-empty directory cannot be renamed over
  // The temporary is written in full before the rename fails, so commit() has to remove it.
  const auto error = replaceFile(dir_ + "target", dir_ + "target.tmp", "data");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->op, FileOp::kRename);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "target/inside"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "target.tmp"));
}

TEST_F(ReplaceFileTest, MissingDirectoryIsDosError) {
  const auto error = replaceFile(dir_ + "no/target", dir_ + "no/target.tmp", "data");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 3);
  // Unlinking a stale temporary fails with ENOENT here, which is tolerated, so the first error
  // reported is that of creating the new one.
  EXPECT_EQ(error->op, FileOp::kCreate);
}

}  // namespace
}  // namespace doorfile
