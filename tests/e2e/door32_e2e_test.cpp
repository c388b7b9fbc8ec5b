// DOOR32.SYS calls as Linux BBSes hand them over: the caller's socket by number with
// standard input and output on /dev/null, no socket (handle -1) over standard input and
// output, and comm type 0 with the socket beside /dev/null or a pty.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

constexpr int kHandedDescriptor = 10;

struct Door32Sys {
  std::string commType = "2";
  std::string handle = std::to_string(kHandedDescriptor);
  std::string bbsName = "Synchronet 3.20";
  std::string realName = "Jane Real";
  std::string alias = "Jinx";
  std::string timeLeft = "45";  // minutes; seconds when line 4 starts with "WWIV"
  std::string emulation = "1";
};

// LF ends, as the Linux BBSes write them.
std::string door32SysText(const Door32Sys& f) {
  std::string text;
  for (const std::string& line : {f.commType, f.handle, std::string("38400"), f.bbsName, std::string("7"),
                                  f.realName, f.alias, std::string("50"), f.timeLeft, f.emulation,
                                  std::string("2")})
    text += line + "\n";
  return text;
}

// The door's files with line 6 as given; DOOR32.SYS in node1/ under the name given.
std::string writeFiles(const DoorRun& run, const Door32Sys& drop, std::string_view nameChoice,
                       std::string_view fileName = "DOOR32.SYS") {
  run.writeFile("WALLTAG.CFG", configText({run.path(kDisplayName), kHeader, kFooter, std::to_string(kWidth),
                                           "TG", std::string(nameChoice)}));
  run.writeFile("WALLTAG.TPL", configText(kTemplate));
  run.writeFile("WALLTAG.DAT", "");
  run.makeDirectory("node1");
  const std::string path = "node1/" + std::string(fileName);
  run.writeFile(path, door32SysText(drop));
  return run.path(path);
}

// A drop file left behind by an earlier call, an hour older than the one just written.
void writeStaleDoorSys(const DoorRun& run) {
  DoorSys stale;
  stale.userName = "Stale Caller";
  stale.graphics = "NG";  // read by mistake, it would refuse the caller as plain
  run.writeDropFile(stale);
  const std::time_t hourAgo = std::time(nullptr) - 3600;
  const timespec times[2] = {{hourAgo, 0}, {hourAgo, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, run.path("node1/DOOR.SYS").c_str(), times, 0), 0);
}

// One message typed and saved over whatever line the run's caller side is; the pause ended.
void saveOneLine(DoorRun& run, const std::string& line) {
  ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  run.send("y");
  ASSERT_TRUE(run.caller().waitForText(kInstruction, kDoorTimeout)) << run.describe();
  run.send(line + "\r\r");
  ASSERT_TRUE(run.caller().waitForText(kSaveQuestion, kDoorTimeout)) << run.describe();
  run.send("\r");
  ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout)) << run.describe();
  run.send(" ");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
}

void expectOneRecord(const DoorRun& run, const std::string& line, const std::string& name) {
  const auto bytes = run.readFile("WALLTAG.DAT");
  ASSERT_TRUE(bytes);
  const std::vector<StoredRecord> records = parseRecords(*bytes);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(bytes->size(), kRecordSize);
  EXPECT_EQ(records[0].lineA, line);
  EXPECT_EQ(records[0].name, name + std::string(25 - name.size(), ' '));
}

// The socket as descriptor 10, /dev/null on stdio, and an older DOOR.SYS in the node
// directory: the newer drop file is the call's. ALIAS puts the handle on the wall.
TEST(Door32E2eTest, SocketByNumberBesideAStaleDoorSysSavesUnderTheHandle) {
  DoorRun run;
  writeFiles(run, Door32Sys{}, "ALIAS");
  writeStaleDoorSys(run);
  DoorRun::Options options;
  options.line = CallerLine::kDevNull;
  options.socketDescriptor = kHandedDescriptor;
  ASSERT_TRUE(run.start({run.path("node1")}, options));
  // The status line: the real name, and the rate of a remote call.
  ASSERT_TRUE(run.console().waitForText("Jane Real", kDoorTimeout)) << run.describe();
  EXPECT_TRUE(run.console().waitForText("38400", kDoorTimeout)) << run.describe();
  saveOneLine(run, "over the socket");
  expectOneRecord(run, "over the socket", "Jinx");
  EXPECT_EQ(run.stderrText(), "");
}

// A hang-up may come with no signal at all: the end of the socket is then the only sign.
TEST(Door32E2eTest, TheEndOfTheSocketByNumberEndsTheSession) {
  DoorRun run;
  writeFiles(run, Door32Sys{}, "");
  DoorRun::Options options;
  options.line = CallerLine::kDevNull;
  options.socketDescriptor = kHandedDescriptor;
  ASSERT_TRUE(run.start({run.path("node1")}, options));
  ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  run.hangUp();
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  EXPECT_TRUE(run.console().contains(kLostCarrier)) << run.describe();
  EXPECT_EQ(run.readFile("WALLTAG.DAT"), "");
}

// Handle -1 in DOOR32.SYS: the line is standard input and output. The argument
// names the file itself, in lower case; REAL keeps the real name.
TEST(Door32E2eTest, HandleMinusOneUsesStandardInputAndOutput) {
  DoorRun run;
  Door32Sys drop;
  drop.handle = "-1";
  drop.bbsName = "ENiGMA 1/2 v0.0.14";
  const std::string file = writeFiles(run, drop, "REAL", "door32.sys");
  ASSERT_TRUE(run.start({file}));
  saveOneLine(run, "over stdio");
  expectOneRecord(run, "over stdio", "Jane Real");
}

// Comm type 0 with an open socket on line 2 is a remote call, and a BBS name that starts
// with "WWIV" makes line 9 seconds. With stdin on /dev/null the socket is the line; a
// terminal on stdin is the line instead, and the socket is only inherited.
TEST(Door32E2eTest, WwivCommTypeZeroWithASocketIsATelnetCall) {
  struct Case {
    const char* name;
    CallerLine stdio;
  };
  for (const Case c : {Case{"default mode: stdin on /dev/null, the socket is the line", CallerLine::kDevNull},
                       Case{"STDIO mode: the pty on stdin is the line", CallerLine::kPty}}) {
    SCOPED_TRACE(c.name);
    DoorRun run;
    Door32Sys drop;
    drop.commType = "0";
    drop.bbsName = "WWIV 5.7.2";
    drop.timeLeft = "600";  // ten minutes, in seconds
    writeFiles(run, drop, "", "door32.sys");
    DoorRun::Options options;
    options.line = c.stdio;
    options.socketDescriptor = kHandedDescriptor;
    ASSERT_TRUE(run.start({run.path("node1")}, options));
    ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
    // The time figure is drawn once `readKey` waits.
    std::string status;
    auto tenMinutesShown = [&] {
      status = run.console().rowText(25);
      return status.find("TL: 10:00") != std::string::npos || status.find("TL: 9:5") != std::string::npos;
    };
    for (const auto deadline = std::chrono::steady_clock::now() + kDoorTimeout;
         !tenMinutesShown() && std::chrono::steady_clock::now() < deadline;)
      run.pump(20ms);
    EXPECT_TRUE(tenMinutesShown()) << "ten minutes left: " << status;
    EXPECT_NE(status.find("38400"), std::string::npos) << "a remote call: " << status;
    saveOneLine(run, "from wwiv");
    expectOneRecord(run, "from wwiv", "Jane Real");
  }
}

// Without a socket behind line 2, comm type 0 is a local call whatever the rate says.
TEST(Door32E2eTest, CommTypeZeroWithoutASocketIsLocal) {
  DoorRun run;
  Door32Sys drop;
  drop.commType = "0";
  writeFiles(run, drop, "");
  DoorRun::Options options;
  options.line = CallerLine::kDevNull;
  ASSERT_TRUE(run.start({run.path("node1")}, options));
  ASSERT_TRUE(run.console().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  EXPECT_TRUE(run.console().waitForText("Local", kDoorTimeout)) << "the status line of a local call";
  run.sendConsoleKeys("n");
  ASSERT_TRUE(run.console().waitForText(kPause, kDoorTimeout)) << run.describe();
  run.sendConsoleKeys(" ");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitPlanned);
}

}  // namespace
}  // namespace e2e
