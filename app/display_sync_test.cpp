// A display file left behind WALLTAG.DAT is found by its content and rebuilt at start-up.
#include "app/display_sync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "app/display_file.h"
#include "app/message_record.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

std::string recordOf(const std::string& line) {
  MessageRecord r;
  r.lineA = std::string_view(line);
  r.name = std::string_view("Ann");
  const RecordBytes bytes = encodeRecord(r);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class DisplaySyncTest : public ::testing::Test {
 protected:
  DisplaySyncTest() {
    config_.displayPath = dir_.file("AUTO.ANS");
    config_.displayHeader = std::string_view("HEAD");
    config_.displayFooter = std::string_view("FOOT");
    config_.messageWidth = 50;
    config_.bbsType = std::string_view("TG");
    dir_.write("WALLTAG.TPL", "<~MSGA~>\r\n");
  }
  SyncResult sync() { return bringDisplayInStep(config_, dir_.file("WALLTAG.DAT"), dir_.file("WALLTAG.TPL"), clock_); }
  // The display file as a rebuild writes it for the records now stored.
  std::string rebuilt() {
    EXPECT_EQ(regenerateDisplayFile(config_, dir_.file("WALLTAG.DAT"), dir_.file("WALLTAG.TPL")), std::nullopt);
    return dir_.read("AUTO.ANS");
  }

  platform::testing::ScratchDirectory dir_;
  Config config_;
  platform::testing::FakeClock clock_;
};

// A kill between the record file's rename and the display file's: the same length
// and the same second, so only the content tells them apart.
TEST_F(DisplaySyncTest, DisplayFileOneSaveBehindIsRebuilt) {
  dir_.write("WALLTAG.DAT", recordOf("one") + recordOf("two"));
  const std::string current = rebuilt();
  dir_.write("WALLTAG.DAT", recordOf("one") + recordOf("TWO"));
  EXPECT_EQ(sync(), SyncResult::kRebuilt);
  EXPECT_NE(dir_.read("AUTO.ANS"), current);
  EXPECT_EQ(dir_.read("AUTO.ANS"), rebuilt());
  EXPECT_EQ(clock_.sleptMs, 0);
}

TEST_F(DisplaySyncTest, InStepFileIsLeftAlone) {
  dir_.write("WALLTAG.DAT", recordOf("one"));
  rebuilt();
  const ino_t before = inodeOf(dir_.file("AUTO.ANS"));
  EXPECT_EQ(sync(), SyncResult::kInStep);
  EXPECT_EQ(inodeOf(dir_.file("AUTO.ANS")), before) << "not even rewritten";

  // Nothing stored and nothing shown yet: the first save makes the display file.
  dir_.write("WALLTAG.DAT", "");
  std::remove(dir_.file("AUTO.ANS").c_str());
  EXPECT_EQ(sync(), SyncResult::kInStep);
  EXPECT_FALSE(dir_.exists("AUTO.ANS"));
}

TEST_F(DisplaySyncTest, MissingDisplayFileWithRecordsIsRebuilt) {
  dir_.write("WALLTAG.DAT", recordOf("one"));
  EXPECT_EQ(sync(), SyncResult::kRebuilt);
  EXPECT_NE(dir_.read("AUTO.ANS").find("<one"), std::string::npos);
}

// Another node holds the lock: the start-up goes on at once and changes nothing.
TEST_F(DisplaySyncTest, BusyLockGoesOnWithoutWaiting) {
  dir_.write("WALLTAG.DAT", recordOf("one"));
  dir_.write("AUTO.ANS", "stale");
  const int holder = ::open(dir_.file("WALLTAG.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_EQ(sync(), SyncResult::kLockBusy);
  EXPECT_EQ(clock_.sleptMs, 0);
  EXPECT_EQ(dir_.read("AUTO.ANS"), "stale");
  ::close(holder);
}

// What cannot be read cannot be compared: the save reports it, not the start-up.
TEST_F(DisplaySyncTest, UnreadableSourcesDecideNothing) {
  dir_.write("WALLTAG.DAT", recordOf("one"));
  dir_.write("AUTO.ANS", "stale");
  std::remove(dir_.file("WALLTAG.TPL").c_str());
  EXPECT_EQ(sync(), SyncResult::kInStep);
  EXPECT_EQ(dir_.read("AUTO.ANS"), "stale");

  dir_.write("WALLTAG.TPL", "<~MSGA~>\r\n");
  config_.displayPath = dir_.file("gone/AUTO.ANS");
  EXPECT_EQ(sync(), SyncResult::kFailed);
}

}  // namespace
}  // namespace walltag
