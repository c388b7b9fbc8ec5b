/*
 * Exercises NodeLock against a free lock, a busy one, a holder that ends or is killed, and names
 * already taken by something other than a regular file. The fixture gives each test its own
 * scratch directory and a fake clock, so a wait of 5000 ms is checked by the sleep it adds up and
 * not by real time. A busy lock comes either from a second descriptor in this process or from a
 * forked child. The children use the system clock and leave through _exit or a signal, so the
 * kernel drops their lock and no destructor of the parent's fixture runs in them.
 */
#include "doorfile/node_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/clock.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/scratch_directory.h"

namespace doorfile {
namespace {

// Gives up after `after` questions, counting them.
class CountingAbort final : public WaitAbort {
 public:
  explicit CountingAbort(int after) : after_(after) {}
  // Counts before it compares: with `after` 3 the first two questions answer false and the third
  // true.
  bool mustGiveUp() override { return ++asked >= after_; }
  int asked = 0;

 private:
  int after_;
};

class NodeLockTest : public ::testing::Test {
 protected:
  ~NodeLockTest() override {
    // Closing drops the lock. A test that closes the descriptor itself must set it back to -1, or
    // it would be closed twice.
    if (holderFd_ >= 0) ::close(holderFd_);
  }

  // Another process's lock, as `flock -x WALLTAG.LCK` holds it: an open file
  // description of our own is a different holder to flock.
  void holdElsewhere() {
    holderFd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(holderFd_, 0);
    ASSERT_EQ(::flock(holderFd_, LOCK_EX), 0);
  }

  platform::testing::ScratchDirectory scratch_{"walltag-lock"};
  // Both strings are built from scratch_, so scratch_ must stay declared before them.
  std::string dir_ = scratch_.root(), path_ = scratch_.file("WALLTAG.LCK");
  int holderFd_ = -1;
  platform::testing::FakeClock clock_;
};

TEST_F(NodeLockTest, FreeLockIsHeldAtOnceInAFileOnlyItsOwnerMayOpen) {
  NodeLock lock;
  // With the umask at 0 the mode checked below is the one acquire asked for; a umask of 077 would
  // turn even 0666 into 0600.
  const mode_t mask = ::umask(0);
  EXPECT_EQ(lock.acquire(path_, clock_, 5000, nullptr), NodeLock::Result::kHeld);
  ::umask(mask);
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(clock_.sleptMs, 0);
  struct stat info {};
  ASSERT_EQ(::lstat(path_.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(NodeLockTest, FileMadeByHandIsNarrowedToItsOwner) {
  ASSERT_EQ(::close(::open(path_.c_str(), O_WRONLY | O_CREAT, 0644)), 0);
  // The umask trims the mode given to open but not the one given to chmod, so the file really is
  // open to others here.
  ASSERT_EQ(::chmod(path_.c_str(), 0666), 0);
  NodeLock lock;
  EXPECT_EQ(lock.acquire(path_, clock_, 0, nullptr), NodeLock::Result::kHeld);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The wait runs on the clock it is given and ends at the deadline or when told.
TEST_F(NodeLockTest, BusyLockTimesOutOrGivesUp) {
  holdElsewhere();
  NodeLock lock;
  // Sleeps of 50 ms use up the 5000 ms after 100 rounds; the attempt after the last one fails with
  // nothing left, which gives kTimedOut.
  EXPECT_EQ(lock.acquire(path_, clock_, 5000, nullptr), NodeLock::Result::kTimedOut);
  EXPECT_EQ(clock_.sleptMs, 5000);
  EXPECT_FALSE(lock.held());

  clock_.sleptMs = 0;
  CountingAbort abort(3);
  EXPECT_EQ(lock.acquire(path_, clock_, 5000, &abort), NodeLock::Result::kGaveUp);
  EXPECT_EQ(abort.asked, 3);
  // The question comes after each failed attempt and before the sleep, so questions 1 and 2 are
  // each followed by 50 ms and question 3 ends the wait: 100 ms.
  EXPECT_EQ(clock_.sleptMs, 2 * NodeLock::kRetryMs);
  EXPECT_FALSE(lock.held());

  // A wait of 0 still makes one attempt before the deadline is looked at.
  EXPECT_EQ(lock.acquire(path_, clock_, 0, nullptr), NodeLock::Result::kTimedOut) << "a try without a wait";
  ::close(holderFd_);
  holderFd_ = -1;
  EXPECT_EQ(lock.acquire(path_, clock_, 0, nullptr), NodeLock::Result::kHeld);
}

// A real holder that ends: the waiter gets the lock then, on the system clock.
TEST_F(NodeLockTest, WaitsForAHolderThatEnds) {
  // The pipe tells the parent that the child holds the lock; without it the parent could get there
  // first and never wait.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    platform::SystemClock clock;
    NodeLock mine;
    if (mine.acquire(path_, clock, 0, nullptr) != NodeLock::Result::kHeld) ::_exit(1);
    (void)::write(ready[1], "x", 1);
    ::usleep(150'000);
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  ::close(ready[1]);
  platform::SystemClock clock;
  NodeLock lock;
  // The child keeps the lock for about 150 ms after its byte, so the first attempts normally fail
  // and a later one, 50 ms apart, succeeds.
  EXPECT_EQ(lock.acquire(path_, clock, 5000, nullptr), NodeLock::Result::kHeld);
  int status = 0;
  ::waitpid(holder, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(NodeLockTest, KilledHolderNeverBlocks) {
  const pid_t holder = ::fork();
  if (holder == 0) {
    platform::SystemClock clock;
    NodeLock mine;
    (void)mine.acquire(path_, clock, 0, nullptr);
    ::pause();
    ::_exit(0);
  }
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  NodeLock lock;
  // One attempt must do: waitpid returns only after the killed child's descriptors are closed, and
  // that drops its flock.
  EXPECT_EQ(lock.acquire(path_, clock_, 0, nullptr), NodeLock::Result::kHeld);
}

// Something planted under the lock's name is refused, never followed or waited on.
TEST_F(NodeLockTest, PlantedNamesAreRefused) {
  struct Case {
    const char* name;
    int (*plant)(const char* path);
    int dosError;
  };
  const Case cases[] = {
      {"a symlink to a file elsewhere", [](const char* p) { return ::symlink("/etc/passwd", p); }, 5},
      {"a FIFO", [](const char* p) { return ::mkfifo(p, 0600); }, 5},
      {"a directory", [](const char* p) { return ::mkdir(p, 0700); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes what the previous case planted; for the symlink that is the link itself, not the
    // file it names.
    std::filesystem::remove_all(path_);
    ASSERT_EQ(c.plant(path_.c_str()), 0);
    NodeLock lock;
    ASSERT_EQ(lock.acquire(path_, clock_, 5000, nullptr), NodeLock::Result::kFailed);
    ASSERT_TRUE(lock.error());
    // The symlink fails the open with ELOOP, which is turned into EACCES; the FIFO opens but is no
    // regular file; the directory cannot be opened for writing.
    EXPECT_EQ(lock.error()->number, c.dosError);
    // The refusal comes before the wait loop, so none of the 5000 ms is spent.
    EXPECT_EQ(clock_.sleptMs, 0);
  }
  NodeLock lock;
  // O_CREAT makes the file but not its directory, so a missing parent is DOS error 3 and not 5.
  EXPECT_EQ(lock.acquire(dir_ + "/gone/WALLTAG.LCK", clock_, 0, nullptr), NodeLock::Result::kFailed);
  ASSERT_TRUE(lock.error());
  EXPECT_EQ(lock.error()->number, 3);
}

}  // namespace
}  // namespace doorfile
