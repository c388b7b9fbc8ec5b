// The example door, built by scripts/test out of tree against the installed kit, run as a
// BBS runs a door: over a socket pair with a DOOR32.SYS that names the socket, and on a pty
// with a DOOR.SYS. DOORKIT_HELLO_DOORS lists the builds to run, separated by ':'.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"

namespace e2e {
namespace {

constexpr int kHandedDescriptor = 10;
constexpr char kYellow[] = "\x1B[1;33;40m";  // the greeting's colour
constexpr char kLightCyan[] = "\x1B[1;36;40m";  // the answer's

std::vector<std::string> helloDoors() {
  std::vector<std::string> doors;
  if (const char* list = std::getenv("DOORKIT_HELLO_DOORS")) {
    std::stringstream items(list);
    for (std::string item; std::getline(items, item, ':');)
      if (!item.empty()) doors.push_back(item);
  }
  if (doors.empty()) doors.push_back("");  // one run that says why it is skipped
  return doors;
}

// Comm type 2 with the socket's descriptor, as Linux BBSes hand over a telnet caller.
std::string door32Sys(const std::string& handle, const std::string& minutes) {
  std::string text;
  for (const std::string& line : {std::string("2"), std::to_string(kHandedDescriptor), std::string("38400"),
                                  std::string("Test BBS"), std::string("7"), std::string("Jane Real"), handle,
                                  std::string("50"), minutes, std::string("1"), std::string("2")})
    text += line + "\n";
  return text;
}

// The first 31 lines only, as DOS-era BBSes write it: no handle on line 36.
std::string doorSysWithoutHandle(const DoorSys& fields) {
  std::stringstream all(doorSysText(fields));
  std::string text;
  std::string line;
  for (int i = 0; i < 31 && std::getline(all, line); ++i) text += line + "\n";
  return text;
}

class HelloDoorE2eTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam().empty())
      GTEST_SKIP() << "DOORKIT_HELLO_DOORS is unset: scripts/test builds examples/ against the installed "
                      "kit and sets it to the binaries";
    run_ = std::make_unique<DoorRun>(GetParam());
  }

  // DOOR32.SYS naming the socket on descriptor 10; standard input and output on /dev/null.
  bool startOverSocket(const std::string& handle, const std::string& minutes = "45") {
    run_->makeDirectory("node1");
    run_->writeFile("node1/DOOR32.SYS", door32Sys(handle, minutes));
    DoorRun::Options options;
    options.line = CallerLine::kDevNull;
    options.socketDescriptor = kHandedDescriptor;
    return run_->start({run_->path("node1/DOOR32.SYS")}, options);
  }

  // DOOR.SYS on a pty: a remote call on COM1.
  bool startOnPty(DoorSys fields, bool withHandle) {
    fields.comPort = "COM1:";
    fields.baud = 38400;
    if (withHandle) {
      run_->writeDropFile(fields);
    } else {
      run_->makeDirectory("node1");
      run_->writeFile("node1/DOOR.SYS", doorSysWithoutHandle(fields));
    }
    DoorRun::Options options;
    options.line = CallerLine::kPty;
    return run_->start({run_->path("node1")}, options);
  }

  void answerAndLeave(const std::string& answer) {
    ASSERT_TRUE(run_->caller().waitForText("What is on your mind?", kDoorTimeout)) << run_->describe();
    run_->send(answer + "\r");
    ASSERT_TRUE(run_->caller().waitForText("Press any key", kDoorTimeout)) << run_->describe();
    EXPECT_NE(run_->received().find(kLightCyan + answer), std::string::npos) << run_->describe();
    EXPECT_TRUE(run_->caller().contains(answer)) << run_->describe();
    run_->send(" ");
    ASSERT_TRUE(run_->waitExit()) << run_->describe();
    EXPECT_EQ(run_->exitCode(), 0) << run_->describe();
  }

  std::unique_ptr<DoorRun> run_;
};

TEST_P(HelloDoorE2eTest, GreetsByHandleOverTheSocketADoor32SysNames) {
  ASSERT_TRUE(startOverSocket("Jinx"));
  ASSERT_TRUE(run_->caller().waitForText("Hello, Jinx!", kDoorTimeout)) << run_->describe();
  EXPECT_NE(run_->received().find(std::string(kYellow) + "Hello, Jinx!"), std::string::npos);
  EXPECT_TRUE(run_->caller().contains("You have 45 minutes left.")) << run_->describe();
  answerAndLeave("Just passing through");
}

TEST_P(HelloDoorE2eTest, GreetsByRealNameWhenTheDropFileHasNoHandle) {
  ASSERT_TRUE(startOverSocket(""));
  ASSERT_TRUE(run_->caller().waitForText("Hello, Jane Real!", kDoorTimeout)) << run_->describe();
  answerAndLeave("x");
}

TEST_P(HelloDoorE2eTest, RunsOnAPtyWithADoorSys) {
  DoorSys fields;
  fields.userName = "Joe Caller";
  fields.secondsLeft = 1200;
  ASSERT_TRUE(startOnPty(fields, false));
  ASSERT_TRUE(run_->caller().waitForText("Hello, Joe Caller!", kDoorTimeout)) << run_->describe();
  EXPECT_TRUE(run_->caller().contains("You have 20 minutes left.")) << run_->describe();
  answerAndLeave("On a pty");
  // The session close blanked the status line on the sysop's screen.
  EXPECT_EQ(run_->console().rowText(25), "") << run_->describe();
}

TEST_P(HelloDoorE2eTest, AHangUpInTheLineEditorEndsThroughTheKitsHandler) {
  ASSERT_TRUE(startOnPty(DoorSys{}, true));
  ASSERT_TRUE(run_->caller().waitForText("What is on your mind?", kDoorTimeout)) << run_->describe();
  run_->send("half a thou");
  run_->hangUp();
  ASSERT_TRUE(run_->waitExit()) << run_->describe();
  EXPECT_EQ(run_->exitCode(), 0);
  EXPECT_TRUE(run_->console().contains("* Lost Carrier!")) << run_->describe();
}

TEST_P(HelloDoorE2eTest, TheTimeLimitEndsThroughTheKitsHandler) {
  // No minutes left: the first wait for a key finds the limit reached.
  ASSERT_TRUE(startOverSocket("Jinx", "0"));
  ASSERT_TRUE(run_->caller().waitForText("Daily time limit has been exceeded!", kDoorTimeout)) << run_->describe();
  ASSERT_TRUE(run_->waitExit()) << run_->describe();
  EXPECT_EQ(run_->exitCode(), 0);
}

// openDoor()'s own ends: the exit code and one line on standard error, nothing to the caller.
TEST_P(HelloDoorE2eTest, OpenDoorRefusesWithItsExitCodeAndOneLine) {
  struct Case {
    const char* what;
    std::vector<std::string> arguments;  // relative to the program directory
    int exitCode;
    const char* reason;
  };
  const Case cases[] = {
      {"no argument", {}, 255, "hello-door: no drop file"},
      {"no drop file there", {"empty"}, 255, "hello-door: no DOOR.SYS or DOOR32.SYS at"},
      {"a drop file that cannot be read", {"unreadable"}, 254, "could not be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorRun run(GetParam());
    run.makeDirectory("empty");
    run.makeDirectory("unreadable");
    run.makeDirectory("unreadable/DOOR.SYS");  // a directory where the file belongs
    std::vector<std::string> arguments;
    for (const std::string& a : c.arguments) arguments.push_back(run.path(a));
    DoorRun::Options options;
    options.console = false;
    ASSERT_TRUE(run.start(arguments, options));
    ASSERT_TRUE(run.waitExit()) << run.describe();
    EXPECT_EQ(run.exitCode(), c.exitCode) << run.describe();
    EXPECT_NE(run.stderrText().find(c.reason), std::string::npos) << run.stderrText();
    EXPECT_EQ(run.received(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, HelloDoorE2eTest, ::testing::ValuesIn(helloDoors()));

}  // namespace
}  // namespace e2e
