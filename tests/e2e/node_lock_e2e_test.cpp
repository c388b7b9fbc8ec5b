// The node lock and the two files it guards, for real: another local user holding the lock
// while a caller saves, and a display file left behind WALLTAG.DAT at start-up.

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

constexpr int kExitLockTimeout = 251;

// `flock -x WALLTAG.LCK sleep 600`, as the lock's owner could do: the test holds it
// for as long as the object lives.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)) {
    held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX) == 0;
  }
  ~LockHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// Whether process `pid` has a file whose path ends in `/name` open.
bool holdsOpen(pid_t pid, const std::string& name) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = ::opendir(fds.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (const dirent* entry = ::readdir(dir)) {
    char target[4096];
    const std::string link = fds + "/" + entry->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string path(target, static_cast<std::size_t>(n));
    if (path.size() > name.size() && path.compare(path.size() - name.size() - 1, std::string::npos, "/" + name) == 0)
      found = true;
  }
  ::closedir(dir);
  return found;
}

// One stored message, so "nothing stored" is seen as the file unchanged.
const std::string kStored = recordBytes({"already here", "", "", std::string(25, 'x'), "01/02/03", "04:05p"});

// One door run up to "save? yes" over a stored message, the lock held by the test.
struct LockedSave {
  LockedSave() : dropDirectory(writeDoorFiles(run, remoteCaller(), kStored)), holder(std::in_place, run.path("WALLTAG.LCK")) {}

  // Types one line and answers the save question with Enter (yes).
  ::testing::AssertionResult saveOneLine() {
    if (!holder->held()) return ::testing::AssertionFailure() << "the test could not take the lock";
    if (!run.start({dropDirectory})) return ::testing::AssertionFailure() << "no start";
    if (auto shown = run.caller().waitForText(kQuestion, kDoorTimeout); !shown) return shown;
    run.send("y");
    if (auto shown = run.caller().waitForText(kInstruction, kDoorTimeout); !shown) return shown;
    run.send("left behind\r\r");
    if (auto shown = run.caller().waitForText(kSaveQuestion, kDoorTimeout); !shown) return shown;
    run.send("\r");
    return run.caller().waitForText(kSaveQuestion + " yes", kDoorTimeout);
  }

  // Pumps until the door ends; the time from now.
  std::chrono::milliseconds timeToExit() {
    const auto began = std::chrono::steady_clock::now();
    EXPECT_TRUE(run.waitExit()) << run.describe();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
  }

  void expectNothingStored() {
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), kStored);
    EXPECT_FALSE(run.exists(kDisplayName)) << "no display file was made";
    EXPECT_FALSE(run.exists("WALLTAG.TMP"));
    EXPECT_FALSE(run.exists("." + kDisplayName + ".tmp"));
  }

  DoorRun run;
  std::string dropDirectory;
  std::optional<LockHolder> holder;
};

// The caller leaves while the door waits: the line closing, or the BBS's SIGHUP.
TEST(NodeLockE2eTest, CallerLeavingWhileTheLockIsHeldEndsThroughTheCloseAtOnce) {
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "SIGHUP" : "line closed");
    LockedSave save;
    DoorRun& run = save.run;
    ASSERT_TRUE(save.saveOneLine()) << run.describe();
    if (signal) {
      ::kill(run.pid(), SIGHUP);
    } else {
      run.hangUp();
    }
    EXPECT_LT(save.timeToExit(), std::chrono::milliseconds(2000)) << "well within the lock's 5 s";
    EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
    EXPECT_TRUE(run.console().contains(kLostCarrier)) << run.describe();
    EXPECT_EQ(run.console().rowText(25), "") << "the close blanks the status line";
    save.expectNothingStored();
  }
}

// A local session has no line to lose: the BBS's SIGTERM alone must end the wait.
TEST(NodeLockE2eTest, SigtermEndsALocalSessionWaitingForTheLock) {
  DoorRun run;
  const std::string drop = writeDoorFiles(run, DoorSys{}, kStored);
  LockHolder holder(run.path("WALLTAG.LCK"));
  ASSERT_TRUE(holder.held());
  ASSERT_TRUE(run.start({drop}));
  ASSERT_TRUE(run.console().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys("y");
  ASSERT_TRUE(run.console().waitForText(kInstruction, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys("left behind\r\r");
  ASSERT_TRUE(run.console().waitForText(kSaveQuestion, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys("\r");
  // The local screen is not repainted during the wait, so the door's open lock file
  // is the sign that it waits.
  const auto began = std::chrono::steady_clock::now();
  while (!holdsOpen(run.pid(), "WALLTAG.LCK")) {
    ASSERT_LT(std::chrono::steady_clock::now() - began, kDoorTimeout) << run.describe();
    run.pump(std::chrono::milliseconds(10));
  }
  ::kill(run.pid(), SIGTERM);
  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.waitExit()) << run.describe();
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::milliseconds(2000)) << "well within the lock's 5 s";
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  EXPECT_EQ(run.readFile("WALLTAG.DAT"), kStored);
}

TEST(NodeLockE2eTest, LockHeldPastTheDeadlineEnds251SayingWhy) {
  LockedSave save;
  ASSERT_TRUE(save.saveOneLine()) << save.run.describe();
  const auto waited = save.timeToExit();
  EXPECT_GE(waited, std::chrono::milliseconds(4500));
  EXPECT_LT(waited, std::chrono::milliseconds(8000));
  EXPECT_EQ(save.run.exitCode(), kExitLockTimeout) << save.run.describe();
  EXPECT_TRUE(save.run.console().contains(kLockTimeout)) << save.run.describe();
  save.expectNothingStored();
}

// The lock comes free within the deadline: the message is stored as usual.
TEST(NodeLockE2eTest, LockFreedWithinTheDeadlineSaves) {
  LockedSave save;
  DoorRun& run = save.run;
  ASSERT_TRUE(save.saveOneLine()) << run.describe();
  save.holder.reset();
  ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout)) << run.describe();
  run.send(" ");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  const auto data = run.readFile("WALLTAG.DAT");
  ASSERT_TRUE(data);
  const auto records = parseRecords(*data);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].lineA, "left behind");
}

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

using namespace hostile;

// A run killed between the two renames left the display file one save behind: the
// next door's start-up rebuilds it, before any caller decides anything.
TEST(StartupSyncE2eTest, DisplayFileBehindTheRecordsIsRebuiltAtStartUpUnlessTheLockIsBusy) {
  for (const bool lockBusy : {false, true}) {
    SCOPED_TRACE(lockBusy ? "lock busy: go on at once" : "lock free");
    DoorRun run;
    const std::string newer = kStored + recordBytes({"the newer one", "", "", std::string(25, 'y'), "01/02/03", "04:06p"});
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(), newer);
    const std::string behind = "what the BBS showed before the killed save";
    run.writeFile(kDisplayName, behind);
    std::optional<LockHolder> holder;
    if (lockBusy) {
      holder.emplace(run.path("WALLTAG.LCK"));
      ASSERT_TRUE(holder->held());
    }
    ASSERT_TRUE(run.start({dropDirectory}));
    ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
    const std::string display = run.readFile(kDisplayName).value_or("");
    if (lockBusy) {
      EXPECT_EQ(display, behind);
    } else {
      EXPECT_NE(display.find("already here"), std::string::npos) << display;
      EXPECT_NE(display.find("the newer one"), std::string::npos) << display;
    }
    run.send("\r");  // no message
    ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout));
    run.send(" ");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitPlanned) << run.describe();
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), newer);
  }
}

}  // namespace
}  // namespace e2e
