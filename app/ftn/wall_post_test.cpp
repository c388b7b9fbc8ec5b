/*
 * Checks the text of a wall post from both sides: the exact bytes built, and what the parser takes
 * from built and handwritten texts. The handwritten ones cover what the builder does not produce,
 * such as LF line ends, repeated or misplaced block lines and several Origin lines. The header
 * test is separate, since addressedToWall looks at the names and not at the text.
 */
#include "ftn/wall_post.h"

#include <gtest/gtest.h>

namespace ftn {
namespace {

PostText samplePost() {
  PostText post;
  // Zone, net, node and point; a point of 0 is left out of the written form, "2:250/1".
  post.address = {2, 250, 1, 0};
  post.serial = 0x6a3f0c21;
  post.minutesEast = -300;
  post.version = "1.01";
  post.lineA = "|12hello \xB0\xFF";
  // An empty line must come back as empty text and not make the post incomplete.
  post.lineB = "";
  post.lineC = "bye";
  post.boardName = "The Board";
  return post;
}

TEST(WallPost, BuildsTheTextLineForLine) {
  EXPECT_EQ(buildPostText(samplePost()),
            "\x01MSGID: 2:250/1 6a3f0c21\r"
            "\x01TZUTC: -0500\r"
            "\x01" "CHRS: CP437 2\r"
            "\x01PID: walltag 1.01\r"
            "WALLTAG 1\r"
            "A: |12hello \xB0\xFF\r"
            "B: \r"
            "C: bye\r"
            "--- walltag 1.01\r"
            " * Origin: The Board (2:250/1)\r");
}

TEST(WallPost, ParsesWhatItBuilds) {
  const auto post = parsePostText(buildPostText(samplePost()));
  ASSERT_TRUE(post);
  EXPECT_EQ(post->msgid, "2:250/1 6a3f0c21");
  EXPECT_EQ(post->minutesEast, -300);
  EXPECT_EQ(post->lineA, "|12hello \xB0\xFF");
  EXPECT_EQ(post->lineB, "");
  EXPECT_EQ(post->lineC, "bye");
  EXPECT_EQ(post->originName, "The Board");
  EXPECT_EQ(post->originAddress, (Address{2, 250, 1, 0}));
  EXPECT_EQ(msgidAddress(post->msgid), (Address{2, 250, 1, 0}));
}

TEST(WallPost, TellsPostsFromOtherTexts) {
  struct Case {
    const char* what;
    std::string text;
    bool post;
  };
  // In "no C line" the C line comes after the tear line, when the block is closed. In "lines out
  // of order" the early B is passed over while A is wanted, and the C that follows cannot stand in
  // for B.
  const Case cases[] = {
      {"no marker", "A: x\rB: \rC: \r", false},
      {"a later version", "WALLTAG 2\rA: x\rB: \rC: \r", false},
      {"no C line", "WALLTAG 1\rA: x\rB: y\r--- x\rC: late\r", false},
      {"lines out of order", "WALLTAG 1\rB: y\rA: x\rC: z\r", false},
      {"chat", "hello there\r--- \r * Origin: x (1:1/1)\r", false},
      {"LF line ends", "WALLTAG 1\nA: x\nB:\nC: z\n", true},
      {"kludges and other lines inside", "WALLTAG 1\r\x01Via x\rA: x\rD: no\rB:\rjunk\rC: z\r", true},
  };
  for (const Case& c : cases) EXPECT_EQ(parsePostText(c.text).has_value(), c.post) << c.what;

  // "A: two" arrives while B is wanted and "C: five" when nothing is, so the first of each letter
  // stays.
  const auto ten = parsePostText("WALLTAG 1\rA: one\rA: two\rB: three\rC: four\rC: five\rD: six\r");
  ASSERT_TRUE(ten);
  EXPECT_EQ(ten->lineA, "one");
  EXPECT_EQ(ten->lineB, "three");
  EXPECT_EQ(ten->lineC, "four");
}

TEST(WallPost, ReadsTheLastOriginAndKeepsANameWithoutAddress) {
  // The second Origin replaces both name and address of the first, and only its last brackets are
  // read as the address.
  auto post = parsePostText("WALLTAG 1\rA: x\rB:\rC:\r * Origin: first (1:1/1)\r * Origin: Mr (X) (3:4/5.6)\r");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->originName, "Mr (X)");
  EXPECT_EQ(post->originAddress, (Address{3, 4, 5, 6}));
  // Without a closing bracket the whole rest is the name, less its trailing blanks.
  post = parsePostText("WALLTAG 1\rA: x\rB:\rC:\r * Origin: no address here  \r");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->originName, "no address here");
  EXPECT_EQ(post->originAddress, std::nullopt);
  EXPECT_EQ(post->msgid, "");
  EXPECT_EQ(post->minutesEast, std::nullopt);
}

TEST(WallPost, HeaderAddressedToTheWall) {
  EXPECT_TRUE(addressedToWall("walltag", "walltag post"));
  EXPECT_TRUE(addressedToWall("WALLTAG", "WallTag Post"));
  EXPECT_FALSE(addressedToWall("All", "walltag post"));
  // The subject must match in full; a matching beginning is not enough.
  EXPECT_FALSE(addressedToWall("walltag", "walltag post 2"));
}

}  // namespace
}  // namespace ftn
