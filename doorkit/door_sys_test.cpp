#include "doorkit/door_sys.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/testing/scratch_directory.h"

namespace doorkit {
namespace {

namespace fs = std::filesystem;

// A complete 31-line drop file; cases replace single lines by number.
std::vector<std::string> baseLines() {
  return {"COM1:", "2400", "8", "1", "Y", "N", "Y", "Y", "Y", "John Doe", "Anytown, NY",
          "555-111-2222", "555-333-4444", "SECRET", "100", "12", "03/04/99", "3600", "60", "GR",
          "24", "Y", "N", "Y", "Y", "42", "Z", "5", "6", "0", "99999"};
}

// The end follows the last line too, so text appended to the result begins a new line; the 52-line
// case depends on this.
std::string join(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

// The record as kitStartup() leaves it, as far as the reader touches it.
Session startValues() {
  // The date, phones and page length differ from those in baseLines(). After a failed read they
  // must still stand; after a short file the missing lines must have replaced them.
  Session s;
  s.caller.lastCallDate.assign("01/01/80");
  s.caller.homePhone.assign("000-000-0000");
  s.caller.dataPhone.assign("000-000-0000");
  s.caller.pageLength = 25;
  s.caller.nodeNumber = 1;
  return s;
}

// GoogleTest builds a new fixture object for each TEST_F, so the directory and the record never
// carry over from one test to the next.
class DoorSysTest : public ::testing::Test {
 protected:

  // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
  // statement, so the file is complete before read() opens it.
  void put(const std::string& bytes, const std::string& name = "DOOR.SYS") {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
  }
  void read() { readDoorSys(session_, dir_); }

  platform::testing::ScratchDirectory scratch_{"walltag-doorsys"};
  // Names are appended to this directly, and readDoorSys() also wants its directory to end in the
  // separator.
  std::string dir_ = scratch_.path();
  Session session_ = startValues();
};

TEST_F(DoorSysTest, LoadsEveryUsedLineOfACompleteFile) {
  put(join(baseLines(), "\r\n"));
  session_.errorCode = kErrNoSession;  // a success leaves the code alone
  read();
  EXPECT_EQ(session_.errorCode, kErrNoSession);
  EXPECT_EQ(session_.driver.portNumber, 1);
  // Port 1 lets the rate stand. With port 0 the reader sets baudRate to 0 and leaves connectRate
  // as it was.
  EXPECT_EQ(session_.driver.baudRate, 2400);
  EXPECT_EQ(session_.driver.connectRate, 2400);
  EXPECT_EQ(session_.caller.nodeNumber, 1);
  EXPECT_EQ(session_.caller.userName.str(), "John Doe");
  EXPECT_EQ(session_.caller.alias.str(), "John Doe");
  EXPECT_EQ(session_.caller.location.str(), "Anytown, NY");
  EXPECT_EQ(session_.caller.homePhone.str(), "555-111-2222");
  EXPECT_EQ(session_.caller.dataPhone.str(), "555-333-4444");
  EXPECT_EQ(session_.caller.securityLevel, 100);
  EXPECT_EQ(session_.caller.timesOn, 12);
  EXPECT_EQ(session_.caller.lastCallDate.str(), "03/04/99");
  EXPECT_EQ(session_.watchdog.timeLeft, 3600);
  EXPECT_EQ(session_.caller.emulation, kAnsi);
  EXPECT_EQ(session_.caller.pageLength, 24);
  EXPECT_EQ(session_.caller.userRecordNumber, 42);
  EXPECT_EQ(session_.caller.totalUploads, 5);
  EXPECT_EQ(session_.caller.totalDownloads, 6);
}

struct LineCase {
  const char* label;
  std::map<int, std::string> lines;  // 1-based line number -> text
  std::int32_t port;
  std::int32_t baud;
  std::int32_t connect;
  std::uint8_t emulation;
  // Eight bits are kept here and in pageLength: 300 is 256 + 44, so 44 remains.
  std::uint8_t node;
  std::uint8_t pageLength;
  std::string userName;
};

TEST_F(DoorSysTest, LineShapes) {
  const std::string forty(40, 'N');
  // The port is the fourth character alone: "COM10:" gives 1, "COMX:" gives 0 because X is no
  // figure, and "COM" has no fourth character. "38 400" loses its blank before it is converted,
  // while "2400bps" yields 0 and not 2400. Only a line that is exactly "GR", in either case,
  // selects ANSI, so a trailing blank makes the call plain.
  const LineCase cases[] = {
      {"local COM0:", {{1, "COM0:"}}, 0, 0, 2400, kAnsi, 1, 24, "John Doe"},
      {"COM2:", {{1, "COM2:"}}, 2, 2400, 2400, kAnsi, 1, 24, "John Doe"},
      {"COM10: reads its fourth character", {{1, "COM10:"}}, 1, 2400, 2400, kAnsi, 1, 24,
       "John Doe"},
      {"COM1 without a colon", {{1, "COM1"}}, 1, 2400, 2400, kAnsi, 1, 24, "John Doe"},
      {"a port line too short names no port", {{1, "COM"}}, 0, 0, 2400, kAnsi, 1, 24,
       "John Doe"},
      {"a letter for the port", {{1, "COMX:"}}, 0, 0, 2400, kAnsi, 1, 24, "John Doe"},
      {"gr in lower case", {{20, "gr"}}, 1, 2400, 2400, kAnsi, 1, 24, "John Doe"},
      {"GR with a trailing blank", {{20, "GR "}}, 1, 2400, 2400, kPlain, 1, 24, "John Doe"},
      {"NG", {{20, "NG"}}, 1, 2400, 2400, kPlain, 1, 24, "John Doe"},
      {"7E", {{20, "7E"}}, 1, 2400, 2400, kPlain, 1, 24, "John Doe"},
      {"38 400 with a blank", {{2, "38 400"}}, 1, 38400, 38400, kAnsi, 1, 24, "John Doe"},
      {"baud with letters after the digits", {{2, "2400bps"}}, 1, 0, 0, kAnsi, 1, 24,
       "John Doe"},
      {"node 300 and page 300 keep 8 bits", {{4, "300"}, {21, "300"}}, 1, 2400, 2400, kAnsi, 44,
       44, "John Doe"},
      {"a 40-character name", {{10, forty}}, 1, 2400, 2400, kAnsi, 1, 24, std::string(35, 'N')},
      {"name blanks kept as they stand", {{10, "  Jo  "}}, 1, 2400, 2400, kAnsi, 1, 24,
       "  Jo  "},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines = baseLines();
    // The map counts lines from 1, the vector from 0; a number outside 1 to 31 would write out of
    // bounds.
    for (const auto& [number, text] : c.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    put(join(lines, "\r\n"));
    // Without this reset, a field the reader forgot to set could pass on the value left by the
    // case before.
    session_ = startValues();
    read();
    EXPECT_EQ(session_.errorCode, kErrNone);
    EXPECT_EQ(session_.driver.portNumber, c.port);
    EXPECT_EQ(session_.driver.baudRate, c.baud);
    EXPECT_EQ(session_.driver.connectRate, c.connect);
    EXPECT_EQ(session_.caller.emulation, c.emulation);
    EXPECT_EQ(session_.caller.nodeNumber, c.node);
    EXPECT_EQ(session_.caller.pageLength, c.pageLength);
    EXPECT_EQ(session_.caller.userName.str(), c.userName);
    EXPECT_EQ(session_.caller.alias.str(), c.userName);
  }
}

TEST_F(DoorSysTest, LineEndsAndFileNameCase) {
  struct Case {
    const char* label;
    std::string name;
    std::string bytes;
  };
  const Case cases[] = {
      {"LF only", "DOOR.SYS", join(baseLines(), "\n")},
      {"CR only", "DOOR.SYS", join(baseLines(), "\r")},
      {"lower-case name", "door.sys", join(baseLines(), "\r\n")},
      {"mixed-case name", "Door.Sys", join(baseLines(), "\r\n")},
      {"52 lines", "DOOR.SYS",
       join(baseLines(), "\r\n") + join(std::vector<std::string>(21, "extra"), "\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Only this case's file may be present. On a file system that tells case apart, the "DOOR.SYS"
    // of an earlier case would stay beside "door.sys" and could be the one found.
    fs::remove_all(dir_);
    // remove_all() deletes the directory itself as well, and put() creates none.
    fs::create_directory(dir_);
    put(c.bytes, c.name);
    session_ = startValues();
    read();
    EXPECT_EQ(session_.errorCode, kErrNone);
    EXPECT_EQ(session_.driver.baudRate, 2400);
    EXPECT_EQ(session_.caller.userName.str(), "John Doe");
    EXPECT_EQ(session_.watchdog.timeLeft, 3600);
    EXPECT_EQ(session_.caller.totalDownloads, 6);
  }
}

TEST_F(DoorSysTest, TheHandleComesFromLine36) {
  std::vector<std::string> lines = baseLines();
  lines.insert(lines.end(), {"", "", "", "", "Johnny|14D"});
  put(join(lines, "\r\n"));
  read();
  EXPECT_EQ(session_.dropFile.handle.str(), "Johnny|14D");
  EXPECT_EQ(session_.caller.userName.str(), "John Doe");
  EXPECT_EQ(session_.caller.alias.str(), "John Doe");
}

TEST_F(DoorSysTest, SecondsLeftAreNotCappedByTheReader) {
  std::vector<std::string> lines = baseLines();
  lines[17] = "1965406";
  put(join(lines, "\r\n"));
  read();
  EXPECT_EQ(session_.watchdog.timeLeft, 1965406);
}

TEST_F(DoorSysTest, AShortFileLoadsWhatIsThere) {
  put("COM2:\r\n9600\r\n8\r\n3\r\n");
  read();
  EXPECT_EQ(session_.errorCode, kErrNone);
  EXPECT_EQ(session_.driver.portNumber, 2);
  EXPECT_EQ(session_.driver.baudRate, 9600);
  EXPECT_EQ(session_.caller.nodeNumber, 3);
  // Missing lines read as empty: texts empty, figures 0.
  EXPECT_EQ(session_.caller.userName.str(), "");
  // The start value "01/01/80" is gone: an empty line is assigned like any other and does not keep
  // the earlier text.
  EXPECT_EQ(session_.caller.lastCallDate.str(), "");
  EXPECT_EQ(session_.caller.homePhone.str(), "");
  EXPECT_EQ(session_.watchdog.timeLeft, 0);
  EXPECT_EQ(session_.caller.pageLength, 0);
  EXPECT_EQ(session_.caller.emulation, kPlain);
}

// The reader fills a copy of the record and must drop it on each of these failures, so the start
// values and the two fields set in the loop survive.
TEST_F(DoorSysTest, AFailedOpenChangesNothingButTheErrorCode) {
  const struct {
    const char* label;
    // Appended to dir_. The empty one means the scratch directory itself, where this test puts no
    // DOOR.SYS.
    std::string directory;
  } cases[] = {
      {"no file", ""},
      {"a missing directory", "nowhere/"},
      {"DOOR.SYS is a directory", "dir/"},
      {"DOOR.SYS is a FIFO: no wait for a writer", "fifo/"},
      {"DOOR.SYS is a link to /dev/zero", "zero/"},
      // Reading the process's own memory from address 0 fails with EIO.
      {"a read error after the open", "eio/"},
  };
  // Makes "dir" and, inside it, a directory that bears the drop file's name.
  fs::create_directories(dir_ + "dir/DOOR.SYS");
  fs::create_directories(dir_ + "fifo");
  // If the FIFO were not created, the case would still end in the same error code, as a missing
  // file, and prove nothing about waiting.
  ASSERT_EQ(::mkfifo((dir_ + "fifo/DOOR.SYS").c_str(), 0600), 0);
  fs::create_directories(dir_ + "zero");
  fs::create_symlink("/dev/zero", dir_ + "zero/DOOR.SYS");
  fs::create_directories(dir_ + "eio");
  fs::create_symlink("/proc/self/mem", dir_ + "eio/DOOR.SYS");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    session_ = startValues();
    // Neither empty nor zero, so a reader that cleared the fields before it failed would be
    // noticed.
    session_.caller.userName.assign("Before");
    session_.watchdog.timeLeft = 77;
    readDoorSys(session_, dir_ + c.directory);
    EXPECT_EQ(session_.errorCode, kErrDropFile);
    EXPECT_EQ(session_.caller.lastCallDate.str(), "01/01/80");
    EXPECT_EQ(session_.caller.homePhone.str(), "000-000-0000");
    EXPECT_EQ(session_.caller.dataPhone.str(), "000-000-0000");
    EXPECT_EQ(session_.caller.userName.str(), "Before");
    EXPECT_EQ(session_.watchdog.timeLeft, 77);
    EXPECT_EQ(session_.caller.pageLength, 25);
    EXPECT_EQ(session_.caller.nodeNumber, 1);
  }
}

// Drop files as real BBSes wrote them, read in place through a link named DOOR.SYS.
TEST_F(DoorSysTest, RealDropFiles) {
  // The macro must be defined by the build and expand to a string. A wrong directory ends the test
  // here with one message, not with a failure for each file.
  const std::string source = WALLTAG_DROPFILES_DIR;
  ASSERT_TRUE(fs::is_directory(source)) << "no drop files at " << source;
  struct Case {
    const char* file;
    std::int32_t port, baud, connect;
    std::uint8_t node;
    std::string name, location, homePhone, lastCall;
    std::int32_t security, timesOn, timeLeft;
    std::uint8_t pageLength;
    std::int32_t record, uploads, downloads;
    std::string handle;  // line 36; a 31-line file has none
  };
  const Case cases[] = {
      {"dos-era-31line_slatteryjim-roo.DOOR.SYS", 4, 19200, 19200, 1, "Frank Boyd", "Lsiefj", "",
       "08-13-95", 9, 1, 59880, 19, 1, 0, 0, ""},
      {"dos-era_castellotti-cycon-odyssey.DOOR.SYS", 0, 0, 0, 2, "CORPORAL CLEGG", "Media, PA",
       "215 566-4648", "11/23/94", 255, 2060, 1965406, 23, 1, 22, 4, "Corporal Clegg"},
      {"mystic-win_dextercf-demoscene.DOOR.SYS", 1, 38400, 38400, 1, "Dexter Cellfish",
       "Hokksund", "", "03/19/26", 255, 150, 59940, 24, 1, 6, 0, "dexter"},
      {"unknown-bbs_stevet11-space-ace.DOOR.SYS", 0, 0, 38400, 1, "BEAN ZILLA", "BBS Archives",
       "805-493-8318", "01-01-71", 99, 2630, 27120, 25, 43, 80, 203, "Sysop"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // create_symlink() throws when the name is taken, so the link of the case before has to go
    // first. In the first round there is none, and remove() just returns false.
    fs::remove(dir_ + "DOOR.SYS");
    fs::create_symlink(source + "/" + c.file, dir_ + "DOOR.SYS");
    session_ = startValues();
    read();
    EXPECT_EQ(session_.errorCode, kErrNone);
    EXPECT_EQ(session_.driver.portNumber, c.port);
    EXPECT_EQ(session_.driver.baudRate, c.baud);
    EXPECT_EQ(session_.driver.connectRate, c.connect);
    EXPECT_EQ(session_.caller.nodeNumber, c.node);
    EXPECT_EQ(session_.caller.userName.str(), c.name);
    EXPECT_EQ(session_.caller.alias.str(), c.name);
    EXPECT_EQ(session_.caller.location.str(), c.location);
    EXPECT_EQ(session_.caller.homePhone.str(), c.homePhone);
    EXPECT_EQ(session_.caller.lastCallDate.str(), c.lastCall);
    EXPECT_EQ(session_.caller.securityLevel, c.security);
    EXPECT_EQ(session_.caller.timesOn, c.timesOn);
    EXPECT_EQ(session_.watchdog.timeLeft, c.timeLeft);
    EXPECT_EQ(session_.caller.emulation, kAnsi);
    EXPECT_EQ(session_.caller.pageLength, c.pageLength);
    EXPECT_EQ(session_.caller.userRecordNumber, c.record);
    EXPECT_EQ(session_.caller.totalUploads, c.uploads);
    EXPECT_EQ(session_.caller.totalDownloads, c.downloads);
    EXPECT_EQ(session_.dropFile.handle.str(), c.handle);
    EXPECT_EQ(session_.dropFile.kind, DropFileKind::kDoorSys);
    // DOOR.SYS carries no comm type. The reader resets the drop file facts to their defaults and
    // then sets only the handle, so this and the kind show those defaults.
    EXPECT_EQ(session_.dropFile.commType, kNoCommValue);
  }
}

}  // namespace
}  // namespace doorkit
