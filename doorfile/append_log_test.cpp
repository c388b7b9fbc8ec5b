#include "doorfile/append_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "platform/hangup_signal.h"
#include "platform/testing/in_child.h"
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
    return AppendLog(dir + "WALLTAG.LOG", dir + "WALLTAG.LOG.1", dir + "WALLTAG.LCK", limit, lockWaitMs);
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
  AppendLog missing(dir + "no/such/dir/WALLTAG.LOG", dir + "no/such/dir/WALLTAG.LOG.1", dir + "no/such/dir/WALLTAG.LCK");
  EXPECT_FALSE(missing.append("lost"));
  std::filesystem::create_directory(dir + "WALLTAG.LOG");  // a directory in the log's place
  EXPECT_FALSE(log().append("lost"));
}

// The log is readable by more than the door's user, so a lock on it would let anyone
// hold up every run: a held log delays nothing. A held lock file (a stuck node of the
// door's own user) delays a writer only for the bounded wait, and a hang-up signal not
// at all; the line is written whole all the same.
TEST_F(AppendLogTest, NeitherAHeldLogNorAHeldLockHoldsAWriterUp) {
  using Ms = std::chrono::milliseconds;
  struct Case {
    const char* name;
    const char* held;
    bool hungUp;
    int lockWaitMs;
    Ms longest;
  };
  const Case cases[] = {
      {"the log held", "WALLTAG.LOG", false, AppendLog::kLockWaitMs, Ms(50)},
      {"the lock file held", "WALLTAG.LCK", false, AppendLog::kLockWaitMs, Ms(100)},
      {"the lock file held after a hang-up", "WALLTAG.LCK", true, 5000, Ms(50)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(dir + "WALLTAG.LOG");
    const int status = platform::testing::inChild([&] {
      const int holder = ::open((dir + c.held).c_str(), O_RDWR | O_CREAT, 0600);
      if (holder < 0 || ::flock(holder, LOCK_EX) != 0) return 2;
      // A second open file of the same process conflicts with the holder's flock.
      if (c.hungUp) {
        platform::installHangupSignals();
        ::raise(SIGTERM);
      }
      const auto began = std::chrono::steady_clock::now();
      const bool written = log(AppendLog::kDefaultLimit, c.lockWaitMs).append("still written");
      const bool inTime = std::chrono::steady_clock::now() - began < c.longest;
      return written && inTime ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(read("WALLTAG.LOG"), "still written\n");
  }
}

// Callers' names and times are the sysop's business: no read for other local users.
TEST_F(AppendLogTest, ANewLogIsNotReadableByOthers) {
  const mode_t saved = ::umask(022);
  EXPECT_TRUE(log().append("line"));
  ::umask(saved);
  struct stat info {};
  ASSERT_EQ(::stat((dir + "WALLTAG.LOG").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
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
