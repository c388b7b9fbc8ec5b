/*
 * Checks the merge by building walls from small tagged records, merging posts into them and
 * reading back the order of their first text lines. Times are small invented UTC numbers, except
 * where an untagged record's date and time stamp has to be converted.
 */
#include "app/wall_merge.h"

#include <gtest/gtest.h>

#include "app/message_store.h"
#include "app/record_tag.h"
#include "app/testing/wall_posts.h"

namespace walltag {
namespace {

// The text doubles as the label that lines() reads back and as part of the message id, so posts
// with different texts differ in both.
RecordBytes post(const std::string& text, std::int64_t utc, bool network = true) {
  MessageRecord r;
  r.lineA = std::string_view(text);
  RecordBytes bytes = encodeRecord(r);
  putTag(bytes, {network, utc, OriginName("B"), Msgid("1:1/1 " + text)});
  return bytes;
}

std::vector<std::uint8_t> wall(const std::vector<RecordBytes>& records) {
  std::vector<std::uint8_t> bytes;
  for (const RecordBytes& r : records) bytes.insert(bytes.end(), r.begin(), r.end());
  return bytes;
}

std::vector<std::string> lines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> out;
  for (const MessageRecord& r : decodeStore(bytes)) out.push_back(r.lineA.str());
  return out;
}

TEST(WallMerge, PostsGoWhereTheirTimePutsThemAndTheNewestFourStay) {
  const auto start = wall({post("a", 100), post("c", 300)});
  std::vector<bool> entered;
  // b goes between a and c, d makes four, and e is let in as a fifth; trimming then takes a, the
  // oldest.
  auto merged = mergePosts(start, {post("b", 200), post("d", 400), post("e", 500)}, entered);
  EXPECT_EQ(lines(merged), (std::vector<std::string>{"b", "c", "d", "e"}));
  EXPECT_EQ(entered, (std::vector<bool>{true, true, true}));
  // Older than the oldest of a full wall: does not enter, the wall stays byte for byte.
  EXPECT_EQ(mergePosts(merged, {post("z", 150)}, entered), merged);
  // The vector still held three values from the call before; mergePosts resizes it to the number
  // of posts.
  EXPECT_EQ(entered, std::vector<bool>{false});
  // The same moment as a record there goes after it.
  EXPECT_EQ(lines(mergePosts(merged, {post("c2", 300)}, entered)), (std::vector<std::string>{"c", "c2", "d", "e"}));
}

TEST(WallMerge, RecordsWithoutTagsAreOrderedByTheirLocalStamp) {
  // The stamp is read as local time, so the zone is pinned to make the expected UTC number hold on
  // any machine.
  const testing::ZoneGuard zone("UTC0");
  MessageRecord old;
  old.lineA = std::string_view("old");
  old.date = std::string_view("12/26/26");
  old.time = std::string_view("02:05p");  // 1798293900
  const RecordBytes legacy = encodeRecord(old);
  EXPECT_EQ(writtenAt(legacy), 1798293900);
  std::vector<bool> entered;
  // One second to either side of the stamp. "before" lands in front, which moves the legacy block
  // to offset kRecordSize.
  const auto merged = mergePosts(wall({legacy}), {post("before", 1798293899), post("after", 1798293901)}, entered);
  EXPECT_EQ(lines(merged), (std::vector<std::string>{"before", "old", "after"}));
  // The legacy record's bytes came through untouched.
  EXPECT_TRUE(std::equal(legacy.begin(), legacy.end(), merged.begin() + kRecordSize));
}

TEST(WallMerge, ThisBoardsPostIsAlwaysKept) {
  // The wall is full and its last record lies far in the future. "mine" at 400 goes before it and
  // a is dropped; "early" at 5 goes to the front, where `keep` makes the trimming pass over it and
  // take a instead.
  const auto full = wall({post("a", 100), post("b", 200), post("c", 300), post("ahead", 10000)});
  EXPECT_EQ(lines(mergeOwnPost(full, post("mine", 400, false))),
            (std::vector<std::string>{"b", "c", "mine", "ahead"}));
  // Even with the clock set back before the whole wall.
  EXPECT_EQ(lines(mergeOwnPost(full, post("early", 5, false))),
            (std::vector<std::string>{"early", "b", "c", "ahead"}));
}

}  // namespace
}  // namespace walltag
