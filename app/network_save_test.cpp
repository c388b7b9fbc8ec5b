// Saves on a networked wall: nodes at once, a MSGID each, every post in the area once.
#include "app/network_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "app/echo_area.h"
#include "app/message_store.h"
#include "app/network_state.h"
#include "app/record_tag.h"
#include "app/wall_files.h"
#include "app/testing/networked_wall.h"
#include "platform/testing/in_child.h"
#include "platform/testing/scratch_directory.h"

namespace walltag {
namespace {

// Saves through saveMessage, as a node would, on a networked wall in a scratch directory. Each
// test then looks at the three places a save touches: the wall, the messages in area/ and the
// state file.
class NetworkSaveTest : public ::testing::Test {
 protected:
  NetworkSaveTest() {
    testing::layOutNetworkedWall(dir_, config_, network_, 65);
    data_ = dir_.file("WALLTAG.DAT"), temp_ = dir_.file("WALLTAG.TMP"), template_ = dir_.file("WALLTAG.TPL");
  }
  SaveOutcome save(const std::string& line) {
    platform::LocalTime when;
    // The stamp is the same for every save, so nothing but the serial can tell two posts apart by
    // time.
    when.year = 2026, when.month = 12, when.day = 26, when.hour = 14, when.minute = 5, when.second = 9;
    const SaveRequest request{config_, line,   "", "", "Node", when, data_, temp_, template_, clock_, nullptr,
                              doorfile::NodeLock::kDefaultWaitMs, &network_, dir_.path()};
    return saveMessage(request);
  }

  platform::testing::ScratchDirectory dir_;
  bbsfile::Config config_;
  NetworkConfig network_;
  std::string data_, temp_, template_;
  platform::SystemClock clock_;
};

// Twelve child processes save at the same time and share the wall, the state file and the area. A
// lost update would show as a missing message, a repeated MSGID or a post left pending.
TEST_F(NetworkSaveTest, NodesSavingAtOnceEachSendOnePostWithItsOwnMsgid) {
  constexpr int kNodes = 12;
  const std::vector<int> statuses = platform::testing::inChildrenAtOnce(kNodes, [&](int node) {
    const SaveOutcome outcome = save("node " + std::to_string(node));
    // A note counts as failure too, because it means the post was saved but not sent.
    return outcome.error || !outcome.networkNote.empty() ? 1 : 0;
  });
  for (const int status : statuses) EXPECT_TRUE(platform::testing::exitedCleanly(status));
  std::vector<std::uint32_t> numbers;
  ASSERT_FALSE(listMessageNumbers(dir_.file("area/"), numbers));
  ASSERT_EQ(numbers.size(), std::size_t{kNodes});
  std::set<std::string> msgids, lines;
  for (const std::uint32_t n : numbers) {
    const std::string text = dir_.read("area/" + std::to_string(n) + ".msg");
    std::smatch match;
    // The \x01 byte opens a control line of the message. The group captures only the eight hex
    // digits of the serial.
    ASSERT_TRUE(std::regex_search(text, match, std::regex("\x01MSGID: 2:250/1 ([0-9a-f]{8})\r")));
    msgids.insert(match[1]);
    ASSERT_TRUE(std::regex_search(text, match, std::regex("\rA: (node [0-9]+)\r")));
    lines.insert(match[1]);
  }
  EXPECT_EQ(msgids.size(), std::size_t{kNodes});  // all in the same second, none twice
  EXPECT_EQ(lines.size(), std::size_t{kNodes});
  NetworkState state;
  ASSERT_FALSE(readNetworkState(dir_.file("WALLTAG.NST"), state));
  EXPECT_TRUE(state.pending.empty());
  // The wall's four records carry their MSGIDs, which are the area's.
  const std::string wall = dir_.read("WALLTAG.DAT");
  // Twelve posts were saved, but the wall holds no more than four records.
  ASSERT_EQ(wall.size(), 4 * kRecordSize);
  for (std::size_t i = 0; i < 4; ++i) {
    const auto tag = getTag(std::span(reinterpret_cast<const std::uint8_t*>(wall.data()) + i * kRecordSize, kRecordSize));
    ASSERT_TRUE(tag);
    EXPECT_FALSE(tag->fromNetwork);
    // "2:250/1 " is eight characters long, so substr(8) leaves the bare serial, the same form the
    // search above collected from the area.
    EXPECT_EQ(msgids.count(tag->msgid.str().substr(8)), 1u) << tag->msgid.view();
  }
}

TEST_F(NetworkSaveTest, AFailedSendKeepsTheSaveAndTheNextSendsBothInOrder) {
  // With the directory gone, the message has nowhere to be written, while the wall itself can
  // still be replaced.
  ASSERT_EQ(::rmdir(dir_.file("area").c_str()), 0);
  const SaveOutcome first = save("first");
  EXPECT_FALSE(first.error);
  EXPECT_NE(first.networkNote.find("the post did not go out to the network: "), std::string::npos);
  EXPECT_NE(first.networkNote.find("; the next save or walltag --export sends it"), std::string::npos);
  EXPECT_EQ(dir_.read("WALLTAG.DAT").size(), kRecordSize);  // saved all the same
  ::mkdir(dir_.file("area").c_str(), 0770);
  // This save finds the first post still in the queue and sends it ahead of its own.
  const SaveOutcome second = save("second");
  EXPECT_EQ(second.networkNote, "");
  // Numbering in an empty area starts at 2, so the older post gets 2 and the newer one 3. The
  // absence of message 4 shows that neither went out twice.
  EXPECT_NE(dir_.read("area/2.msg").find("\rA: first\r"), std::string::npos);
  EXPECT_NE(dir_.read("area/3.msg").find("\rA: second\r"), std::string::npos);
  EXPECT_FALSE(dir_.exists("area/4.msg"));
}

TEST_F(NetworkSaveTest, AWallThatCannotBeWrittenSendsNothing) {
  // The directory missing/ does not exist, so replacing the display file fails after the post has
  // already been queued.
  config_.displayPath = platform::Str255(dir_.file("missing/wall.ans"));
  const SaveOutcome outcome = save("lost");
  ASSERT_TRUE(outcome.error);
  // 3 is the DOS error number for a path not found.
  EXPECT_EQ(outcome.error->number, 3);
  std::vector<std::uint32_t> numbers;
  ASSERT_FALSE(listMessageNumbers(dir_.file("area/"), numbers));
  EXPECT_TRUE(numbers.empty());
  NetworkState state;
  ASSERT_FALSE(readNetworkState(dir_.file("WALLTAG.NST"), state));
  // The post was queued before the wall failed, so an empty queue shows that it was taken off
  // again.
  EXPECT_TRUE(state.pending.empty());
  EXPECT_NE(state.lastSerial, 0u);  // the serial stays taken
}

}  // namespace
}  // namespace walltag
