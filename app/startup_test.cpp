/*
 * Runs runStartup on real files in a scratch directory and checks the exit code, the local
 * screen's transcript and the values left in the door. The fixture lays out a program directory
 * and a drop-file directory, a test adds the files its case needs, and run() builds an argument
 * vector and turns the fake process's thrown exit into a plain return value. Refusals and normal
 * returns are therefore compared in the same way. Several tests also check that WALLTAG.DAT does
 * not appear when the run ends early.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/testing/door_rig.h"
#include "platform/testing/fake_process.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

namespace fs = std::filesystem;

// Process exit codes run from 0 to 255, so -1 cannot be mistaken for one.
constexpr int kReturned = -1;
constexpr std::string_view kBannerText = "WaLLTAG 1.01 - the ultimate auto message door\n";
// Line four is the message width, which must lie between 50 and 79, and line five is the BBS type,
// one of TG, RG, IQ and AN.
constexpr std::string_view kGoodConfig = "/bbs/auto.ans\r\nhead\r\nfoot\r\n65\r\nTG\r\n";

// A program directory and a drop-file directory under one scratch directory,
// and a door wired to a console whose transcript is the local screen's text.
class StartupTest : public ::testing::Test, protected testing::DoorRig {
 protected:
  // programDir_ ends in a slash because file names are appended to it directly; dropDir_ does not,
  // so that a test can try it both with and without one.
  void SetUp() override {
    root_ = scratch_.root();
    programDir_ = root_ + "/prog/";
    dropDir_ = root_ + "/node1";
    fs::create_directories(programDir_);
    fs::create_directories(dropDir_);
  }

  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the start-up looks for it.
  static void writeFile(const std::string& path, std::string_view contents) {
    std::ofstream(path, std::ios::binary) << contents;
  }
  static std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream out;
    out << in.rdbuf();
    return out.str();
  }
  void writeDropFile() { writeFile(dropDir_ + "/DOOR.SYS", "COM0:\r\n"); }

  // Runs the start-up with these arguments after the program path; the exit code, or kReturned.
  int run(std::vector<std::string> args) {
    // formPaths derives the program directory from argv[0], so this entry decides where the
    // configuration and data files are sought. It goes in before the pointers are taken, since an
    // insertion can move the strings.
    args.insert(args.begin(), programDir_ + "walltag");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    try {
      // The count leaves out the closing null, as main's argc does. With no arguments it is 1 and
      // argv[1] is null.
      runStartup(door, static_cast<int>(args.size()), argv.data());
    } catch (const platform::testing::ExitCalled& exit) {
      // The throw unwinds runStartup at the point of exit, so the door keeps whatever was filled
      // in before it.
      return exit.code;
    }
    return kReturned;
  }
  std::string transcript() const { return std::string(console.transcript()); }

  platform::testing::ScratchDirectory scratch_{"wts"};
  std::string root_;
  std::string programDir_;
  std::string dropDir_;

};

TEST_F(StartupTest, WithoutADirectoryShowsUsage) {
  const std::string usage = std::string(kBannerText) +
                            "\nYou didn't enter the DOOR.SYS directory; run it like this:\n"
                            "\nWALLTAG <path to DOOR.SYS>\n"
                            "\nWALLTAG C:\\TELE\\TEMP3\\\n";
  // The first case has argc 1; the second has argc 2 with an empty argv[1]. Both must reach the
  // usage text.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{""}}) {
    console.clearScreen();
    // The transcript grows from run to run, so only the text after this mark belongs to the coming
    // run.
    const std::size_t before = console.transcript().size();
    EXPECT_EQ(run(args), 255);
    EXPECT_EQ(transcript().substr(before), usage);
  }
  EXPECT_EQ(console.charAt(1, 1), 'W');
  EXPECT_EQ(console.attributeAt(1, 1), 0x08);  // the banner's dark grey W
  // Columns count from 1, so this is the first L of the banner, in light red on black.
  EXPECT_EQ(console.attributeAt(1, 3), 0x0C);
  EXPECT_FALSE(fs::exists(programDir_ + "WALLTAG.DAT"));
}

// The directory exists but is empty. The refusal comes before the paths are formed, so no "reading
// config file" line follows the banner.
TEST_F(StartupTest, WithoutDoorSysRefuses) {
  EXPECT_EQ(run({dropDir_}), 255);
  EXPECT_EQ(transcript(), std::string(kBannerText) +
                              "\nCan't find the DOOR.SYS dropfile.  Make sure you entered the right path!\n");
}

TEST_F(StartupTest, DoorSysIsFoundWithOrWithoutTrailingSlashAndInAnyForm) {
  struct Case {
    const char* entry;
    bool directory;
    std::string suffix;
  };
  // The third case is a directory named Door.Sys, which the lookup accepts as well.
  const Case cases[] = {{"DOOR.SYS", false, ""}, {"door.sys", false, "/"}, {"Door.Sys", true, ""}};
  writeFile(programDir_ + "WALLTAG.CFG", kGoodConfig);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // An entry left from the previous case would be found in place of the spelling under test.
    fs::remove_all(dropDir_);
    fs::create_directories(dropDir_);
    const std::string entry = dropDir_ + "/" + c.entry;
    if (c.directory)
      fs::create_directory(entry);
    else
      writeFile(entry, "");
    EXPECT_EQ(run({dropDir_ + c.suffix, "ignored second argument"}), kReturned);
    // The stored directory ends in exactly one slash, whether or not the argument had one.
    EXPECT_EQ(door.dropDirectory, dropDir_ + "/");
  }
}

TEST_F(StartupTest, BackslashInTheArgumentIsLeftAlone) {
  // "C:\BBS\" is one name on Linux, and no directory here.
  EXPECT_EQ(run({"C:\\BBS\\"}), 255);
  EXPECT_NE(transcript().find("Can't find the DOOR.SYS dropfile"), std::string::npos);
  // door.dropFile is assigned only after a successful lookup.
  EXPECT_TRUE(door.dropFile.path.empty());
}

TEST_F(StartupTest, MissingConfigIsFatalErrorTwo) {
  writeDropFile();
  EXPECT_EQ(run({dropDir_}), 2);
  const std::string expectedStart =
      std::string(kBannerText) + "\nreading config file " + programDir_ + "WALLTAG.CFG\n\n";
  const std::string text = transcript();
  ASSERT_EQ(text.substr(0, expectedStart.size()), expectedStart);
  const std::string report = text.substr(expectedStart.size());
  EXPECT_NE(report.find(programDir_ + "WALLTAG.CFG"), std::string::npos) << report;
  EXPECT_NE(report.find("DOS error 2"), std::string::npos) << report;
  // The first line break is also the last character, so the report takes a single line.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << "one line: " << report;
  // The configuration is read before the data file is created, so a failure there leaves no empty
  // WALLTAG.DAT behind.
  EXPECT_FALSE(fs::exists(programDir_ + "WALLTAG.DAT"));
}

TEST_F(StartupTest, ConfigRefusalsShowTheirTextAndCreateNothing) {
  struct Case {
    std::string_view config;
    std::string_view message;
  };
  // Each case spoils one value: a width that is not a number, 49 as the first width below the
  // range, and a type outside the four choices.
  const Case cases[] = {
      {"/a\r\nh\r\nf\r\nwide\r\nTG\r\n",
       "you did not enter a numeric auto-msg string length in the config file"},
      {"/a\r\nh\r\nf\r\n49\r\nTG\r\n", "the auto-msg string length has to be between 50 and 79"},
      {"/a\r\nh\r\nf\r\n65\r\nWC\r\n",
       "You didn't enter the corrent bbs type.  Choices are TG, RG, IQ, and AN."},
  };
  writeDropFile();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    writeFile(programDir_ + "WALLTAG.CFG", c.config);
    const std::size_t before = console.transcript().size();
    EXPECT_EQ(run({dropDir_}), 255);
    const std::string expectedEnd = "WALLTAG.CFG\n\n" + std::string(c.message) + "\n";
    const std::string text = transcript().substr(before);
    // Without this check a shorter text would make the unsigned subtraction below wrap round, and
    // substr would throw.
    ASSERT_GE(text.size(), expectedEnd.size());
    EXPECT_EQ(text.substr(text.size() - expectedEnd.size()), expectedEnd);
    EXPECT_FALSE(fs::exists(programDir_ + "WALLTAG.DAT"));
  }
}

TEST_F(StartupTest, ValidStartupCreatesAnEmptyMessageFileAndFillsTheDoor) {
  writeDropFile();
  writeFile(programDir_ + "WALLTAG.CFG", kGoodConfig);
  EXPECT_EQ(run({dropDir_}), kReturned);
  ASSERT_TRUE(fs::exists(programDir_ + "WALLTAG.DAT"));
  EXPECT_EQ(fs::file_size(programDir_ + "WALLTAG.DAT"), 0u);
  EXPECT_EQ(door.programDirectory, programDir_);
  EXPECT_EQ(door.configPath, programDir_ + "WALLTAG.CFG");
  EXPECT_EQ(door.dataPath, programDir_ + "WALLTAG.DAT");
  EXPECT_EQ(door.templatePath, programDir_ + "WALLTAG.TPL");
  EXPECT_EQ(door.tempPath, programDir_ + "WALLTAG.TMP");
  EXPECT_EQ(door.config.displayPath.view(), "/bbs/auto.ans");
  EXPECT_EQ(door.config.messageWidth, 65);
  EXPECT_EQ(door.config.bbsType.view(), "TG");
  // Comparing the whole transcript also proves that joinNetwork printed no warning.
  EXPECT_EQ(transcript(), std::string(kBannerText) + "\nreading config file " + programDir_ + "WALLTAG.CFG\n");
}

TEST_F(StartupTest, ExistingMessageFileIsLeftUntouched) {
  writeDropFile();
  writeFile(programDir_ + "WALLTAG.CFG", kGoodConfig);
  const std::string stored(1536, 'x');
  writeFile(programDir_ + "WALLTAG.DAT", stored);
  // Without write permission, an ordinary user's attempt to open the file for writing would fail.
  fs::permissions(programDir_ + "WALLTAG.DAT", fs::perms::owner_read);
  // The time stamp would reveal a rewrite even if it put back the same bytes.
  const auto written = fs::last_write_time(programDir_ + "WALLTAG.DAT");
  EXPECT_EQ(run({dropDir_}), kReturned);
  EXPECT_EQ(readFile(programDir_ + "WALLTAG.DAT"), stored);
  EXPECT_EQ(fs::last_write_time(programDir_ + "WALLTAG.DAT"), written);
}

TEST_F(StartupTest, LowerCaseDoorFilesAreFound) {
  writeDropFile();
  writeFile(programDir_ + "walltag.cfg", kGoodConfig);
  writeFile(programDir_ + "walltag.dat", "");
  writeFile(programDir_ + "Walltag.Tpl", "~MSGA~\r\n");
  EXPECT_EQ(run({dropDir_}), kReturned);
  EXPECT_EQ(door.configPath, programDir_ + "walltag.cfg");
  EXPECT_EQ(door.dataPath, programDir_ + "walltag.dat");
  EXPECT_EQ(door.templatePath, programDir_ + "Walltag.Tpl");
  // On a case-sensitive file system a second, upper-case file could appear beside walltag.dat; the
  // existing one must be used instead.
  EXPECT_FALSE(fs::exists(programDir_ + "WALLTAG.DAT"));
}

TEST_F(StartupTest, PathIsShownAsItIsEvenWithPipeCodesInIt) {
  // Passed through interpret, the "|12" would be taken as a colour code and vanish from the shown
  // path.
  programDir_ = root_ + "/a|12b/";
  fs::create_directories(programDir_);
  writeDropFile();
  writeFile(programDir_ + "WALLTAG.CFG", kGoodConfig);
  EXPECT_EQ(run({dropDir_}), kReturned);
  EXPECT_NE(transcript().find("reading config file " + programDir_ + "WALLTAG.CFG\n"), std::string::npos);
}

}  // namespace
}  // namespace walltag
