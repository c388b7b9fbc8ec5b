// The entry point's phases on a kit over fakes: a kit that is not the program's own keeps
// its line, but the drop file and the pre-open checks behave as for the real one.
#include "doorkit/door.h"

#include <gtest/gtest.h>

#include "doorkit/kit_startup.h"
#include "doorkit/testing/kit_rig.h"
#include "platform/testing/scratch_directory.h"

namespace doorkit {
namespace {

class DoorPhasesTest : public ::testing::Test, public testing::KitRig {
 protected:
  DoorPhasesTest() { kitStartup(kit); }
  DropFile door32(const std::string& text) {
    scratch.write("DOOR32.SYS", text);
    return {scratch.file("DOOR32.SYS"), DropFileKind::kDoor32Sys};
  }
  platform::testing::ScratchDirectory scratch;
};

TEST_F(DoorPhasesTest, AnUnreadableDropFileIsFalseWithErrorCode9AndNothingRead) {
  EXPECT_FALSE(readCallersDropFile(kit, {scratch.file("DOOR.SYS"), DropFileKind::kDoorSys}));
  EXPECT_EQ(session.errorCode, kErrDropFile);
  EXPECT_TRUE(session.caller.userName.empty());
}

TEST_F(DoorPhasesTest, ARemoteCallsLineIsOpenedBeforeTheSession) {
  ASSERT_TRUE(readCallersDropFile(kit, door32("1\n-1\n38400\nBBS\n7\nJane Real\nJinx\n50\n45\n1\n2\n")));
  ASSERT_TRUE(kit.remote());

  fossil.initAnswer = 0;  // the line cannot be had
  CallerLineCheck check = checkCallerLine(kit);
  EXPECT_EQ(check.result, LineCheck::kLineNotOpen);
  EXPECT_EQ(check.lineError, 0);  // only the program's own line knows why
  EXPECT_FALSE(session.open);

  fossil.initAnswer = platform::Fossil::kInitOk;
  check = checkCallerLine(kit);
  EXPECT_EQ(check.result, LineCheck::kReady);
  EXPECT_FALSE(check.portWithoutRate);
  ASSERT_FALSE(fossil.calls.empty());
  EXPECT_EQ(fossil.calls.back(), "init 0");
}

TEST_F(DoorPhasesTest, ALocalCallOpensNoLineAndTellsOfAPortWithoutRate) {
  session.driver.portNumber = 2;  // as a DOOR.SYS naming COM2 at rate 0 leaves the record
  session.driver.baudRate = 0;
  const CallerLineCheck check = checkCallerLine(kit);
  EXPECT_TRUE(check.portWithoutRate);
  EXPECT_TRUE(fossil.calls.empty());
}

}  // namespace
}  // namespace doorkit
