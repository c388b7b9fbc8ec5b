/*
 * Pins down the stamp's exact characters: widths, padding, the 12-hour clock and the cleaning of
 * names. Tables cover the edges of time and name length, and the other tests follow a name or a
 * set of lines through to the finished record.
 */
#include "app/message_stamp.h"

#include <gtest/gtest.h>

#include <string>

namespace walltag {
namespace {

// Sets only the fields that the stamps read.
platform::LocalTime at(int year, int month, int day, int hour, int minute) {
  platform::LocalTime when;
  when.year = year;
  when.month = month;
  when.day = day;
  when.hour = hour;
  when.minute = minute;
  return when;
}

TEST(MessageStamp, TimeAndDateTable) {
  struct Case {
    platform::LocalTime when;
    const char* date;
    const char* time;
  };
  const Case cases[] = {
      {at(1996, 3, 7, 0, 15), "03/07/96", "00:15a"},   // the hour after midnight stays 00
      {at(1996, 3, 7, 11, 59), "03/07/96", "11:59a"},
      {at(1996, 3, 7, 12, 0), "03/07/96", "12:00p"},   // noon is not reduced
      {at(1996, 3, 7, 23, 59), "03/07/96", "11:59p"},
      {at(1996, 3, 7, 13, 7), "03/07/96", "01:07p"},
      {at(1996, 3, 7, 9, 5), "03/07/96", "09:05a"},
      {at(2000, 1, 1, 0, 0), "01/01/00", "00:00a"},
      {at(2024, 12, 31, 12, 30), "12/31/24", "12:30p"},
  };
  for (const auto& c : cases) {
    // Names the row in a failure message, as the expectations are shared by the whole table.
    SCOPED_TRACE(std::string(c.date) + " " + c.time);
    EXPECT_EQ(stampDate(c.when).view(), c.date);
    EXPECT_EQ(stampTime(c.when).view(), c.time);
  }
}

TEST(MessageStamp, NameIsExactlyTwentyFiveCharacters) {
  struct Case {
    std::string userName;
    std::string stored;
  };
  // The rows stand on both sides of the 25-character limit: empty, shorter, exact and longer.
  const Case cases[] = {
      {"Alice", "Alice" + std::string(20, ' ')},
      {"", std::string(25, ' ')},
      {std::string(25, 'n'), std::string(25, 'n')},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", "ABCDEFGHIJKLMNOPQRSTUVWXY"},  // 30 cut to 25
      {std::string(35, 'z'), std::string(25, 'z')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userName);
    EXPECT_EQ(stampName(c.userName).view(), c.stored);
  }
}

// A name is replayed to every later caller: no byte of it may drive their terminal.
TEST(MessageStamp, ControlBytesInTheNameBecomeBlanksAndColourCodesStay) {
  const std::string hostile = "Evil\x1b[2J\x1b]0;x\x07\x7f|14Z";
  // Only the control byte itself turns into a blank; the rest of each sequence stays as harmless
  // text. 07h and 7Fh stand side by side and leave two blanks.
  EXPECT_EQ(cleanName(hostile).view(), "Evil [2J ]0;x  |14Z");
  // The length 8 is given because the text starts with a zero byte, which would otherwise end it.
  // Bytes 80h and FFh must survive, which fails if the comparison is made on signed characters.
  EXPECT_EQ(cleanName(std::string("\0\x01\x1f \x20\x7e\x80\xff", 8)).view(), "     ~\x80\xff");
  // The cleaned name has 19 characters, the colour code's three included, so six blanks fill it up
  // to 25.
  EXPECT_EQ(stampName(hostile).view(), "Evil [2J ]0;x  |14Z      ");
  const MessageRecord record = makeRecord("a", "", "", hostile, at(1999, 8, 20, 18, 45));
  EXPECT_EQ(record.name.view(), "Evil [2J ]0;x  |14Z      ");
}

TEST(MessageStamp, TheNameAsStampedFollowsLineSix) {
  doorkit::Session session;
  session.caller.userName.assign("Jane Real");
  session.dropFile.handle.assign("Jinx\x1b");
  EXPECT_EQ(stampedName(NameChoice::kReal, session).view(), "Jane Real");
  // The handle is cleaned as well: its escape byte comes back as a blank.
  EXPECT_EQ(stampedName(NameChoice::kAlias, session).view(), "Jinx ");
  session.dropFile.handle.assign("");
  EXPECT_EQ(stampedName(NameChoice::kAlias, session).view(), "Jane Real");  // no handle: the real name
}

TEST(MessageStamp, RecordKeepsLinesAsTyped) {
  const MessageRecord record = makeRecord("|14one ", "", "three", "Bob", at(1999, 8, 20, 18, 45));
  // The colour code and the trailing blank are kept; unlike the name, a line is neither cleaned
  // nor padded.
  EXPECT_EQ(record.lineA.view(), "|14one ");
  EXPECT_TRUE(record.lineB.empty());
  EXPECT_EQ(record.lineC.view(), "three");
  EXPECT_EQ(record.name.view(), "Bob" + std::string(22, ' '));
  EXPECT_EQ(record.date.view(), "08/20/99");
  EXPECT_EQ(record.time.view(), "06:45p");
}

}  // namespace
}  // namespace walltag
