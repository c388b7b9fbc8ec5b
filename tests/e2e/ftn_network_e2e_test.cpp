// The wall's network without the door: handwritten stored messages through the real
// binkd and crashmail, from board A's echo area through the hub to board B's. What
// arrives is what the door's import will read, hostile bytes included.

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/e2e/ftn_network.h"
#include "tests/e2e/stored_message.h"

namespace e2e {
namespace {

using ftn::Node;
using FtnNetworkE2eTest = ftn::RequiresFtnTools;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string messagePath(const std::string& area, int number) { return area + "/" + std::to_string(number) + ".msg"; }

// Every byte from 01h to FFh but CR in the middle of a line.
std::string everyByte() {
  std::string bytes;
  for (int c = 1; c <= 0xFF; ++c) {
    if (c != '\r') bytes += static_cast<char>(c);
  }
  return bytes;
}

StoredMessage post(const std::string& from, const std::string& body) {
  StoredMessage m;
  m.from = from;
  m.to = "walltag";
  m.subject = "walltag post";
  m.dateTime = ftsDateTime(std::time(nullptr));
  m.origNet = 1;
  m.origNode = 101;
  m.attribute = kAttributeLocal;
  m.text = body;
  return m;
}

TEST_F(FtnNetworkE2eTest, MessagesInBoardAsAreaReachBoardBsAreaThroughTheHubAndGoNoFurther) {
  ftn::FtnNetwork network;
  ASSERT_TRUE(network.start());
  const std::string areaA = network.areaDirectory(Node::kBoardA);
  const std::string areaB = network.areaDirectory(Node::kBoardB);

  const std::vector<StoredMessage> sent = {
      post("Joe Caller", "\x01MSGID: 99:1/101 00000001\r\x01TZUTC: 0100\rWALLTAG 1\rA: [" + everyByte() +
                             "]\rB: \rC: \r--- walltag\r * Origin: Board A (99:1/101)\r"),
      post("Mallory\x1b[2J\x07", "\x01MSGID: 99:1/101 00000002\rWALLTAG 1\rA: \x1b[31mred\x1b[0m\r\x01KLUDGE line\rB: " +
                                     std::string(5000, 'W') +
                                     "\rC: \x01INSIDE\r"
                                     "D: 4\rE: 5\rF: 6\rG: 7\rH: 8\rI: 9\rJ: 10\r * Origin: \x1b[5mEvil\r"),
  };
  // As the door writes them: numbered above 1, which the tosser keeps for its high-water mark.
  for (std::size_t i = 0; i < sent.size(); ++i) {
    writeFile(messagePath(areaA, static_cast<int>(i) + 2), storedMessageBytes(sent[i]));
  }
  ASSERT_TRUE(network.carry(Node::kBoardA, Node::kBoardB));

  const std::vector<int> arrived = messageNumbers(areaB);
  ASSERT_EQ(arrived.size(), sent.size()) << network.describe();
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(sent[i].from);
    const auto got = parseStoredMessage(readFile(messagePath(areaB, arrived[i])));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->from, sent[i].from);
    EXPECT_EQ(got->to, sent[i].to);
    EXPECT_EQ(got->subject, sent[i].subject);
    EXPECT_EQ(got->dateTime, sent[i].dateTime);
    // The tosser adds its ^APATH line after the text and keeps every byte before it.
    EXPECT_EQ(got->text.substr(0, sent[i].text.size()), sent[i].text);
    EXPECT_EQ(got->text.substr(sent[i].text.size()), "\x01PATH: 1/101 100 102\r");
    EXPECT_EQ(got->attribute & kAttributeSent, kAttributeSent) << "a tossed message is never sent again";
    EXPECT_EQ(got->attribute & kAttributeLocal, 0);

    const auto original = parseStoredMessage(readFile(messagePath(areaA, static_cast<int>(i) + 2)));
    ASSERT_TRUE(original);
    EXPECT_EQ(original->attribute, kAttributeLocal | kAttributeSent) << "the tosser marks what it sent";
  }

  // B's own mail back to A carries nothing: the tossed copies are not B's to send.
  ASSERT_TRUE(network.carry(Node::kBoardB, Node::kBoardA));
  EXPECT_EQ(messageNumbers(areaA), (std::vector<int>{1, 2, 3})) << "1.msg is A's high-water mark\n"
                                                                << network.describe();
  ASSERT_TRUE(network.carry(Node::kBoardA, Node::kBoardB));
  EXPECT_EQ(messageNumbers(areaB), (std::vector<int>{1, 2, 3})) << "1.msg is B's high-water mark since its SCAN\n"
                                                                << network.describe();
}

}  // namespace
}  // namespace e2e
