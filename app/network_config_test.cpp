/*
 * Checks readNetworkSetting against real files in a scratch directory: no file, a right one, one
 * fault at a time, and the installed sample. Tests that expect a config create the area directory
 * first, because the reader refuses an area it cannot reach. ownBoardName is checked alongside, as
 * it must stay empty whenever no config was accepted.
 */
#include "app/network_config.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

using platform::testing::ScratchDirectory;

TEST(NetworkConfig, NoFileIsNoNetwork) {
  ScratchDirectory dir;
  const NetworkSetting setting = readNetworkSetting(dir.path());
  EXPECT_FALSE(setting.present);
  EXPECT_FALSE(setting.config);
  EXPECT_EQ(ownBoardName(setting), "");
}

TEST(NetworkConfig, ReadsItsThreeLinesInAnyCaseWithComments) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkdir(dir.file("area").c_str(), 0770), 0);
  // The lower-case file name tests the search in any case, and the area is relative and lacks its
  // final slash. The escape byte before the name becomes one blank while "[1m" stays, which gives
  // " [1mThe Board".
  dir.write("walltag.net", "area ; relative to the program directory\r\n2:250/1.7  ; this board\r\n\x1B[1mThe Board\r\n");
  const NetworkSetting setting = readNetworkSetting(dir.path());
  ASSERT_TRUE(setting.config) << setting.problem;
  EXPECT_EQ(setting.config->areaDirectory, dir.file("area/"));
  // The fields are zone, net, node and point, so 2:250/1.7 reads as 2, 250, 1, 7.
  EXPECT_EQ(setting.config->address, (ftn::Address{2, 250, 1, 7}));
  EXPECT_EQ(setting.config->boardName, " [1mThe Board");
  EXPECT_EQ(ownBoardName(setting), " [1mThe Board");
}

TEST(NetworkConfig, EachFaultNamesItsLineAndTheFix) {
  ScratchDirectory dir;
  ASSERT_EQ(::mkdir(dir.file("area").c_str(), 0770), 0);
  dir.write("notadir", "");
  const std::string area = dir.file("area");
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // Reading stops at the first fault, so the lines before the faulty one must be right or another
  // message would come out. The last name has 36 characters, one more than fits.
  const Case cases[] = {
      {"\r\n2:250/1\r\nB\r\n", "line 1 names no echo area: write the tosser's *.MSG directory"},
      {dir.file("nowhere") + "\r\n2:250/1\r\nB\r\n", "line 1: the echo area "},
      {dir.file("notadir") + "\r\n2:250/1\r\nB\r\n", "is not a directory"},
      {area + "\r\n2:250\r\nB\r\n", "line 2: \"2:250\" is no FTN address: write this board's address as zone:net/node"},
      {area + "\r\n\r\nB\r\n", "line 2: \"\" is no FTN address"},
      {area + "\r\n2:250/1\r\n  ; only a comment\r\n", "line 3 gives no board name"},
      {area + "\r\n2:250/1\r\n" + std::string(36, 'n') + "\r\n", "line 3: the board name is 36 characters long: shorten it to at most 35"},
  };
  // Each case writes over the same WALLTAG.NET, so nothing from the case before is read.
  for (const Case& c : cases) {
    dir.write("WALLTAG.NET", c.text);
    const NetworkSetting setting = readNetworkSetting(dir.path());
    EXPECT_TRUE(setting.present);
    EXPECT_FALSE(setting.config) << c.text;
    EXPECT_NE(setting.problem.find(c.expected), std::string::npos) << setting.problem;
    EXPECT_NE(setting.problem.find("the wall stays this board's own"), std::string::npos) << setting.problem;
    EXPECT_EQ(ownBoardName(setting), "");
  }
}

}  // namespace
}  // namespace walltag

namespace walltag {
namespace {

// The installed example reads as it says, once its area exists.
TEST(NetworkConfig, TheSampleReadsAsItsCommentsSay) {
  platform::testing::ScratchDirectory dir;
  ASSERT_EQ(::mkdir(dir.file("area").c_str(), 0770), 0);
  // WALLTAG_SOURCE_DIR must be defined as a quoted string, since it is joined to the literal after
  // it.
  std::ifstream in(WALLTAG_SOURCE_DIR "/samples/WALLTAG-DIST.NET", std::ios::binary);
  std::string sample{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // A sample that cannot be opened also reads as empty, so this stops the test before the text is
  // edited.
  ASSERT_FALSE(sample.empty());
  // The sample's first word is its area path, which does not exist here; everything up to the
  // first blank is replaced by the scratch area. The sample therefore has to begin with the path,
  // followed by a blank.
  sample.replace(0, sample.find(' '), dir.file("area"));
  dir.write("WALLTAG.NET", sample);
  const NetworkSetting setting = readNetworkSetting(dir.path());
  ASSERT_TRUE(setting.config) << setting.problem;
  EXPECT_EQ(setting.config->address, (ftn::Address{21, 1, 100, 0}));
  EXPECT_EQ(setting.config->boardName, "The Example Board");
}

}  // namespace
}  // namespace walltag
