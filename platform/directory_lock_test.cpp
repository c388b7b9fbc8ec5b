/*
 * Tests the directory lock between real processes, because the kernel lock is meant to keep
 * processes apart. Forked children play the other node: they hold the lock for a time, are killed
 * while holding it, or take it after a release. Each test works in its own temporary directory.
 */
#include "platform/directory_lock.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace platform {
namespace {

class DirectoryLockTest : public ::testing::Test {
 protected:
  DirectoryLockTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "walltag-lock-XXXXXX").string();
    // mkdtemp() fills in the X's in place, so pattern holds the real name only after it succeeds.
    if (::mkdtemp(pattern.data()) != nullptr) dir_ = pattern;
  }
  ~DirectoryLockTest() override { std::filesystem::remove_all(dir_); }

  // A child that takes the lock, reports it through a pipe, then holds it `holdMs`.
  pid_t startHolder(int holdMs) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child leaves through _exit(), which runs no destructors: the fixture's directory stays
      // for the parent, and the kernel drops the lock.
      DirectoryLock lock;
      if (lock.acquire(dir_)) ::_exit(1);
      (void)::write(ready[1], "x", 1);
      ::usleep(static_cast<useconds_t>(holdMs) * 1000);
      ::_exit(0);
    }
    char byte;
    (void)::read(ready[0], &byte, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // The byte has been read by now, so the child already holds the lock and the caller cannot win
    // the race for it.
    return pid;
  }

  static double millisecondsToAcquire(DirectoryLock& lock, const std::string& dir) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(lock.acquire(dir), std::nullopt);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }

  std::string dir_;
};

TEST_F(DirectoryLockTest, WaitsForTheHolder) {
  const pid_t holder = startHolder(150);
  DirectoryLock lock;
  // The child's 150 ms start before the parent's clock does, so the bound leaves 50 ms of slack.
  EXPECT_GE(millisecondsToAcquire(lock, dir_), 100.0);
  EXPECT_TRUE(lock.held());
  ::waitpid(holder, nullptr, 0);
}

TEST_F(DirectoryLockTest, KilledHolderNeverBlocks) {
  const pid_t holder = startHolder(60000);
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  DirectoryLock lock;
  // The holder would have slept for 60 s, so a wait under 1 s shows that its death freed the lock.
  EXPECT_LT(millisecondsToAcquire(lock, dir_), 1000.0);
}

TEST_F(DirectoryLockTest, ReleasedLockLetsTheNextProcessIn) {
  DirectoryLock lock;
  ASSERT_EQ(lock.acquire(dir_), std::nullopt);
  // Released before the fork, so the child inherits no descriptor that still carries the lock.
  lock.release();
  EXPECT_FALSE(lock.held());
  const pid_t other = ::fork();
  if (other == 0) {
    DirectoryLock mine;
    ::_exit(mine.acquire(dir_) ? 1 : 0);
  }
  int status = 0;
  ::waitpid(other, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(DirectoryLockTest, MissingDirectoryIsDosError) {
  DirectoryLock lock;
  const auto error = lock.acquire(dir_ + "/gone");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 2);
  EXPECT_FALSE(lock.held());
}

}  // namespace
}  // namespace platform
