// Callers on today's terminals and clients: an xterm-style screen that does not home
// the cursor on erase, Enter sent as CR LF and Backspace sent as DEL.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "tests/e2e/door_run.h"
#include "tests/e2e/door_texts.h"
#include "tests/e2e/hostile_call.h"
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

using namespace hostile;

std::size_t countOf(std::string_view haystack, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = haystack.find(needle); at != std::string_view::npos; at = haystack.find(needle, at + 1)) ++count;
  return count;
}

TEST(TodaysClientsE2eTest, CrLfAndDelClientOnAScreenThatKeepsItsCursorSavesWhatItTyped) {
  DoorRun run;
  const std::string drop = writeDoorFiles(run, remoteCaller(600));
  // The caller's terminal has been in use: its cursor stands on row 6 when the door starts.
  run.caller().feed("\x1B[6;1H");
  ASSERT_TRUE(run.start({drop}));
  ASSERT_TRUE(run.caller().waitForText(kQuestion, kDoorTimeout)) << run.describe();
  EXPECT_EQ(run.caller().rowText(1), kBanner) << "the cleared screen starts at the top\n" << run.describe();

  run.send("y");
  ASSERT_TRUE(run.caller().waitForText(kInstruction, kDoorTimeout));
  run.send("first linx\x7F" "e\r\n");
  ASSERT_TRUE(run.caller().waitForText("first line", kDoorTimeout));
  run.send("\r\n");  // a blank line ends the message
  ASSERT_TRUE(run.caller().waitForText(kSaveQuestion, kDoorTimeout));
  run.send("\r\n");  // Enter saves; its LF must not end the pause prompt as well
  ASSERT_TRUE(run.caller().waitForText(kPause, kDoorTimeout)) << run.describe();

  // Two more animation cycles, each drawing "pause" twice: the prompt is still waiting.
  const std::size_t drawn = countOf(run.received(), "pause");
  const auto deadline = std::chrono::steady_clock::now() + kDoorTimeout;
  while (run.running() && countOf(run.received(), "pause") < drawn + 4 && std::chrono::steady_clock::now() < deadline)
    run.pump(50ms);
  ASSERT_TRUE(run.running()) << "the LF after the save answer ended the pause\n" << run.describe();

  run.send("\r\n");
  ASSERT_TRUE(run.waitExit());
  EXPECT_EQ(run.exitCode(), kExitClosed) << run.describe();
  const auto records = parseRecords(run.readFile("WALLTAG.DAT").value_or(""));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].lineA, "first line") << "DEL erased the x";
  EXPECT_EQ(records[0].lineB, "");
  EXPECT_EQ(run.caller().rowText(1), kBanner);
  EXPECT_EQ(run.caller().rowText(7), "first line");
  EXPECT_EQ(run.caller().rowText(9), kSaveQuestion + " yes");
}

}  // namespace
}  // namespace e2e
