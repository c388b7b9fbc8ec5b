/*
 * Checks the stored message's byte layout, its round trip and its refusal of malformed input. The
 * layout test compares against literal offsets, because a round trip alone would pass even if
 * writer and reader shared a wrong offset. The refusal cases are made by damaging one well-formed
 * message in one way each, so the expected problem has a single cause.
 */
#include "ftn/stored_message.h"

#include <gtest/gtest.h>

#include <string>

namespace ftn {
namespace {

StoredMessage sample() {
  StoredMessage m;
  m.from = "Joe Caller";
  m.to = "walltag";
  m.subject = "walltag post";
  m.date = "26 Dec 26  14:05:09";
  m.origNet = 250;
  // Two different bytes, so a swapped byte order shows in the layout test.
  m.origNode = 0x1234;
  m.attribute = kAttributeLocal;
  m.text = std::string("\x01MSGID: 2:250/1 00000001\rA: \xB0\xFF|12x\r", 31);
  return m;
}

TEST(StoredMessage, WritesTheHeaderAtItsOffsetsLittleEndian) {
  const std::vector<std::uint8_t> bytes = encodeStoredMessage(sample());
  // The one extra byte is the NUL that the encoder puts after the text.
  ASSERT_EQ(bytes.size(), kHeaderSize + sample().text.size() + 1);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 11), std::string("Joe Caller\0", 11));
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 44), std::string("walltag\0", 8));
  EXPECT_EQ(std::string(bytes.begin() + 72, bytes.begin() + 85), std::string("walltag post\0", 13));
  // The date fills its field exactly: 19 characters and the NUL make 20 bytes, with no padding.
  EXPECT_EQ(std::string(bytes.begin() + 144, bytes.begin() + 164), std::string("26 Dec 26  14:05:09\0", 20));
  EXPECT_EQ(bytes[168], 0x34);  // origNode
  EXPECT_EQ(bytes[169], 0x12);
  EXPECT_EQ(bytes[172], 250);  // origNet
  EXPECT_EQ(bytes[173], 0);
  EXPECT_EQ(bytes[186], 0x00);  // attribute: Local is bit 8
  EXPECT_EQ(bytes[187], 0x01);
  // These are the ten words sample() leaves at 0; with the three checked above they cover all 13,
  // so a value written to the wrong word is caught.
  for (const std::size_t zero : {164, 166, 170, 174, 176, 178, 180, 182, 184, 188}) EXPECT_EQ(bytes[zero], 0) << zero;
  EXPECT_EQ(bytes[190], 0x01);
  EXPECT_EQ(bytes.back(), 0);
}

TEST(StoredMessage, RoundTripsEveryFieldAndCutsStringsForTheirNul) {
  StoredMessage m = sample();
  // Every word now has a value of its own, so two fields mixed up on one side only would fail the
  // comparison. 0xFFFF also shows that both bytes of a word survive.
  m.timesRead = 1, m.destNode = 2, m.cost = 3, m.destNet = 4, m.destZone = 5, m.origZone = 6, m.destPoint = 7,
  m.origPoint = 8, m.replyTo = 9, m.nextReply = 0xFFFF;
  EXPECT_EQ(decodeStoredMessage(encodeStoredMessage(m)).message, m);

  // Both strings are longer than their fields: 50 characters are cut to 36 - 1 = 35 and 80 to 72 -
  // 1 = 71. The cut is no error, so the problem stays kNone.
  m.from = std::string(50, 'f');
  m.subject = std::string(80, 's');
  const Decoded cut = decodeStoredMessage(encodeStoredMessage(m));
  EXPECT_EQ(cut.problem, DecodeProblem::kNone);
  EXPECT_EQ(cut.message.from, std::string(35, 'f'));
  EXPECT_EQ(cut.message.subject, std::string(71, 's'));
}

TEST(StoredMessage, RefusesHostileBytesWithoutReadingPastThem) {
  const std::vector<std::uint8_t> good = encodeStoredMessage(sample());
  // Each change works on a fresh copy of `good`, so no case sees the damage of another.
  auto with = [&](auto change) {
    std::vector<std::uint8_t> bytes = good;
    change(bytes);
    return bytes;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DecodeProblem expected;
  };
  // The size limits are tested on both sides. 190 bytes pass the header check and fail only for
  // want of a text NUL, while 189 fail as a header. Exactly 64 KiB is accepted, since the limit
  // refuses only what is larger. The filler goes in at byte 200, inside the text, so the header
  // and the final NUL stay intact.
  const Case cases[] = {
      {"empty", {}, DecodeProblem::kBrokenHeader},
      {"header only, no text NUL", std::vector<std::uint8_t>(good.begin(), good.begin() + kHeaderSize),
       DecodeProblem::kNoTextEnd},
      {"one byte short of the header", std::vector<std::uint8_t>(good.begin(), good.begin() + kHeaderSize - 1),
       DecodeProblem::kBrokenHeader},
      {"text without its NUL", std::vector<std::uint8_t>(good.begin(), good.end() - 1), DecodeProblem::kNoTextEnd},
      {"from without a NUL", with([](auto& b) { std::fill(b.begin(), b.begin() + 36, 'x'); }),
       DecodeProblem::kBrokenHeader},
      {"to without a NUL", with([](auto& b) { std::fill(b.begin() + 36, b.begin() + 72, 'x'); }),
       DecodeProblem::kBrokenHeader},
      {"subject without a NUL", with([](auto& b) { std::fill(b.begin() + 72, b.begin() + 144, 'x'); }),
       DecodeProblem::kBrokenHeader},
      {"date without a NUL", with([](auto& b) { std::fill(b.begin() + 144, b.begin() + 164, 'x'); }),
       DecodeProblem::kBrokenHeader},
      {"over 64 KiB", with([](auto& b) { b.insert(b.begin() + 200, kMaxMessageSize, 'x'); }),
       DecodeProblem::kTooLarge},
      {"exactly 64 KiB", with([](auto& b) { b.insert(b.begin() + 200, kMaxMessageSize - b.size(), 'x'); }),
       DecodeProblem::kNone},
      {"bytes after the NUL", with([](auto& b) { b.insert(b.end(), {'j', 'u', 'n', 'k'}); }), DecodeProblem::kNone},
  };
  for (const Case& c : cases) {
    // A copy of exactly the bytes, so a read past the end shows under the sanitizers.
    const std::vector<std::uint8_t> exact(c.bytes);
    EXPECT_EQ(decodeStoredMessage(exact).problem, c.expected) << c.what;
  }
  // Accepting the trailing bytes is not enough: they must also stay out of the text.
  EXPECT_EQ(decodeStoredMessage(with([](auto& b) { b.insert(b.end(), {'j', 'u', 'n', 'k'}); })).message.text,
            sample().text);
}

}  // namespace
}  // namespace ftn
