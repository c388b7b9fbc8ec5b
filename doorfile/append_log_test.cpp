#include "doorfile/append_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "platform/testing/scratch_directory.h"

namespace doorfile {
namespace {

class AppendLogTest : public ::testing::Test {
 protected:
  std::string read(const std::string& name) const {
    std::ifstream in(dir + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir + name); }
  AppendLog log(std::size_t limit = AppendLog::kDefaultLimit, int lockWaitMs = AppendLog::kLockWaitMs) const {
    return AppendLog(dir + "WALLTAG.LOG", dir + "WALLTAG.LOG.1", limit, lockWaitMs);
  }

  platform::testing::ScratchDirectory scratch_{"walltag-log"};
  std::string dir = scratch_.path();
};

TEST_F(AppendLogTest, AppendsEachLineWithAnLfAndCreatesTheFile) {
  AppendLog a = log();
  EXPECT_TRUE(a.append("first"));
  EXPECT_TRUE(log().append("second"));  // another writer, as another node
  EXPECT_EQ(read("WALLTAG.LOG"), "first\nsecond\n");
  EXPECT_FALSE(exists("WALLTAG.LOG.1"));
}

// A line that would take the log past the limit goes to a fresh log; the full one is
// renamed aside, replacing an older one. A line longer than the limit still gets written.
TEST_F(AppendLogTest, RotatesBeforeALineThatWouldPassTheLimit) {
  AppendLog a = log(12);
  EXPECT_TRUE(a.append("aaaaa"));  // 6 bytes
  EXPECT_TRUE(a.append("bbbbb"));  // 12: exactly at the limit, still here
  EXPECT_TRUE(a.append("ccccc"));
  EXPECT_EQ(read("WALLTAG.LOG.1"), "aaaaa\nbbbbb\n");
  EXPECT_EQ(read("WALLTAG.LOG"), "ccccc\n");
  EXPECT_TRUE(a.append("a line longer than the limit"));
  EXPECT_EQ(read("WALLTAG.LOG.1"), "ccccc\n");
  EXPECT_EQ(read("WALLTAG.LOG"), "a line longer than the limit\n");
}

TEST_F(AppendLogTest, ALogThatCannotBeWrittenIsOnlyReported) {
  AppendLog missing(dir + "no/such/dir/WALLTAG.LOG", dir + "no/such/dir/WALLTAG.LOG.1");
  EXPECT_FALSE(missing.append("lost"));
  std::filesystem::create_directory(dir + "WALLTAG.LOG");  // a directory in the log's place
  EXPECT_FALSE(log().append("lost"));
}

// Someone holding the log's lock (a sysop's tool, a stuck node) delays a writer only
// for the bounded wait; the line is written all the same.
TEST_F(AppendLogTest, AHeldLockDelaysButNeverLosesTheLine) {
  const int holder = ::open((dir + "WALLTAG.LOG").c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_TRUE(log(AppendLog::kDefaultLimit, 20).append("still written"));
  ::close(holder);
  EXPECT_EQ(read("WALLTAG.LOG"), "still written\n");
}

// Sixteen processes append at once and the log rotates once on the way: every line
// arrives exactly once and whole, in the rotated log or the new one.
TEST_F(AppendLogTest, SixteenWritersRotatingAtOnceLoseAndTearNothing) {
  constexpr int kWriters = 16;
  constexpr int kLines = 60;
  constexpr std::size_t kLineBytes = 64;          // with its LF
  constexpr std::size_t kLimit = 40 * 1024;       // less than the 61,440 bytes written,
  static_assert(kWriters * kLines * kLineBytes < 2 * kLimit);  // so exactly one rotation
  pid_t children[kWriters];
  for (int w = 0; w < kWriters; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      AppendLog a = log(kLimit);
      for (int i = 0; i < kLines; ++i) {
        std::string line = "writer " + std::to_string(w) + " line " + std::to_string(i) + " ";
        line.resize(kLineBytes - 1, 'x');
        if (!a.append(line)) ::_exit(1);
      }
      ::_exit(0);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string rotated = read("WALLTAG.LOG.1");
  const std::string current = read("WALLTAG.LOG");
  EXPECT_FALSE(rotated.empty());
  EXPECT_LE(rotated.size(), kLimit);
  EXPECT_LE(current.size(), kLimit);
  std::map<std::string, int> seen;
  std::istringstream lines(rotated + current);
  for (std::string line; std::getline(lines, line);) {
    ASSERT_EQ(line.size(), kLineBytes - 1) << "torn: " << line;
    ++seen[line.substr(0, line.find(" x"))];
  }
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kWriters * kLines));
  for (const auto& [line, count] : seen) EXPECT_EQ(count, 1) << line;
}

}  // namespace
}  // namespace doorfile
