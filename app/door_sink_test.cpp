/*
 * Drives pipe-coded text through the sink into a rigged door and checks both ends: the bytes sent
 * to the caller, and the text, attributes and cursor of the local screen. One test opens the
 * session first, the other does not.
 */
#include "app/door_sink.h"

#include <gtest/gtest.h>

#include <string>

#include "app/pipe_codes.h"
#include "app/testing/door_rig.h"
#include "doorkit/session.h"

namespace walltag {
namespace {

class DoorSinkTest : public ::testing::Test, protected testing::DoorRig {
 protected:
  DoorSink& sink = doorSink;
};

TEST_F(DoorSinkTest, PipeTextReachesCallerAndMirror) {
  openAnsi();
  interpret("|14no|17!", sink);
  sink.endLine();
  EXPECT_EQ(fossil.sent, "\x1B[1;33;40mno\x1B[44m!\r\n");
  EXPECT_EQ(row(1), "no!");
  EXPECT_EQ(console.attributeAt(1, 1), 0x0E);
  // |17 changes only the background, so foreground 14 stays: 1 * 16 + 14 is 0x1E.
  EXPECT_EQ(console.attributeAt(3, 1), 0x1E);
  EXPECT_EQ(console.whereY(), 2);
}

TEST_F(DoorSinkTest, WritesNothingBeforeTheSessionOpens) {
  interpret("|14no|17!", sink);
  sink.endLine();
  EXPECT_EQ(fossil.sent, "");
  EXPECT_EQ(row(1), "");
  EXPECT_EQ(console.whereY(), 1);
  EXPECT_EQ(console.attribute(), 0x07);
  EXPECT_EQ(session.errorCode, doorkit::kErrNoSession);
}

}  // namespace
}  // namespace walltag
