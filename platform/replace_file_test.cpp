/*
 * Checks replaceFile on real files: a replacement that works, a rename that fails and a directory
 * that does not exist. Each test gets its own temporary directory, which the fixture's destructor
 * removes with its contents. The read and write helpers take names inside that directory and work
 * in binary, so bytes compare exactly.
 */
#include "platform/replace_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

class ReplaceFileTest : public ::testing::Test {
 protected:
  ReplaceFileTest() {
    // mkdtemp writes the chosen name over the X's, so it needs a string it may change.
    std::string pattern = (std::filesystem::temp_directory_path() / "walltag-replace-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern + "/";
  }
  ~ReplaceFileTest() override { std::filesystem::remove_all(dir_); }

  std::string read(const std::string& name) {
    std::ifstream in(dir_ + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }

  std::string dir_;
};

TEST_F(ReplaceFileTest, ReplacesContentAndKeepsMode) {
  write("target", "old content that is longer");
  ASSERT_EQ(::chmod((dir_ + "target").c_str(), 0604), 0);
  write("target.tmp", "stale");
  // A read-only leftover: an ordinary user could not open it for writing, so it has to be removed
  // first.
  ASSERT_EQ(::chmod((dir_ + "target.tmp").c_str(), 0400), 0);

  // The explicit length keeps the NUL and what follows it: 3 + 1 + 5 = 9 bytes.
  const std::string content("new\0bytes", 9);
  ASSERT_EQ(replaceFile(dir_ + "target", dir_ + "target.tmp", content), std::nullopt);
  EXPECT_EQ(read("target"), content);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "target.tmp"));
  struct stat info {};
  ASSERT_EQ(::stat((dir_ + "target").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0604u);

  // Empty content must still create the file.
  ASSERT_EQ(replaceFile(dir_ + "fresh", dir_ + "fresh.tmp", ""), std::nullopt);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "fresh"));
}

TEST_F(ReplaceFileTest, FailedRenameLeavesTargetAndNoTemporary) {
  std::filesystem::create_directories(dir_ + "target/inside");  // a non-empty directory cannot be renamed over
  const auto error = replaceFile(dir_ + "target", dir_ + "target.tmp", "data");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->op, FileOp::kRename);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "target/inside"));
  EXPECT_FALSE(std::filesystem::exists(dir_ + "target.tmp"));
}

TEST_F(ReplaceFileTest, MissingDirectoryIsDosError) {
  const auto error = replaceFile(dir_ + "no/target", dir_ + "no/target.tmp", "data");
  ASSERT_TRUE(error);
  // DOS error 3 is "path not found"; it comes from creating the temporary file, before any rename.
  EXPECT_EQ(error->number, 3);
  EXPECT_EQ(error->op, FileOp::kCreate);
}

}  // namespace
}  // namespace platform
