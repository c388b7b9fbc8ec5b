#pragma once
// Another local user holding the node lock, as `flock -x WALLTAG.LCK sleep 600` would,
// and a door run brought to "save? yes" under it. Shared by the hostile suite and the
// start-up sync test.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/record_codec.h"

namespace e2e::hostile {

inline constexpr int kExitLockTimeout = 251;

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
inline bool holdsOpen(pid_t pid, const std::string& name) {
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
inline const std::string kStored = recordBytes({"already here", "", "", std::string(25, 'x'), "01/02/03", "04:05p"});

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

}  // namespace e2e::hostile
