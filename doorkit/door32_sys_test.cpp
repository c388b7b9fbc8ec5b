/*
 * Runs readDoor32Sys() on files written into a scratch directory. A table of cases starts from one
 * full eleven-line call, replaces single lines or the line end, and compares the record field by
 * field. Two further tests cover a file that ends early and paths that cannot be opened or read,
 * where the record must keep its earlier values. Each case starts from a new Session, so no result
 * depends on the case before it.
 */
#include "doorkit/door32_sys.h"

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

// A telnet call as a Linux BBS writes it; cases replace single lines by number.
std::vector<std::string> baseLines() {
  return {"2", "10", "38400", "Synchronet 3.20", "7", "Jane Real", "Jinx", "50", "45", "1", "3"};
}

// The end follows the last line too: {"a", "b"} with LF gives "a\nb\n".
std::string join(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& line : lines) out += line + end;
  return out;
}

class Door32SysTest : public ::testing::Test {
 protected:

  // Replaces the one file on each call. The unnamed stream is destroyed at the end of its
  // statement, which flushes and closes it before the reader gets the path.
  std::string put(const std::string& bytes) {
    std::ofstream(dir_ + "DOOR32.SYS", std::ios::binary) << bytes;
    return dir_ + "DOOR32.SYS";
  }

  // Must stay above dir_, whose initialiser calls path() on it: members are initialised in the
  // order of declaration.
  platform::testing::ScratchDirectory scratch_{"walltag-door32"};
  std::string dir_ = scratch_.path();
};

TEST_F(Door32SysTest, LinesAndLineEnds) {
  // The defaults are what baseLines() must yield, so a case lists its values only up to the last
  // one that differs. The case with handle -1 stops there and leaves port 1 and rate 38400 to the
  // defaults.
  struct Case {
    const char* label;
    std::map<int, std::string> lines;
    std::string end = "\r\n";
    std::int32_t commType = 2, handle = 10, port = 1, baud = 38400, connect = 38400;
    std::int32_t timeLeft = 45 * 60;
    std::uint8_t emulation = kAnsi, node = 3;
    std::string name = "Jane Real", handleName = "Jinx";
  };
  const std::string forty(40, 'R');
  const Case cases[] = {
      {"a telnet call, CR LF", {}},
      {"LF ends", {}, "\n"},
      {"CR ends", {}, "\r"},
      {"comm type 0 is local whatever the rate", {{1, "0"}}, "\r\n", 0, 10, 0, 0, 38400},
      {"comm type 1, serial", {{1, "1"}, {2, "3"}}, "\r\n", 1, 3},
      {"handle -1 as ENiGMA writes it", {{2, "-1"}}, "\r\n", 2, -1},
      {"a remote call without a rate gets the nominal one", {{3, "0"}}, "\r\n", 2, 10, 1, kNominalRate, 0},
      {"emulation 0 ASCII", {{10, "0"}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kPlain},
      {"emulation 2 Avatar", {{10, "2"}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kAvatar},
      {"emulation 3 RIP", {{10, "3"}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kAnsi},
      {"emulation 4 full ANSI", {{10, "4"}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kAnsi},
      {"an unknown emulation is plain", {{10, "7"}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kPlain},
      {"node 300 keeps 8 bits", {{11, "300"}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kAnsi, 44},
      {"WWIV: line 9 in seconds", {{1, "0"}, {4, "WWIV 5.7"}, {9, "2700"}}, "\n", 0, 10, 0, 0, 38400, 2700},
      {"wwiv in any case", {{4, "wwiv"}, {9, "90"}}, "\r\n", 2, 10, 1, 38400, 38400, 90},
      {"minutes stay inside 32 bits", {{9, "99999999"}}, "\r\n", 2, 10, 1, 38400, 38400, 60'000'000},
      {"a 40-character real name", {{6, forty}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kAnsi, 3,
       std::string(35, 'R')},
      {"an empty handle", {{7, ""}}, "\r\n", 2, 10, 1, 38400, 38400, 45 * 60, kAnsi, 3, "Jane Real", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> lines = baseLines();
    // Keys count from 1, the vector from 0. A key must lie in 1 to 11, since operator[] checks no
    // bounds.
    for (const auto& [number, text] : c.lines) lines[static_cast<std::size_t>(number - 1)] = text;
    Session session;
    session.errorCode = kErrNoSession;  // a success leaves the code alone
    readDoor32Sys(session, put(join(lines, c.end)));
    EXPECT_EQ(session.errorCode, kErrNoSession);
    EXPECT_EQ(session.dropFile.kind, DropFileKind::kDoor32Sys);
    EXPECT_EQ(session.dropFile.commType, c.commType);
    EXPECT_EQ(session.dropFile.commHandle, c.handle);
    EXPECT_EQ(session.driver.portNumber, c.port);
    EXPECT_EQ(session.driver.baudRate, c.baud);
    EXPECT_EQ(session.driver.connectRate, c.connect);
    EXPECT_EQ(session.watchdog.timeLeft, c.timeLeft);
    EXPECT_EQ(session.caller.emulation, c.emulation);
    EXPECT_EQ(session.caller.nodeNumber, c.node);
    EXPECT_EQ(session.caller.userName.str(), c.name);
    EXPECT_EQ(session.caller.alias.str(), c.name);
    EXPECT_EQ(session.dropFile.handle.str(), c.handleName);
    EXPECT_EQ(session.caller.userRecordNumber, 7);
    EXPECT_EQ(session.caller.securityLevel, 50);
  }
}

TEST_F(Door32SysTest, AShortFileIsALocalPlainCallWithWhatIsThere) {
  Session session;
  // Only the comm type and the handle are there; the nine lines after them count as empty, which
  // gives no name, no time and plain emulation.
  readDoor32Sys(session, put("0\n-1\n"));
  EXPECT_EQ(session.errorCode, kErrNone);
  EXPECT_EQ(session.driver.baudRate, 0);
  EXPECT_EQ(session.dropFile.commHandle, -1);
  EXPECT_EQ(session.caller.userName.str(), "");
  EXPECT_EQ(session.watchdog.timeLeft, 0);
  EXPECT_EQ(session.caller.emulation, kPlain);
}

TEST_F(Door32SysTest, AFileThatCannotBeOpenedOrReadChangesNothingButTheErrorCode) {
  // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would wait forever
  // and hang the test.
  ASSERT_EQ(::mkfifo((dir_ + "fifo").c_str(), 0600), 0);
  // This device has no end of file; a reader that looked for one would not return.
  fs::create_symlink("/dev/zero", dir_ + "zero");
  fs::create_symlink("/proc/self/mem", dir_ + "eio");  // EIO when read from address 0
  for (const char* name : {"missing", "fifo", "zero", "eio"}) {
    SCOPED_TRACE(name);
    Session session;
    session.caller.userName.assign("Before");
    session.watchdog.timeLeft = 77;
    readDoor32Sys(session, dir_ + name);
    EXPECT_EQ(session.errorCode, kErrDropFile);
    EXPECT_EQ(session.caller.userName.str(), "Before");
    EXPECT_EQ(session.watchdog.timeLeft, 77);
    // The kind a new Session starts with. It would differ if the reader had stored its own kind
    // before it failed.
    EXPECT_EQ(session.dropFile.kind, DropFileKind::kDoorSys);
  }
}

}  // namespace
}  // namespace doorkit
