/*
 * These tests check that a tag survives being written and read, stays out of the way of the plain
 * record, and is carried along when the store deletes or trims records. They also show how the
 * store picks the board name displayed with a post. Damage is made by changing single bytes of a
 * properly encoded record, so each result comes from that byte alone.
 */
#include "app/record_tag.h"

#include <gtest/gtest.h>

#include "app/message_store.h"

namespace walltag {
namespace {

MessageRecord sample() {
  MessageRecord r;
  r.lineA = std::string_view("hello");
  r.name = std::string_view("Ann Other                ");
  r.date = std::string_view("12/26/26");
  r.time = std::string_view("02:05p");
  return r;
}

// The time is negative and needs more than 32 bits, so a lost sign or a dropped high byte would
// show.
RecordTag sampleTag() { return {true, -1234567890123, OriginName("Board Two"), Msgid("2:250/2 0000abcd")}; }

TEST(RecordTag, RoundTripsBehindTheTimeFieldAndOldReadersSeeTheSameRecord) {
  RecordBytes bytes = encodeRecord(sample());
  EXPECT_EQ(getTag(bytes), std::nullopt);  // a record written before the network: no tag
  putTag(bytes, sampleTag());
  EXPECT_EQ(getTag(bytes), sampleTag());
  EXPECT_EQ(decodeRecord(bytes), sample());
  // Every byte before the time field's tail is as before.
  const RecordBytes plain = encodeRecord(sample());
  // Offset 32 of the time field is the first byte of the tag, so the comparison stops just ahead
  // of it.
  EXPECT_TRUE(std::equal(plain.begin(), plain.begin() + kTimeOffset + 32, bytes.begin()));
}

TEST(RecordTag, ATimeTextReachingTheTagOrForgedLengthsReadNoTag) {
  RecordBytes bytes = encodeRecord(sample());
  putTag(bytes, sampleTag());
  RecordBytes longTime = bytes;
  // 31 is the longest time text that leaves the tag alone, so 32 is the first length to rule it
  // out.
  longTime[kTimeOffset] = 32;  // a hostile or foreign time text covering the tag
  EXPECT_EQ(getTag(longTime), std::nullopt);
  RecordBytes forged = bytes;
  // 32 + 14 is the origin's length byte. The 255 is cut to 35 and the tag still counts, unlike
  // with the time text above.
  forged[kTimeOffset + 32 + 14] = 255;  // origin length past its room
  const auto tag = getTag(forged);
  ASSERT_TRUE(tag);
  EXPECT_EQ(tag->origin.size(), kOriginMax);
  // A torn record shorter than the tag carries none.
  EXPECT_EQ(getTag(std::span<const std::uint8_t>(bytes.data(), kTimeOffset + 20)), std::nullopt);
}

TEST(RecordTag, DeleteAndTrimKeepEveryByteOfTheTag) {
  std::vector<std::uint8_t> file;
  for (int i = 0; i < 4; ++i) {
    RecordBytes bytes = encodeRecord(sample());
    RecordTag tag = sampleTag();
    // Each record gets its own MSGID, 0 to 3; with identical records the comparisons below could
    // not tell which one had gone.
    tag.msgid = Msgid("2:250/2 " + std::to_string(i));
    putTag(bytes, tag);
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  const std::vector<std::uint8_t> deleted = withoutRecord(file, 1);
  EXPECT_TRUE(std::equal(deleted.begin(), deleted.begin() + kRecordSize, file.begin()));
  // With record 1 deleted, record 0 stays in place and records 2 and 3 follow it directly.
  EXPECT_TRUE(std::equal(deleted.begin() + kRecordSize, deleted.end(), file.begin() + 2 * kRecordSize));
  const std::vector<std::uint8_t> trimmed = keptWithNew(file, sample());
  // Making room for the new record costs the oldest one: the result starts with records 1 to 3,
  // byte for byte, so the first tag read is number 1.
  EXPECT_TRUE(std::equal(trimmed.begin(), trimmed.begin() + 3 * kRecordSize, file.begin() + kRecordSize));
  EXPECT_EQ(getTag(std::span(trimmed).subspan(0, kRecordSize))->msgid, "2:250/2 1");
}

TEST(RecordTag, FromIsTheOriginForNetworkPostsAndTheBoardForItsOwnOnlyWithANetwork) {
  std::vector<std::uint8_t> file;
  RecordBytes network = encodeRecord(sample());
  putTag(network, sampleTag());
  RecordBytes own = encodeRecord(sample());  // this board's own, tagged
  // An own post has a tag too, but with the network flag off and no origin, so it shows the name
  // given to decodeStore(), as the untagged one does.
  putTag(own, {false, 5, OriginName(""), Msgid("2:250/1 00000001")});
  RecordBytes old = encodeRecord(sample());
  for (const RecordBytes* r : {&network, &own, &old}) file.insert(file.end(), r->begin(), r->end());
  const auto records = decodeStore(file, "Board One");
  EXPECT_EQ(records[0].from, "Board Two");
  EXPECT_EQ(records[1].from, "Board One");
  EXPECT_EQ(records[2].from, "Board One");
  // Without a board name even the network post shows no origin, though its tag holds one.
  for (const MessageRecord& r : decodeStore(file)) EXPECT_EQ(r.from, "");
}

}  // namespace
}  // namespace walltag
