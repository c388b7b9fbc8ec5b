/*
 * Checks the state file's text form, the serials and the bounded lists. Most tests work on a
 * NetworkState in memory; only the round trip also goes through a file. An encode followed by a
 * decode stands for a restart of the program.
 */
#include "app/network_state.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

TEST(NetworkState, RoundTripsThroughItsFile) {
  NetworkState state;
  state.lastSerial = 0x6a3f0c21;
  state.scan = {1234, 0x89abcdef01234567ULL};
  state.seen = {Msgid("2:250/2 0000abcd"), Msgid("1:1/1.5 00000001")};
  state.deleted = {Msgid("2:250/3 00000002")};
  // Zero, 0xFF, line ends and a blank would upset a file read line by line if the message were not
  // stored as hex.
  state.pending = {{Msgid("2:250/1 6a3f0c20"), {0, 1, 0xFF, '\r', '\n', ' '}}, {Msgid("2:250/1 6a3f0c21"), {7}}};
  EXPECT_EQ(decodeNetworkState(encodeNetworkState(state)), state);

  platform::testing::ScratchDirectory dir;
  EXPECT_FALSE(writeNetworkState(dir.file("WALLTAG.NST"), dir.file("WALLTAG.NST.TMP"), state));
  NetworkState back;
  EXPECT_FALSE(readNetworkState(dir.file("WALLTAG.NST"), back));
  EXPECT_EQ(back, state);
  // back still holds the state from the read before, so this also shows that reading clears it.
  EXPECT_FALSE(readNetworkState(dir.file("missing"), back));  // a fresh state
  EXPECT_EQ(back, NetworkState{});
}

// Each bad line fails in its own way: zz and 0g are not hex, abc has an odd length, scan 5 lacks a
// fingerprint, and 123456789 is too large for a serial. The good seen line among them still
// counts.
TEST(NetworkState, BrokenLinesAreSkipped) {
  const NetworkState state = decodeNetworkState(
      "walltag network state 1\nserial zz\nscan x 1\nscan 5\npending 0g 1:1/1 1\npending abc 1:1/1 1\nnonsense\n"
      "seen 1:1/1 1\nserial 123456789\n");
  EXPECT_EQ(state.lastSerial, 0u);
  EXPECT_EQ(state.scan, ScanMark{});
  EXPECT_TRUE(state.pending.empty());
  EXPECT_EQ(state.seen.size(), 1u);
}

TEST(NetworkState, SerialsNeverRepeatAcrossRestartsTheSameSecondOrAClockSetBack) {
  NetworkState state;
  std::set<std::uint32_t> given;
  const std::int64_t now = 1798293909;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(given.insert(takeSerial(state, now)).second);  // same second
  // The first serial is the clock itself, and the four after it each add one.
  EXPECT_EQ(state.lastSerial, now + 4);
  // A restart reads the state back and goes on from it.
  state = decodeNetworkState(encodeNetworkState(state));
  EXPECT_TRUE(given.insert(takeSerial(state, now)).second);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(given.insert(takeSerial(state, now - 86400)).second);  // clock back
  EXPECT_EQ(takeSerial(state, now + 1000), now + 1000);  // a later clock takes over
  // A negative clock counts as 0, so the serial is simply one past the last.
  EXPECT_EQ(takeSerial(state, -5), now + 1001);
}

TEST(NetworkState, SeenAndDeletedKeepTheirNewest) {
  NetworkState state;
  // 522 MSGIDs go in, numbered 0 to 521. The ten oldest, 0 to 9, are pushed out, which makes 10
  // the first one still known.
  for (std::size_t i = 0; i < kSeenKept + 10; ++i) rememberSeen(state, "1:1/1 " + std::to_string(i));
  rememberSeen(state, "1:1/1 300");  // already there
  EXPECT_EQ(state.seen.size(), kSeenKept);
  EXPECT_FALSE(isKnown(state, "1:1/1 9"));
  EXPECT_TRUE(isKnown(state, "1:1/1 10"));
  rememberDeleted(state, "2:2/2 1");
  EXPECT_TRUE(isKnown(state, "2:2/2 1"));
  EXPECT_FALSE(isKnown(state, ""));
}

}  // namespace
}  // namespace walltag
