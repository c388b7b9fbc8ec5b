/*
 * Checks the display text and the display file byte for byte. The fixture supplies a scratch
 * directory and a basic configuration; a test then either writes a template and records and calls
 * regenerate(), or hands both to buildDisplayText and checks the text alone. Tests change config_
 * freely, since GoogleTest makes a new fixture for each one.
 */
#include "app/display_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

// Must match the fixture's displayHeader, the twelve blanks after it and the banner, version
// number included: when WALLTAG_VERSION changes, so must this text.
const std::string kHead =
    "HEAD            |08W|07a|15LLTAG 1.01 |11- |15the ultimate auto message|11; "
    "|15by the wayfar|07e|08r|07\r\n\r\n";
const std::string kFoot = "\r\nFOOT   ";  // no line end after the footer

MessageRecord message(std::string a, std::string b, std::string c) {
  MessageRecord r;
  r.lineA = std::string_view(a);
  r.lineB = std::string_view(b);
  r.lineC = std::string_view(c);
  r.name = "Ann" + std::string(22, ' ');
  r.date = std::string_view("02/29/00");
  r.time = std::string_view("00:15a");
  return r;
}

// Gives a record as it is stored, so joining two results makes a file of two records.
std::string bytesOf(const MessageRecord& record) {
  const RecordBytes bytes = encodeRecord(record);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

class DisplayFileTest : public ::testing::Test {
 protected:
  DisplayFileTest() {
    config_.displayPath = dir_.file("AUTO.ANS");
    config_.displayHeader = std::string_view("HEAD");
    config_.displayFooter = std::string_view("FOOT");
    config_.messageWidth = 50;
    config_.bbsType = std::string_view("TG");
  }
  std::optional<doorfile::FileError> regenerate() {
    return regenerateDisplayFile(config_, dir_.file("WALLTAG.DAT"), dir_.file("WALLTAG.TPL"));
  }
  // The visible length is passed by hand because colour codes take bytes but no room on the
  // screen: "|12first" has 8 bytes and shows 5, so it gets 45 blanks. The 50 is the fixture's
  // messageWidth.
  std::string pad(const std::string& line, std::size_t visible) { return line + std::string(50 - visible, ' '); }

  platform::testing::ScratchDirectory dir_;
  Config config_;
};

TEST_F(DisplayFileTest, WritesHeadBodyAndFoot) {
  // Found without regard to case; the last line has no line end of its own.
  dir_.write("walltag.tpl", "|08-----\r\n`0F~MSGA~\r\n ~MSGB~|07\r\n~MSGC~\r\n\r\n~NAME~ ~DATE~ ~TIME~");
  dir_.write("WALLTAG.DAT", bytesOf(message("|12first", "", "")) + bytesOf(message("second", "two", "`1Fthree")));
  ASSERT_EQ(regenerate(), std::nullopt);

  const std::string stamp = "Ann" + std::string(22, ' ') + " 02/29/00 00:15a\r\n";
  // The first record has no second or third line, so the template lines naming them vanish whole,
  // the blank and the |07 around ~MSGB~ included. The template's own empty line still gives a line
  // end.
  const std::string expected = kHead +
      "|08-----\r\n" + "`0F" + pad("|12first", 5) + "\r\n" + "\r\n" + stamp +
      "|08-----\r\n" + "`0F" + pad("second", 6) + "\r\n" + " " + pad("two", 3) + "|07\r\n" +
      pad("`1Fthree", 5) + "\r\n" + "\r\n" + stamp + kFoot;
  EXPECT_EQ(dir_.read("AUTO.ANS"), expected);
  EXPECT_FALSE(dir_.exists(".AUTO.ANS.tmp"));
}

TEST_F(DisplayFileTest, EmptyRecordFileGivesHeadAndFootOnly) {
  dir_.write("WALLTAG.TPL", "~MSGA~\r\n");
  dir_.write("WALLTAG.DAT", "");
  ASSERT_EQ(regenerate(), std::nullopt);
  EXPECT_EQ(dir_.read("AUTO.ANS"), kHead + kFoot);
}

// A torn last block shows as a record padded with zeros, and nothing past it is read.
TEST_F(DisplayFileTest, TornRecordFileShowsWhatIsThere) {
  dir_.write("WALLTAG.TPL", "[~MSGA~]\r\n");
  // Four bytes are the length byte of "torn!", which says 5, and the letters "tor".
  dir_.write("WALLTAG.DAT", bytesOf(message("whole", "", "")) + bytesOf(message("torn!", "", "")).substr(0, 4));
  ASSERT_EQ(regenerate(), std::nullopt);
  // The length is given because the text holds zero bytes, at which a plain C string would end.
  const std::string tornLine = std::string("tor\0\0", 5);
  EXPECT_EQ(dir_.read("AUTO.ANS"), kHead + "[" + pad("whole", 5) + "]\r\n[" + pad(tornLine, 5) + "]\r\n" + kFoot);
}

TEST_F(DisplayFileTest, MissingTemplateKeepsEarlierDisplayFile) {
  dir_.write("WALLTAG.DAT", bytesOf(message("a", "", "")));
  dir_.write("AUTO.ANS", "earlier screen");
  const auto error = regenerate();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->number, 2);
  EXPECT_EQ(dir_.read("AUTO.ANS"), "earlier screen");
}

TEST_F(DisplayFileTest, ReplacesTheFileKeepingItsMode) {
  dir_.write("WALLTAG.TPL", "~MSGA~\r\n");
  dir_.write("WALLTAG.DAT", "");
  dir_.write("AUTO.ANS", "earlier screen, longer than the new one will be, by far, really");
  ASSERT_EQ(::chmod(dir_.file("AUTO.ANS").c_str(), 0640), 0);
  // A leftover temporary must neither stop the rebuild nor outlive it.
  dir_.write(".AUTO.ANS.tmp", "stale");  // left by a killed run
  ASSERT_EQ(regenerate(), std::nullopt);
  EXPECT_EQ(dir_.read("AUTO.ANS"), kHead + kFoot);
  struct stat info {};
  ASSERT_EQ(::stat(dir_.file("AUTO.ANS").c_str(), &info), 0);
  // The mask drops the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_FALSE(dir_.exists(".AUTO.ANS.tmp"));
}

TEST_F(DisplayFileTest, UnwritableDisplayPathIsDosError) {
  dir_.write("WALLTAG.TPL", "~MSGA~\r\n");
  dir_.write("WALLTAG.DAT", "");
  config_.displayPath = dir_.file("nodir/AUTO.ANS");
  const auto error = regenerate();
  ASSERT_TRUE(error);
  // DOS error 3 is "path not found": here the directory is missing, not just the file.
  EXPECT_EQ(error->number, 3);
}

TEST_F(DisplayFileTest, PadsInTheConfiguredDialect) {
  // The bar after the token marks where the padding ends.
  const std::vector<platform::Str255> lines = {"~MSGA~|"};
  const std::vector<MessageRecord> records = {message("|B3ab", "", "")};
  config_.messageWidth = 79;
  for (const char* type : {"TG", "RG", "IQ"}) {
    config_.bbsType = std::string_view(type);
    // IQ takes |B3 as a colour code, so "|B3ab" shows 2 characters and gets 79 - 2 = 77 blanks.
    // For TG and RG it is plain text of 5, which leaves 74.
    const std::size_t blanks = std::string_view(type) == "IQ" ? 77 : 74;
    EXPECT_EQ(buildDisplayText(config_, records, lines),
              "HEAD" + kHead.substr(4) + "|B3ab" + std::string(blanks, ' ') + "|\r\n" + kFoot)
        << type;
  }
}

// AN pads and cuts as RG does, then writes every code, the banner's too, in ANSI.
TEST_F(DisplayFileTest, AnIsRgWithItsCodesInAnsi) {
  const std::vector<platform::Str255> lines = {platform::Str255("|17~MSGA~|16"),
                                               platform::Str255("~MSGA~" + std::string(240, 'x'))};
  const std::vector<MessageRecord> records = {message("|14ab", "", "")};
  config_.messageWidth = 50;
  config_.bbsType = std::string_view("AN");
  config_.displayFooter = std::string_view("|13FOOT");
  // The code |14 takes no width, so "ab" gets 48 blanks, but its three bytes count towards the
  // limit of 255: 3 + 50 = 53 bytes leave room for 202 of the 240 x's.
  const std::string padded = "ab" + std::string(48, ' ');
  // Each sequence starts with a reset and so names both colours again: |17 and |14 together become
  // one, yellow on blue, and |16 then changes only the background, from 44 to 40.
  EXPECT_EQ(buildDisplayText(config_, records, lines),
            "HEAD            \x1B[0;1;30;40mW\x1B[0;37;40ma\x1B[0;1;37;40mLLTAG 1.01 \x1B[0;1;36;40m- "
            "\x1B[0;1;37;40mthe ultimate auto message\x1B[0;1;36;40m; \x1B[0;1;37;40mby the wayfar"
            "\x1B[0;37;40me\x1B[0;1;30;40mr\x1B[0;37;40m\r\n\r\n"
            "\x1B[0;1;33;44m" + padded + "\x1B[0;1;33;40m\r\n"
            "\x1B[0;1;33;40m" + padded + std::string(255 - 53, 'x') + "\r\n"
            "\r\n\x1B[0;1;35;40mFOOT   ");
}

}  // namespace
}  // namespace walltag
