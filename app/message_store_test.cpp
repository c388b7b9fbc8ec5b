/*
 * Checks what happens to the wall's file when a post is stored, read back or deleted. The fixture
 * tests join the encoded bytes of numbered records into a file in a scratch directory, run
 * storeMessage or readMessages on it and compare the result. Expected content comes from the same
 * builders, so a kept block that differs by one byte fails the comparison. The last test works on
 * bytes in memory and needs no directory.
 */
#include "app/message_store.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/message_stamp.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

// The same n gives the same record, so expected bytes can be built apart from the file. Text and
// user name carry n, which keeps records distinct although day and hour wrap: 100 gives day 100 %
// 28 + 1 = 17 and hour 4.
MessageRecord numbered(int n) {
  platform::LocalTime when;
  when.year = 1997;
  when.month = 5;
  when.day = n % 28 + 1;
  when.hour = n % 24;
  const std::string text = "message " + std::to_string(n);
  return makeRecord(text, "b" + text, "", "User " + std::to_string(n), when);
}

std::string bytesOf(const MessageRecord& record) {
  const RecordBytes bytes = encodeRecord(record);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Both ends are included. With first above last the result is empty, so fileOf(1, 0) is a wall
// with no posts.
std::string fileOf(int first, int last) {
  std::string content;
  for (int n = first; n <= last; ++n) content += bytesOf(numbered(n));
  return content;
}

// GoogleTest builds a new fixture object for each test, so each has its own dir_; loops inside one
// test write over the same WALLTAG.DAT.
class MessageStoreTest : public ::testing::Test {
 protected:
  std::string data() const { return dir_.file("WALLTAG.DAT"); }
  std::string temp() const { return dir_.file("WALLTAG.TMP"); }
  platform::testing::ScratchDirectory dir_;
};

TEST_F(MessageStoreTest, KeepsTheThreeNewestAndAppends) {
  struct Case {
    int stored;       // records 1..stored in the file before
    int firstKept;    // oldest record left afterwards
  };
  // With 7 records stored, 5, 6 and 7 stay and 100 follows them; with 3 nothing is dropped yet.
  const Case cases[] = {{0, 1}, {3, 1}, {4, 2}, {7, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    dir_.write("WALLTAG.DAT", fileOf(1, c.stored));
    ASSERT_EQ(storeMessage(numbered(100), data(), temp()), std::nullopt);
    EXPECT_EQ(dir_.read("WALLTAG.DAT"), fileOf(c.firstKept, c.stored) + bytesOf(numbered(100)));
    EXPECT_FALSE(dir_.exists("WALLTAG.TMP"));
  }
}

// A torn last block counts as a record and is kept padded with zeros.
TEST_F(MessageStoreTest, TornLastBlockBecomesWholeRecord) {
  struct Case {
    std::string before;
    std::string after;
  };
  // 300 of 1536 bytes are left, so 1236 zeros must be added. In the second case the torn block
  // takes one of the three kept places, which leaves room for records 3 and 4 only.
  const std::string torn = bytesOf(numbered(9)).substr(0, 300);
  const std::string padded = torn + std::string(1536 - 300, '\0');
  const Case cases[] = {
      {torn, padded + bytesOf(numbered(100))},
      {fileOf(1, 4) + torn, fileOf(3, 4) + padded + bytesOf(numbered(100))},
      {fileOf(1, 2) + torn, fileOf(1, 2) + padded + bytesOf(numbered(100))},
  };
  for (const auto& c : cases) {
    dir_.write("WALLTAG.DAT", c.before);
    ASSERT_EQ(storeMessage(numbered(100), data(), temp()), std::nullopt);
    const std::string after = dir_.read("WALLTAG.DAT");
    EXPECT_EQ(after.size() % kRecordSize, 0u);
    EXPECT_EQ(after, c.after);
  }
}

// A killed run may leave a temporary file with old records, even a read-only one.
TEST_F(MessageStoreTest, StaleTemporaryFileIsIgnored) {
  // Reused content would show up in the exact comparison below, and mode 0444 makes an ordinary
  // user's attempt to open the file for writing fail. The store must therefore replace this file,
  // not write into it.
  dir_.write("WALLTAG.TMP", fileOf(50, 53) + "junk");
  ASSERT_EQ(::chmod(temp().c_str(), 0444), 0);
  dir_.write("WALLTAG.DAT", fileOf(1, 1));
  ASSERT_EQ(storeMessage(numbered(100), data(), temp()), std::nullopt);
  EXPECT_EQ(dir_.read("WALLTAG.DAT"), fileOf(1, 1) + bytesOf(numbered(100)));
  EXPECT_FALSE(dir_.exists("WALLTAG.TMP"));
}

TEST_F(MessageStoreTest, GoneFileIsAnEmptyStoreAndGoneDirectoryAnError) {
  // Start-up creates the message file; one removed since is a fresh wall.
  ASSERT_EQ(storeMessage(numbered(1), data(), temp()), std::nullopt);
  EXPECT_EQ(dir_.read("WALLTAG.DAT"), bytesOf(numbered(1)));

  // Here the directory itself is missing, so there is nowhere to put a new file and the store has
  // to report an error.
  const std::string elsewhere = dir_.file("gone/WALLTAG.DAT");
  auto error = storeMessage(numbered(1), elsewhere, dir_.file("gone/WALLTAG.TMP"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 3);
}

TEST_F(MessageStoreTest, ReadBackStopsAtTheEnd) {
  std::vector<MessageRecord> records;
  dir_.write("WALLTAG.DAT", "");
  ASSERT_EQ(readMessages(data(), records), std::nullopt);
  EXPECT_TRUE(records.empty());

  dir_.write("WALLTAG.DAT", fileOf(1, 2) + bytesOf(numbered(3)).substr(0, 5));
  ASSERT_EQ(readMessages(data(), records), std::nullopt);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], numbered(1));
  EXPECT_EQ(records[1], numbered(2));
  // Of record 3 only the length byte 9 and "mess" are left, so the line still claims the nine
  // characters of "message 3" and zeros fill the other five. lineB lies wholly in the padding,
  // where a zero length makes it empty.
  EXPECT_EQ(records[2].lineA.view(), std::string_view("mess\0\0\0\0\0", 9));
  EXPECT_TRUE(records[2].lineB.empty());
}

}  // namespace
}  // namespace walltag

namespace walltag {
namespace {

std::vector<std::uint8_t> asBytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Deleting copies the other blocks as they are; a torn last block comes back whole.
TEST(MessageStoreEditTest, WithoutRecordKeepsTheOthersInOrder) {
  const std::string three = fileOf(1, 3);
  EXPECT_EQ(asText(withoutRecord(asBytes(three), 0)), fileOf(2, 3));
  EXPECT_EQ(asText(withoutRecord(asBytes(three), 1)), bytesOf(numbered(1)) + bytesOf(numbered(3)));
  EXPECT_EQ(asText(withoutRecord(asBytes(three), 2)), fileOf(1, 2));
  EXPECT_EQ(asText(withoutRecord(asBytes(three), 3)), three) << "past the end changes nothing";
  // 1536 + 100 bytes count as two records; deleting the first leaves only the torn one, which must
  // grow to full size.
  const std::string torn = fileOf(1, 1) + bytesOf(numbered(2)).substr(0, 100);
  EXPECT_EQ(asText(withoutRecord(asBytes(torn), 0)), bytesOf(numbered(2)).substr(0, 100) + std::string(kRecordSize - 100, '\0'));
  EXPECT_EQ(recordCount(torn.size()), 2u);
}

}  // namespace
}  // namespace walltag
