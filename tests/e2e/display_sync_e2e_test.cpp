// A display file left behind WALLTAG.DAT, for real: the next door's start-up rebuilds it,
// unless another node holds the lock at that moment.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/lock_holder.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

// A run killed between the two renames left the display file one save behind: the
// next door's start-up rebuilds it, before any caller decides anything.
TEST(StartupSyncE2eTest, DisplayFileBehindTheRecordsIsRebuiltAtStartUpUnlessTheLockIsBusy) {
  for (const bool lockBusy : {false, true}) {
    SCOPED_TRACE(lockBusy ? "lock busy: go on at once" : "lock free");
    DoorRun run;
    const std::string newer = kStored + recordBytes({"the newer one", "", "", std::string(25, 'y'), "01/02/03", "04:06p"});
    const std::string dropDirectory = writeDoorFiles(run, remoteCaller(), newer);
    const std::string behind = "what the BBS showed before the killed save";
    run.writeFile(kDisplayName, behind);
    std::optional<LockHolder> holder;
    if (lockBusy) {
      holder.emplace(run.path("WALLTAG.LCK"));
      ASSERT_TRUE(holder->held());
    }
    ASSERT_TRUE(run.start({dropDirectory}));
    ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
    const std::string display = run.readFile(kDisplayName).value_or("");
    if (lockBusy) {
      EXPECT_EQ(display, behind);
    } else {
      EXPECT_NE(display.find("already here"), std::string::npos) << display;
      EXPECT_NE(display.find("the newer one"), std::string::npos) << display;
    }
    run.send("\r");  // no message
    ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout));
    run.send(" ");
    ASSERT_TRUE(run.waitExit());
    EXPECT_EQ(run.exitCode(), kExitPlanned) << run.describe();
    EXPECT_EQ(run.readFile("WALLTAG.DAT"), newer);
  }
}


}  // namespace
}  // namespace e2e
