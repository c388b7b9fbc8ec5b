#include "app/message_record.h"

#include <gtest/gtest.h>

#include <string>

namespace walltag {
namespace {

MessageRecord sampleRecord() {
  MessageRecord record;
  record.lineA = std::string_view("|12Hello");
  record.lineB = std::string_view("");
  record.lineC = std::string_view("bye");
  record.name = std::string_view("Sysop                    ");
  record.date = std::string_view("03/07/96");
  record.time = std::string_view("09:05a");
  return record;
}

// Every byte of the record: each field's length, its text, and zeros elsewhere.
TEST(MessageRecord, EncodesGoldenBytes) {
  RecordBytes expected{};
  auto put = [&](std::size_t offset, const std::string& text) {
    expected[offset] = static_cast<std::uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) expected[offset + 1 + i] = static_cast<std::uint8_t>(text[i]);
  };
  put(0, "|12Hello");
  put(768, "Sysop                    ");
  put(512, "bye");
  put(1024, "03/07/96");
  put(1280, "09:05a");

  const RecordBytes bytes = encodeRecord(sampleRecord());
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(bytes[0], 8);
  EXPECT_EQ(bytes[1], '|');
  EXPECT_EQ(bytes[256], 0);  // line B empty
  EXPECT_EQ(bytes[768], 25);
  EXPECT_EQ(bytes[1281], '0');
  EXPECT_EQ(bytes[1286], 'a');
  EXPECT_EQ(bytes[1287], 0);
  EXPECT_EQ(decodeRecord(bytes), sampleRecord());
}

// A full field ends exactly at the next field; bytes after a text are ignored,
// as a stored file may hold anything there.
TEST(MessageRecord, FieldsStayInsideTheirBytes) {
  MessageRecord record = sampleRecord();
  record.lineA = std::string(255, 'x');
  RecordBytes bytes = encodeRecord(record);
  EXPECT_EQ(bytes[255], 'x');
  EXPECT_EQ(bytes[256], 0);

  bytes[1024 + 9] = 0xEE;  // behind the date's eight characters
  bytes[1535] = 0xFF;      // the very last byte, behind the time
  EXPECT_EQ(decodeRecord(bytes), record);
}

TEST(MessageRecord, ShortBlockReadsAsPaddedWithZeros) {
  const RecordBytes bytes = encodeRecord(sampleRecord());
  // Cut inside line C's text: what is left of it is kept, its missing bytes are zeros.
  const MessageRecord torn = decodeBlock(std::span<const std::uint8_t>(bytes.data(), 514));
  EXPECT_EQ(torn.lineA.view(), "|12Hello");
  EXPECT_EQ(torn.lineC.view(), std::string_view("b\0\0", 3));
  EXPECT_TRUE(torn.name.empty());
  EXPECT_TRUE(torn.time.empty());
  EXPECT_EQ(decodeBlock({}), MessageRecord{});
}

}  // namespace
}  // namespace walltag
