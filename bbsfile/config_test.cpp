/*
 * Runs cleanLine on single strings and readConfig on real files written to a scratch directory.
 * The fixture rewrites one path for each read, so a test can loop over many contents. The tables
 * pin down which spellings are accepted, which problem is reported when several apply, and what
 * the Config holds after a refusal.
 */
#include "bbsfile/config.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/testing/scratch_directory.h"

namespace bbsfile {
namespace {

struct CleanCase {
  std::string_view line;
  std::string_view cleaned;
};

// Leading blanks stay, and a tab is not a blank: "x \t " loses its last character and no more.
TEST(CleanLine, CutsTheCommentThenTrailingBlanksOnly) {
  const CleanCase cases[] = {
      {"", ""},
      {"   ", ""},
      {"abc", "abc"},
      {"abc ; comment", "abc"},
      {";only a comment", ""},
      {"a;b;c", "a"},
      {"  lead  ", "  lead"},
      {"65\t", "65\t"},
      {"x \t ", "x \t"},
      {"Welcome  ; to the board", "Welcome"},
  };
  // The brackets in the message make trailing blanks visible when a case fails.
  for (const CleanCase& c : cases) EXPECT_EQ(cleanLine(c.line).view(), c.cleaned) << "[" << c.line << "]";
}

class ReadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = scratch_.file("WALLTAG.CFG");
  }

  ConfigResult read(std::string_view contents) {
    // Binary mode keeps the line ends exactly as given. The stream is a temporary, so the file is
    // flushed and closed before readConfig opens it, and opening it again replaces the earlier
    // contents.
    std::ofstream(path_, std::ios::binary) << contents;
    return readConfig(path_);
  }
  // Five lines with CR LF ends; only the width and the type vary.
  ConfigResult readWith(std::string_view width, std::string_view type) {
    // There is no sixth line, so the name choice falls back to REAL and cannot be the reason for a
    // refusal.
    return read("/bbs/auto.ans\r\nhead\r\nfoot\r\n" + std::string(width) + "\r\n" +
                std::string(type) + "\r\n");
  }

  platform::testing::ScratchDirectory scratch_{"wtcfg"};
  std::string path_;
};

// A row with kWidthNotNumeric has placeholders in its last two fields; they are not compared.
struct ValueCase {
  std::string_view width;
  std::string_view type;
  ConfigProblem problem;
  std::int32_t messageWidth;  // checked when the width is numeric
  std::string_view bbsType;   // checked when nothing is refused
};

TEST_F(ReadConfigTest, ChecksWidthThenType) {
  // A "$" starts a hexadecimal number: $41 is 4 * 16 + 1 = 65. $FFFFFFFF fills 32 bits and reads
  // as -1, which is numeric but out of range, whereas the nine digits of $123456789 do not fit and
  // count as not numeric. The type rows show the cut to two characters: "ANSI" passes as "AN", but
  // " TG" becomes " T" and is refused.
  const ValueCase cases[] = {
      {"65 ;c", "TG", ConfigProblem::kNone, 65, "TG"},
      {" 65", "TG", ConfigProblem::kNone, 65, "TG"},
      {"+65", "TG", ConfigProblem::kNone, 65, "TG"},
      {"$41", "TG", ConfigProblem::kNone, 65, "TG"},
      {"50", "RG", ConfigProblem::kNone, 50, "RG"},
      {"79", "IQ", ConfigProblem::kNone, 79, "IQ"},
      {"65\t", "TG", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"", "TG", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"-", "TG", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"$", "TG", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"$123456789", "TG", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"99999999999", "TG", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"49", "TG", ConfigProblem::kWidthOutOfRange, 49, ""},
      {"80", "TG", ConfigProblem::kWidthOutOfRange, 80, ""},
      {"100000", "TG", ConfigProblem::kWidthOutOfRange, 100000, ""},
      {"$FFFFFFFF", "TG", ConfigProblem::kWidthOutOfRange, -1, ""},
      {"65", "tg", ConfigProblem::kNone, 65, "TG"},
      {"65", "Tg2", ConfigProblem::kNone, 65, "TG"},
      {"65", "TGX", ConfigProblem::kNone, 65, "TG"},
      {"65", "iq ; Iniquity", ConfigProblem::kNone, 65, "IQ"},
      {"65", "an ; ANSI hosts", ConfigProblem::kNone, 65, "AN"},
      {"65", "ANSI", ConfigProblem::kNone, 65, "AN"},
      {"65", "A", ConfigProblem::kBadBbsType, 65, ""},
      {"65", " TG", ConfigProblem::kBadBbsType, 65, ""},
      {"65", "T", ConfigProblem::kBadBbsType, 65, ""},
      {"65", "", ConfigProblem::kBadBbsType, 65, ""},
      {"65", "XX", ConfigProblem::kBadBbsType, 65, ""},
      {"65", "T G", ConfigProblem::kBadBbsType, 65, ""},
      // Both wrong: only the width is reported.
      {"abc", "ZZ", ConfigProblem::kWidthNotNumeric, 0, ""},
      {"20", "ZZ", ConfigProblem::kWidthOutOfRange, 20, ""},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE("width [" + std::string(c.width) + "] type [" + std::string(c.type) + "]");
    const ConfigResult result = readWith(c.width, c.type);
    EXPECT_FALSE(result.fileError);
    EXPECT_EQ(result.problem, c.problem);
    // A width that is out of range is still stored, so it is compared here too; one that did not
    // parse leaves nothing to compare.
    if (c.problem != ConfigProblem::kWidthNotNumeric) {
      EXPECT_EQ(result.config.messageWidth, c.messageWidth);
    }
    if (c.problem == ConfigProblem::kNone) {
      EXPECT_EQ(result.config.bbsType.view(), c.bbsType);
    }
  }
}

TEST_F(ReadConfigTest, CleansTheTextLinesAndTakesLinesByPosition) {
  // Comments follow the path, the header and the name choice, the footer is blanks alone, and a
  // seventh line is there to be ignored.
  const ConfigResult result =
      read("/bbs/text/auto.ans ; shown by the BBS\r\nWelcome  ; to the board\r\n    \r\n65\r\nTG\r\n"
           "alias ; handles\r\nextra\r\n");
  // ASSERT rather than EXPECT, since the fields below mean little if the file was refused.
  ASSERT_EQ(result.problem, ConfigProblem::kNone);
  EXPECT_EQ(result.config.nameChoice, NameChoice::kAlias);
  EXPECT_EQ(result.config.displayPath.view(), "/bbs/text/auto.ans");
  EXPECT_EQ(result.config.displayHeader.view(), "Welcome");
  EXPECT_EQ(result.config.displayFooter.view(), "");
}

TEST_F(ReadConfigTest, LineEndsOfEveryKindReadAlike) {
  // A lone CR has to end a line just as LF does, and CR LF has to count as one end; read as two,
  // it would put empty lines between the values and shift every position after the first.
  for (std::string_view end : {"\r\n", "\r", "\n"}) {
    std::string contents;
    for (std::string_view line : {"/a", "h", "f", "72", "rg"}) contents += std::string(line) + std::string(end);
    const ConfigResult result = read(contents);
    ASSERT_EQ(result.problem, ConfigProblem::kNone);
    EXPECT_EQ(result.config.displayPath.view(), "/a");
    EXPECT_EQ(result.config.messageWidth, 72);
    EXPECT_EQ(result.config.bbsType.view(), "RG");
  }
}

// Line 6 is optional; only ALIAS, REAL or nothing is taken, so a typo never publishes real names.
TEST_F(ReadConfigTest, NameChoiceOnLineSix) {
  struct Case {
    std::string_view tail;  // what follows line 5
    ConfigProblem problem;
    NameChoice choice;
  };
  const Case cases[] = {
      {"", ConfigProblem::kNone, NameChoice::kReal},
      {"\r\n", ConfigProblem::kNone, NameChoice::kReal},
      {"REAL\r\n", ConfigProblem::kNone, NameChoice::kReal},
      {"ALIAS\r\n", ConfigProblem::kNone, NameChoice::kAlias},
      {"Alias  ; the handle\r\n", ConfigProblem::kNone, NameChoice::kAlias},
      {"real", ConfigProblem::kNone, NameChoice::kReal},
      {";comment only\r\n", ConfigProblem::kNone, NameChoice::kReal},
      {"ALAIS\r\n", ConfigProblem::kBadNameChoice, NameChoice::kReal},
      {" ALIAS\r\n", ConfigProblem::kBadNameChoice, NameChoice::kReal},
      {"ALIAS\t\r\n", ConfigProblem::kBadNameChoice, NameChoice::kReal},
      {"HANDLE\r\n", ConfigProblem::kBadNameChoice, NameChoice::kReal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + std::string(c.tail) + "]");
    const ConfigResult result = read("/a\r\nh\r\nf\r\n65\r\nTG\r\n" + std::string(c.tail));
    EXPECT_EQ(result.problem, c.problem);
    // After a refusal the choice is still the default kReal, so `problem` has to be checked before
    // the choice is used.
    EXPECT_EQ(result.config.nameChoice, c.choice);
  }
  // Checked last: a bad BBS type is reported first.
  EXPECT_EQ(read("/a\r\nh\r\nf\r\n65\r\nZZ\r\nALAIS\r\n").problem, ConfigProblem::kBadBbsType);
  // The refusal has to name both words, so that whoever edits the file can see what is accepted.
  const std::string_view text = problemText(ConfigProblem::kBadNameChoice);
  EXPECT_NE(text.find("ALIAS"), std::string_view::npos);
  EXPECT_NE(text.find("REAL"), std::string_view::npos);
}

// Lines past the end of the file read as empty, so a short file is reported through the width and
// not as a file error.
TEST_F(ReadConfigTest, ThreeLineFileHasNoNumericWidth) {
  EXPECT_EQ(read("/a\r\nh\r\nf\r\n").problem, ConfigProblem::kWidthNotNumeric);
}

TEST_F(ReadConfigTest, MissingFileIsAFileErrorTwo) {
  // This name is not written first, so the open itself fails; 2 is the DOS code for a file not
  // found.
  const ConfigResult result = readConfig(scratch_.file("NONE.CFG"));
  ASSERT_TRUE(result.fileError);
  EXPECT_EQ(result.fileError->number, 2);
  EXPECT_EQ(result.fileError->op, doorfile::FileOp::kOpen);
}

}  // namespace
}  // namespace bbsfile
