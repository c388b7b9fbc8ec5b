/*
 * Runs the echo-area functions against real files in scratch directories: numbering, the
 * high-water mark, group and mode, writers at once, a missing area and bounded reads. Each test
 * builds its own area, so the numbers it expects follow only from the files put there.
 */
#include "app/echo_area.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <set>

#include "platform/testing/in_child.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

using platform::testing::ScratchDirectory;

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

TEST(EchoArea, TheNextNumberIsAboveTheHighestAndNeverOne) {
  ScratchDirectory area;
  std::uint32_t number = 0;
  // In an empty area the highest number and the mark are both 0, so kHighWaterNumber wins the
  // maximum and the post gets 1 + 1.
  ASSERT_FALSE(addAreaMessage(area.path(), bytesOf("first"), number));
  EXPECT_EQ(number, 2u);  // 1.msg is the tosser's marker
  area.write("1.msg", "hwm");
  area.write("17.MSG", "x");  // written by another tosser, in upper case
  // Neither this name nor the next counts: one does not end in ".msg", the other has a leading
  // zero.
  area.write("9.msg.bak", "x");
  area.write("017.msg", "x");
  ASSERT_FALSE(addAreaMessage(area.path(), bytesOf("second"), number));
  EXPECT_EQ(number, 18u);
  EXPECT_EQ(area.read("18.msg"), "second");
  std::vector<std::uint32_t> numbers;
  ASSERT_FALSE(listMessageNumbers(area.path(), numbers));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 17, 18}));
  // Nothing but the messages is left behind.
  EXPECT_FALSE(area.exists(".walltag-" + std::to_string(::getpid()) + ".tmp"));
}

// The tosser sends nothing at or below the mark in 1.msg's replyTo word, which stays
// high after the newest messages are deleted by hand.
TEST(EchoArea, TheNextNumberIsAboveTheTossersHighWaterMark) {
  ScratchDirectory area;
  // The mark is the word at offset 184: 0x2C + 0x01 * 256 = 300. That beats 5.msg, so the post
  // becomes 301.
  std::string mark(190, '\0');
  mark[184] = 0x2C;  // 300, little endian
  mark[185] = 0x01;
  area.write("1.msg", mark);
  area.write("5.msg", "x");
  std::uint32_t number = 0;
  ASSERT_FALSE(addAreaMessage(area.path(), bytesOf("post"), number));
  EXPECT_EQ(number, 301u);
  area.write("1.msg", "short");  // a mark too short to hold the word counts as none
  // With the mark gone, 301.msg from the first post is the highest number and gives 302.
  ASSERT_FALSE(addAreaMessage(area.path(), bytesOf("post"), number));
  EXPECT_EQ(number, 302u);
}

TEST(EchoArea, TheMessageHasTheAreasGroupAndMode0660) {
  ScratchDirectory area;
  ASSERT_EQ(::chown(area.root().c_str(), static_cast<uid_t>(-1), 1), 0) << "needs root or group 1";
  std::uint32_t number = 0;
  // This umask cuts the 0660 given to open() down to 0600; only the later fchmod() brings the
  // group bits back. It is process-wide, so it is restored right after the call.
  const mode_t old = ::umask(077);
  ASSERT_FALSE(addAreaMessage(area.path(), bytesOf("x"), number));
  ::umask(old);
  struct stat info {};
  ASSERT_EQ(::stat(area.file("2.msg").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(info.st_gid, 1u);
}

TEST(EchoArea, WritersAtOnceNeverShareANumberOrOverwrite) {
  ScratchDirectory area;
  constexpr int kWriters = 8, kEach = 10;
  // The children race for the same numbers: the one whose link() finds the name taken tries the
  // next. Each text holds writer and turn, so 80 distinct contents prove that no post replaced
  // another.
  const std::vector<int> statuses = platform::testing::inChildrenAtOnce(kWriters, [&](int w) {
    for (int i = 0; i < kEach; ++i) {
      std::uint32_t number = 0;
      if (addAreaMessage(area.path(), bytesOf("w" + std::to_string(w) + "-" + std::to_string(i)), number)) return 1;
    }
    return 0;
  });
  for (const int status : statuses) EXPECT_TRUE(platform::testing::exitedCleanly(status));
  std::vector<std::uint32_t> numbers;
  ASSERT_FALSE(listMessageNumbers(area.path(), numbers));
  ASSERT_EQ(numbers.size(), std::size_t{kWriters * kEach});
  std::set<std::string> contents;
  for (const std::uint32_t n : numbers) contents.insert(area.read(std::to_string(n) + ".msg"));
  EXPECT_EQ(contents.size(), std::size_t{kWriters * kEach});  // none overwritten
  EXPECT_EQ(numbers.front(), 2u);
}

TEST(EchoArea, AnUnwritableAreaFailsAndLeavesNothing) {
  ScratchDirectory dir;
  std::uint32_t number = 0;
  // Listing the area comes first, so this fails before a temporary is created.
  const auto error = addAreaMessage(dir.file("missing/"), bytesOf("x"), number);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 3);
}

TEST(EchoArea, ReadsNoMoreThanItCanJudgeAndFingerprintsTheHeaderStrings) {
  ScratchDirectory area;
  area.write("2.msg", std::string(200000, 'x'));
  std::vector<std::uint8_t> bytes;
  ASSERT_FALSE(readAreaMessage(area.file("2.msg"), bytes));
  // The one byte past 64 KiB tells a message that is too long from one that just fits.
  EXPECT_EQ(bytes.size(), 64u * 1024 + 1);
  ASSERT_EQ(::mkfifo(area.file("3.msg").c_str(), 0600), 0);
  EXPECT_TRUE(readAreaMessage(area.file("3.msg"), bytes));  // never waits on a FIFO

  std::string header(190, 'h');
  area.write("4.msg", header + "text");
  const std::uint64_t print = headerFingerprint(area.file("4.msg"));
  // Byte 186 lies in the range 164 to 189 that the fingerprint skips; byte 0, changed below, is
  // hashed.
  header[186] = 'S';  // the attribute word: a tosser marking it sent
  area.write("4.msg", header + "text");
  EXPECT_EQ(headerFingerprint(area.file("4.msg")), print);
  header[0] = 'X';
  area.write("4.msg", header + "text");
  EXPECT_NE(headerFingerprint(area.file("4.msg")), print);
}

}  // namespace
}  // namespace walltag
