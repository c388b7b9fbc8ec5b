/*
 * Runs importPosts against message files in a scratch directory and checks what reaches the wall.
 * A test writes numbered messages under area/, calls import(), then compares the summary text, the
 * records in WALLTAG.DAT and sometimes the display file. What one import leaves in WALLTAG.NST
 * decides what the next one reads, so the order of put() and import() within a test matters. The
 * clock and the time zone are fixed, so dates and message ages come out the same on each run.
 */
#include "app/network_import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "app/message_store.h"
#include "app/network_state.h"
#include "app/record_tag.h"
#include "app/testing/wall_posts.h"
#include "app/testing/networked_wall.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

using testing::ForeignPost;
using platform::testing::ScratchDirectory;

constexpr std::int64_t kNow = 1798293909;  // 26 Dec 2026 14:05:09 UTC

class NetworkImportTest : public ::testing::Test {
 protected:
  NetworkImportTest() {
    testing::layOutNetworkedWall(dir_, config_, network_, 60);
  }
  // Writing to a number already in use replaces that message, which is how the tests slip a post
  // in or renumber the area.
  void put(std::uint32_t number, const ForeignPost& post) { dir_.write("area/" + std::to_string(number) + ".msg", post.file()); }
  // The number goes into both the MSGID and the first line, so wall() tells which post got in.
  // Posts given no hour all share the date 10:00.
  static ForeignPost numbered(int n, int hour = 10) {
    ForeignPost post;
    post.msgid = "2:250/2 " + std::to_string(n);
    post.lineA = "post " + std::to_string(n);
    post.date = "26 Dec 26  " + std::string(hour < 10 ? "0" : "") + std::to_string(hour) + ":00:00";
    return post;
  }
  // Sets the message's modification time, which tells a torn message being written from one left so.
  void touch(const std::string& name, std::int64_t when) {
    const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir_.file("area/" + name).c_str(), times, 0), 0);
  }
  // Ages set by touch() and the dates of posts are measured against kNow, not against the
  // machine's clock.
  ImportOutcome import() { return importPosts(config_, network_, doorPathsIn(dir_.path()), kNow); }
  std::vector<std::string> wall() {
    std::vector<MessageRecord> records;
    EXPECT_FALSE(readMessages(dir_.file("WALLTAG.DAT"), records, "Board One"));
    std::vector<std::string> out;
    for (const MessageRecord& r : records) out.push_back(r.lineA.str() + "|" + r.from.str());
    return out;
  }

  // Declared first, so the guard is built before the other members and destroyed after them.
  testing::ZoneGuard zone_{"UTC0"};
  ScratchDirectory dir_;
  bbsfile::Config config_;
  NetworkConfig network_;
};

// Post 2 is dated 11:00 and post 3 09:00, so post 3 leads the wall although its message number is
// higher. The message to All counts neither as taken nor as refused.
TEST_F(NetworkImportTest, TakesPostsInOrderOfWritingAndRebuildsTheDisplay) {
  put(2, numbered(2, 11));
  put(3, numbered(3, 9));
  ForeignPost chat;
  chat.to = "All";
  put(4, chat);
  dir_.write("area/1.msg", numbered(1).file());  // the tosser's marker is never read
  const ImportOutcome outcome = import();
  ASSERT_FALSE(outcome.error) << outcome.error->describe();
  EXPECT_EQ(importSummary(outcome), "took 2, refused 0");
  EXPECT_TRUE(outcome.changed);
  EXPECT_EQ(wall(), (std::vector<std::string>{"post 3|Board Two", "post 2|Board Two"}));
  EXPECT_NE(dir_.read("wall.ans").find("post 3"), std::string::npos);
  // Nothing new: nothing changes, and the chat is left where it was.
  const ImportOutcome again = import();
  EXPECT_EQ(importSummary(again), "took 0, refused 0");
  EXPECT_FALSE(again.changed);
  EXPECT_EQ(dir_.read("area/4.msg"), chat.file());
}

// Messages 2 (own MSGID), 5 (repeated) and 8 (deleted) are passed over without being counted.
// Message 3 is refused for its missing MSGID, 6 and 7 as blocked, which makes three refusals, and
// only message 4 is taken.
TEST_F(NetworkImportTest, OwnPostsDuplicatesDeletedAndBlockedNeverEnter) {
  ForeignPost own = numbered(10);
  own.msgid = "2:250/1 00000001";
  put(2, own);
  ForeignPost ownByOrigin = numbered(11);
  ownByOrigin.msgid = "";
  ownByOrigin.origin = " * Origin: Board One (2:250/1)";
  put(3, ownByOrigin);
  put(4, numbered(12));
  put(5, numbered(12));  // the same MSGID again
  ForeignPost blocked = numbered(13);
  blocked.msgid = "9:9/9 1";
  put(6, blocked);
  // The MSGID still names 2:250/2, which is not on the list, so only the origin line can get this
  // post blocked.
  ForeignPost blockedByOrigin = numbered(14);
  blockedByOrigin.origin = " * Origin: Spam (9:9/9.1)";
  put(7, blockedByOrigin);
  put(8, numbered(15));
  dir_.write("WALLTAG.BLK", "; spammers\r\n9:9/9\r\n9:9/9.1\r\n");
  NetworkState state;
  rememberDeleted(state, "2:250/2 15");
  // The deletion has to be on disk before import() runs, because the import reads its state from
  // the file.
  ASSERT_FALSE(writeNetworkState(dir_.file("WALLTAG.NST"), dir_.file("WALLTAG.NST.TMP"), state));

  const ImportOutcome outcome = import();
  EXPECT_EQ(importSummary(outcome), "took 1, refused 3 (1 no MSGID, 2 blocked)");
  EXPECT_EQ(wall(), std::vector<std::string>{"post 12|Board Two"});
}

TEST_F(NetworkImportTest, AFullWallTakesNoOlderPostAndKeepsItsNewestFour) {
  // Posts 2 to 5 are dated 12:00 to 15:00, which fills the four places on the wall.
  for (int n = 2; n <= 5; ++n) put(static_cast<std::uint32_t>(n), numbered(n, 10 + n));
  ASSERT_EQ(import().taken, 4u);
  put(6, numbered(6, 11));  // older than the oldest shown (12:00)
  put(7, numbered(7, 13));  // between: enters, the oldest goes
  const ImportOutcome outcome = import();
  EXPECT_EQ(importSummary(outcome), "took 1, refused 1 (1 older than the wall)");
  // Post 2 (12:00) has dropped off. Posts 3 and 7 are both dated 13:00, and the one already on the
  // wall stays ahead.
  EXPECT_EQ(wall(), (std::vector<std::string>{"post 3|Board Two", "post 7|Board Two", "post 4|Board Two",
                                              "post 5|Board Two"}));
}

TEST_F(NetworkImportTest, RemembersWhereItStoppedAndNoticesARenumberedArea) {
  put(2, numbered(2));
  put(3, numbered(3));
  ASSERT_EQ(import().taken, 2u);
  NetworkState state;
  ASSERT_FALSE(readNetworkState(dir_.file("WALLTAG.NST"), state));
  EXPECT_EQ(state.scan.highest, 3u);
  // Below the mark is not read again: a post slipped in there stays unseen...
  put(2, numbered(20));
  EXPECT_EQ(import().taken, 0u);
  // ...until the tosser renumbers (packs) the area: the message at the mark is another.
  std::filesystem::remove(dir_.file("area/3.msg"));
  // Message 3 now holds post 21, so it no longer matches the fingerprint kept with the mark, and
  // the area is read again from the start.
  put(3, numbered(21));
  const ImportOutcome outcome = import();
  EXPECT_EQ(outcome.taken, 2u);  // 20 and 21; 2 and 3 are on the wall already
  EXPECT_EQ(wall().size(), 4u);
  // A tosser marking a message sent (its attribute word) is no renumbering.
  std::string file = dir_.read("area/3.msg");
  file[186] = 0x08;
  dir_.write("area/3.msg", file);
  put(4, numbered(22));
  EXPECT_EQ(import().taken, 1u);
  ASSERT_FALSE(readNetworkState(dir_.file("WALLTAG.NST"), state));
  EXPECT_EQ(state.scan.highest, 4u);
}

// Messages 2 to 5 each meet a different refusal, in the order ahead, no NUL, broken header, too
// large. Messages 6 and 7 are no posts this wall reads, so they are missing from the count of
// four.
TEST_F(NetworkImportTest, HostileAndBrokenMessagesAreCountedByReason) {
  ForeignPost ahead = numbered(2);
  ahead.date = "26 Dec 27  10:00:00";
  put(2, ahead);
  dir_.write("area/3.msg", numbered(3).file().substr(0, 300));  // no NUL
  dir_.write("area/4.msg", "short");
  std::string huge = numbered(5).file();
  // 70000 extra bytes take the message past 64 KiB (65536 bytes).
  huge.insert(250, 70000, 'x');
  dir_.write("area/5.msg", huge);
  std::string hugeChat = huge;
  // The addressee field starts at offset 36, after the 36-byte sender field. Seven bytes replace
  // seven, so nothing behind them moves.
  hugeChat.replace(36, 7, "someone");
  dir_.write("area/6.msg", hugeChat);  // too large, but no post: ignored
  ForeignPost later = numbered(7);
  later.lineA = "x";
  std::string laterVersion = later.file();
  laterVersion.replace(laterVersion.find("WALLTAG 1"), 9, "WALLTAG 2");
  dir_.write("area/7.msg", laterVersion);
  // An hour's age marks the cut-off messages as left that way; fresh ones would be put off to a
  // later import instead of refused.
  for (int n = 2; n <= 7; ++n) touch(std::to_string(n) + ".msg", kNow - 3600);
  const ImportOutcome outcome = import();
  EXPECT_EQ(importSummary(outcome),
            "took 0, refused 4 (1 over 64 KiB, 1 no end of text, 1 broken header, 1 dated more than a day ahead)");
  EXPECT_FALSE(outcome.changed);
  EXPECT_FALSE(dir_.exists("wall.ans"));
}

// Message 4 is taken while message 3 is still incomplete, yet the next import must come back for 3
// without taking 4 a second time.
TEST_F(NetworkImportTest, AMessageTheTosserIsStillWritingIsReadAgainNotRefused) {
  put(2, numbered(2));
  const std::string whole = numbered(3).file();
  dir_.write("area/3.msg", whole.substr(0, 250));  // half written, a moment ago
  touch("3.msg", kNow - 5);
  put(4, numbered(4));
  EXPECT_EQ(importSummary(import()), "took 2, refused 0");
  dir_.write("area/3.msg", whole);
  EXPECT_EQ(importSummary(import()), "took 1, refused 0");
  EXPECT_EQ(wall().size(), 3u);
  // Torn and left so for a minute: refused, and passed for good.
  dir_.write("area/5.msg", numbered(5).file().substr(0, 250));
  // 61 seconds is just over the minute a torn message is given to be finished.
  touch("5.msg", kNow - 61);
  EXPECT_EQ(importSummary(import()), "took 0, refused 1 (1 no end of text)");
  // The refused message is now behind the mark, so it is not counted again.
  EXPECT_EQ(importSummary(import()), "took 0, refused 0");
}

}  // namespace
}  // namespace walltag
