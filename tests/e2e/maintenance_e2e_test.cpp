// The sysop's options on the real binary, started by its symlink in a program directory:
// what each prints, what it leaves on disk and its exit code; --delete racing a save.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <vector>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/option_run.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

// Expected when --delete names a number that is not stored and when --check finds a fault. A
// rebuild without its template ends with 2 instead.
constexpr int kFault = 1;
constexpr int kBadUsage = 255;

// The whole record follows from n, so a test can build the bytes it expects. Seventeen spaces
// bring "Caller 1" (8 characters) to 25; a two-digit n would make it 26. Only n == 2 has a second
// line.
StoredRecord numbered(int n) {
  return {"message " + std::to_string(n), n == 2 ? "second line" : "", "", "Caller " + std::to_string(n) +
          std::string(17, ' '), "01/02/03", "04:05p"};
}

// Records follow one another with no header or separator. A message's number for --list and
// --delete is its place in the file, not the n in its text: in recordsFile({1, 3}) the record
// "message 3" is number 2.
std::string recordsFile(const std::vector<int>& numbers) {
  std::string bytes;
  for (const int n : numbers) bytes += recordBytes(numbered(n));
  return bytes;
}

std::vector<std::string> lineAs(const std::string& data) {
  std::vector<std::string> lines;
  for (const StoredRecord& r : parseRecords(data)) lines.push_back(r.lineA);
  return lines;
}

class MaintenanceE2eTest : public ::testing::Test {
 protected:
  // Tests start with three stored messages and no display file. The drop directory that
  // writeDoorFiles returns is not kept, so the racing test writes its own drop file.
  MaintenanceE2eTest() { writeDoorFiles(run_, remoteCaller(), recordsFile({1, 2, 3})); }
  // What a rebuild writes for these records, in a second program directory whose
  // configuration differs only in the display file's directory.
  std::string displayFor(const std::string& data) {
    // The expected text comes from the program itself: what a delete or a save wrote is compared
    // with what a rebuild makes of the same records, not with a fixed layout.
    DoorRun other;
    writeDoorFiles(other, remoteCaller(), data);
    Option rebuilt(other, {"--rebuild"});
    EXPECT_EQ(rebuilt.code, 0) << rebuilt.err;
    return other.readFile(kDisplayName).value_or("<none>");
  }
  DoorRun run_;
};

TEST_F(MaintenanceE2eTest, HelpAndVersionNeedNoFiles) {
  DoorRun empty;
  const Option help(empty, {"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("walltag --delete N"), std::string::npos) << help.out;
  EXPECT_EQ(help.err, "");
  const Option version(empty, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "walltag 1.01\n");
  const Option bad(empty, {"--remove", "1"});
  EXPECT_EQ(bad.code, kBadUsage);
  EXPECT_NE(bad.err.find("--remove"), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
}

TEST_F(MaintenanceE2eTest, ListShowsEachMessageNumberedWithControlBytesBlanked) {
  StoredRecord planted = numbered(4);
  // ESC [2J would clear the sysop's screen if printed raw. Only the ESC byte becomes a space, so
  // the name is listed as "Evil [2J" with the rest of the sequence as plain text.
  planted.name = "Evil\x1b[2J" + std::string(17, ' ');
  run_.writeFile("WALLTAG.DAT", recordsFile({1, 2}) + recordBytes(planted));
  const Option list(run_, {"--list"});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_EQ(list.out,
            "1  Caller 1                   01/02/03 04:05p\n   message 1\n"
            "2  Caller 2                   01/02/03 04:05p\n   message 2\n   second line\n"
            "3  Evil [2J                   01/02/03 04:05p\n   message 4\n");
  EXPECT_FALSE(run_.exists("WALLTAG.LCK")) << "a list takes no lock";
}

TEST_F(MaintenanceE2eTest, DeleteRemovesOneMessageAndRebuildsTheDisplayFile) {
  const Option deleted(run_, {"--delete", "2"});
  EXPECT_EQ(deleted.code, 0) << deleted.err;
  const std::string data = run_.readFile("WALLTAG.DAT").value_or("");
  EXPECT_EQ(data, recordsFile({1, 3}));
  const std::string display = run_.readFile(kDisplayName).value_or("");
  EXPECT_EQ(display, displayFor(data));
  EXPECT_EQ(display.find("message 2"), std::string::npos);
  EXPECT_FALSE(run_.exists("WALLTAG.TMP"));
}

TEST_F(MaintenanceE2eTest, DeleteOfAMessageNotStoredChangesNothing) {
  // No rebuild would write this text, so even a rewrite with the same three messages would show.
  run_.writeFile(kDisplayName, "as it was");
  for (const char* number : {"4", "99"}) {
    const DoorRun& run = run_;
    const Option deleted(run, {"--delete", number});
    EXPECT_EQ(deleted.code, kFault);
    EXPECT_NE(deleted.err.find("is not stored"), std::string::npos) << deleted.err;
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), recordsFile({1, 2, 3}));
    EXPECT_EQ(run.readFile(kDisplayName), "as it was");
  }
}

TEST_F(MaintenanceE2eTest, RebuildRewritesTheDisplayFileAfterATemplateEdit) {
  run_.writeFile(kDisplayName, "stale");
  run_.writeFile("WALLTAG.TPL", configText({"* ~MSGA~ *"}));
  const Option rebuilt(run_, {"--rebuild"});
  EXPECT_EQ(rebuilt.code, 0) << rebuilt.err;
  const std::string display = run_.readFile(kDisplayName).value_or("");
  EXPECT_NE(display.find("* message 3"), std::string::npos) << display;
  EXPECT_EQ(run_.readFile("WALLTAG.DAT"), recordsFile({1, 2, 3}));

  std::remove(run_.path("WALLTAG.TPL").c_str());
  const Option missing(run_, {"--rebuild"});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(run_.readFile(kDisplayName), display) << "a failed rebuild keeps the display file";
}

// Each fault is named; nothing on disk changes, and the exit code is 1 on any fault.
TEST_F(MaintenanceE2eTest, CheckNamesEveryFaultAndChangesNothing) {
  // breakIt is a plain function pointer, so its lambdas capture nothing and work through the
  // DoorRun they are given. The text in said is looked for on standard output.
  struct Case {
    const char* name;
    void (*breakIt)(DoorRun&);
    std::string said;  // empty: no fault
  };
  const Case cases[] = {
      {"all well", [](DoorRun&) {}, ""},
      {"no template", [](DoorRun& r) { std::remove(r.path("WALLTAG.TPL").c_str()); }, "WALLTAG.TPL failed: DOS error 2"},
      {"width out of range",
       [](DoorRun& r) {
         r.writeFile("WALLTAG.CFG", configText({r.path(kDisplayName), kHeader, kFooter, "90", "TG"}));
       },
       "has to be between 50 and 79"},
      {"no configuration", [](DoorRun& r) { std::remove(r.path("WALLTAG.CFG").c_str()); }, "WALLTAG.CFG failed"},
      {"torn record file", [](DoorRun& r) { r.writeFile("WALLTAG.DAT", recordsFile({1}) + "xx"); }, "is torn"},
      {"display directory missing",
       [](DoorRun& r) {
         r.writeFile("WALLTAG.CFG", configText({r.path("gone/auto.ans"), kHeader, kFooter, "65", "TG"}));
       },
       "gone/ does not exist"},
      {"lock file planted as a directory", [](DoorRun& r) { r.makeDirectory("WALLTAG.LCK"); }, "no node can save"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorRun run;
    writeDoorFiles(run, remoteCaller(), recordsFile({1, 2}));
    c.breakIt(run);
    // Read after breakIt, because the torn case changes the record file itself.
    const std::string dataBefore = run.readFile("WALLTAG.DAT").value_or("");
    const Option check(run, {"--check"});
    if (c.said.empty()) {
      EXPECT_EQ(check.code, 0) << check.out;
      EXPECT_NE(check.out.find("no faults found"), std::string::npos) << check.out;
    } else {
      EXPECT_EQ(check.code, kFault) << check.out;
      EXPECT_NE(check.out.find(c.said), std::string::npos) << check.out;
    }
    EXPECT_EQ(run.readFile("WALLTAG.DAT").value_or(""), dataBefore);
    EXPECT_FALSE(run.exists(kDisplayName)) << "a check writes nothing";
    // That case planted a directory under this very name, so its presence proves nothing there.
    // The string_view makes the comparison one of text, not of pointers.
    if (std::string_view(c.name) != "lock file planted as a directory") {
      EXPECT_FALSE(run.exists("WALLTAG.LCK")) << "nor takes the lock";
    }
    EXPECT_FALSE(run.exists("WALLTAG.TMP"));
  }
}

// A caller saves while the sysop deletes the oldest message; both wait for the lock
// the test lets go of. Either order is sound, and no record is lost or torn.
TEST_F(MaintenanceE2eTest, DeleteRacingASavingNodeLosesNothing) {
  // Four messages fill the wall, as the expected lists below show: the save has to push out the
  // oldest unless the delete made room first.
  run_.writeFile("WALLTAG.DAT", recordsFile({1, 2, 3, 4}));
  const std::string dropDirectory = run_.writeDropFile(remoteCaller());
  // A flock belongs to the open file description, which a forked child shares. O_CLOEXEC closes
  // the child's copy at exec; without it the sysop process would keep the lock alive after the
  // test closes its own descriptor, and would wait for itself.
  const int holder = ::open(run_.path("WALLTAG.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  ASSERT_TRUE(run_.start({dropDirectory}));
  ASSERT_TRUE(run_.caller().waitForText(kQuestion, kDoorTimeout));
  run_.send("y");
  ASSERT_TRUE(run_.caller().waitForText(kInstruction, kDoorTimeout));
  run_.send("racing\r\r");
  ASSERT_TRUE(run_.caller().waitForText(kSaveQuestion, kDoorTimeout));
  run_.send("\r");
  // The echoed yes shows the door has taken the answer while the test still holds the lock, so the
  // save cannot have finished before the delete starts.
  ASSERT_TRUE(run_.caller().waitForText(kSaveQuestion + " yes", kDoorTimeout));

  const std::string program = run_.path("walltag");
  const pid_t sysop = ::fork();
  if (sysop == 0) {
    // Only standard output is silenced; an error message still gets through. _exit leaves the
    // child without running the test process's exit handlers, and 127 shows up below as a failed
    // status.
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    ::execl(program.c_str(), program.c_str(), "--delete", "1", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(holder);  // both contend now
  int status = 0;
  ASSERT_EQ(::waitpid(sysop, &status, 0), sysop);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(run_.caller().waitForText(kPause, kDoorTimeout)) << run_.describe();
  run_.send(" ");
  ASSERT_TRUE(run_.waitExit());
  EXPECT_EQ(run_.exitCode(), kExitClosed) << run_.describe();

  const std::string data = run_.readFile("WALLTAG.DAT").value_or("");
  ASSERT_EQ(data.size() % kRecordSize, 0u);
  const std::vector<std::string> lines = lineAs(data);
  // Delete first: 1 goes, leaving 2, 3 and 4, and the save adds "racing". Save first: "racing"
  // pushes out 1, leaving 2, 3, 4 and "racing", and the delete then takes number 1, which by now
  // is "message 2".
  const std::vector<std::string> deleteFirst = {"message 2", "message 3", "message 4", "racing"};
  const std::vector<std::string> saveFirst = {"message 3", "message 4", "racing"};
  EXPECT_TRUE(lines == deleteFirst || lines == saveFirst) << ::testing::PrintToString(lines);
  EXPECT_EQ(run_.readFile(kDisplayName).value_or(""), displayFor(data)) << "the display file is in step";
}

}  // namespace
}  // namespace e2e
