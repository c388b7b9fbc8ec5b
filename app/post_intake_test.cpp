/*
 * These tests build messages as another board would send them, run their bytes through the real
 * reader and check the verdict and the fields kept. The clock is fixed at kNow and the zone is set
 * by a guard wherever the result depends on it, so the outcome does not hang on the machine. Each
 * case starts from a sound post and changes only what it is about, which ties the verdict to that
 * change.
 */
#include "app/post_intake.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/message_stamp.h"
#include "app/testing/wall_posts.h"
#include "ftn/fts_date.h"

namespace walltag {
namespace {

using testing::ForeignPost;
using testing::ZoneGuard;

constexpr std::int64_t kNow = 1798293909;  // 26 Dec 2026 14:05:09 UTC

// The width of 60 differs from the default of 79, so a line cut to 60 proves that the rule passed
// in was used.
Intake judge(const ForeignPost& post, std::int32_t width = 60) {
  return judgeMessage(ftn::decodeStoredMessage(post.bytes()), {width, kNow, kMaxAheadSeconds});
}

bool clean(std::string_view text) {
  // The cast keeps bytes from 0x80 up, which are negative where char is signed, from counting as
  // control bytes.
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

TEST(PostIntake, TakesAPostStampedInThisBoardsTime) {
  const ZoneGuard zone("EST5");
  const Intake intake = judge(ForeignPost{});
  ASSERT_EQ(intake.verdict, Verdict::kPost);
  EXPECT_EQ(intake.record.lineA, "hello from two");
  EXPECT_EQ(intake.record.lineB, "");
  EXPECT_EQ(intake.record.lineC, "bye");
  EXPECT_EQ(intake.record.name, stampName("Ann Other").view());
  // 14:05:09 at UTC+1 is 13:05:09 UTC, 08:05 in EST.
  EXPECT_EQ(intake.tag.utc, kNow - 3600);
  EXPECT_EQ(intake.record.date, "12/26/26");
  EXPECT_EQ(intake.record.time, "08:05a");
  EXPECT_TRUE(intake.tag.fromNetwork);
  EXPECT_EQ(intake.tag.origin, "Board Two");
  EXPECT_EQ(intake.tag.msgid, "2:250/2 0000abcd");
  // The sender is read from the MSGID "2:250/2 0000abcd": zone 2, net 250, node 2, and point 0
  // because none is given.
  EXPECT_EQ(intake.sender, (ftn::Address{2, 250, 2, 0}));
}

TEST(PostIntake, WithoutTzutcTheDateIsThisBoardsTime) {
  ForeignPost post;
  post.tzutc = "";
  {
    const ZoneGuard zone("EST5");
    // With no offset, 14:05:09 is taken as EST, which is 19:05:09 UTC: five hours after kNow and
    // still inside the one-day limit.
    EXPECT_EQ(judge(post).tag.utc, kNow + 5 * 3600);
  }
  post.tzutc = "-0930";  // west, with minutes
  // The first guard has ended here, which does no harm: a post with its own offset does not use
  // the board's zone.
  EXPECT_EQ(judge(post).tag.utc, kNow + 9 * 3600 + 30 * 60);
  post.tzutc = "junk";  // as good as none
  // The unreadable offset falls back to the board's zone, so that zone is set to UTC to make the
  // expected time kNow itself.
  const ZoneGuard utc("UTC0");
  EXPECT_EQ(judge(post).tag.utc, kNow);
}

TEST(PostIntake, EveryHostileFieldIsCleanedOrRefused) {
  const ZoneGuard zone("UTC0");
  struct Case {
    const char* what;
    std::function<void(ForeignPost&)> change;
    Verdict verdict;
    // Compared only for refused cases, so the default has no bearing on the others.
    Refusal refusal = Refusal::kBrokenHeader;
  };
  // The dates are written at UTC+1, the offset of the default post. "27 Dec 26  15:06:09" is
  // therefore 14:06:09 UTC, a day and 60 seconds after kNow, and is refused. "27 Dec 26  14:05:09"
  // is 13:05:09 UTC, 23 hours ahead, and passes.
  const Case cases[] = {
      {"ESC sequences in the lines", [](ForeignPost& p) { p.lineA = "\x1B[2J\x1B[31mred"; p.lineC = "\x1B]0;t\x07"; },
       Verdict::kPost},
      {"^A and control bytes in the lines", [](ForeignPost& p) { p.lineB = "\x01MSGID: 1:1/1 1\x7F\x08"; },
       Verdict::kPost},
      {"control bytes in the name", [](ForeignPost& p) { p.from = "\x1B[5mAnn\x01\t"; }, Verdict::kPost},
      {"control bytes and length in the origin",
       [](ForeignPost& p) { p.origin = " * Origin: \x1B[1m" + std::string(60, 'O') + " (2:250/2)"; }, Verdict::kPost},
      {"a 5,000-byte line", [](ForeignPost& p) { p.lineA = std::string(5000, 'x'); }, Verdict::kPost},
      {"dated a year ahead", [](ForeignPost& p) { p.date = "26 Dec 27  14:05:09"; }, Verdict::kRefused,
       Refusal::kDatedAhead},
      {"dated a day and a minute ahead", [](ForeignPost& p) { p.date = "27 Dec 26  15:06:09"; }, Verdict::kRefused,
       Refusal::kDatedAhead},
      {"dated 23 hours ahead", [](ForeignPost& p) { p.date = "27 Dec 26  14:05:09"; }, Verdict::kPost},
      {"an unreadable date", [](ForeignPost& p) { p.date = "yesterday"; }, Verdict::kRefused,
       Refusal::kBrokenHeader},
      {"no MSGID", [](ForeignPost& p) { p.msgid = ""; }, Verdict::kRefused, Refusal::kNoMsgid},
      {"a MSGID of control bytes", [](ForeignPost& p) { p.msgid = "\x1B\x1B"; }, Verdict::kRefused, Refusal::kNoMsgid},
      {"an empty first line", [](ForeignPost& p) { p.lineA = "\x1B\x01"; }, Verdict::kRefused, Refusal::kEmptyLineA},
      {"to someone else", [](ForeignPost& p) { p.to = "All"; }, Verdict::kIgnored},
      {"another subject", [](ForeignPost& p) { p.subject = "walltag post v2"; }, Verdict::kIgnored},
  };
  for (const Case& c : cases) {
    ForeignPost post;
    c.change(post);
    const Intake intake = judge(post);
    ASSERT_EQ(intake.verdict, c.verdict) << c.what;
    if (c.verdict == Verdict::kRefused) {
      EXPECT_EQ(intake.refusal, c.refusal) << c.what;
    }
    // Only an accepted post has its record and tag filled in, so the checks on the fields end here
    // for the rest.
    if (c.verdict != Verdict::kPost) continue;
    for (const std::string_view field : {intake.record.lineA.view(), intake.record.lineB.view(),
                                         intake.record.lineC.view(), intake.record.name.view(),
                                         intake.tag.origin.view(), intake.tag.msgid.view()}) {
      EXPECT_TRUE(clean(field)) << c.what << ": " << field;
    }
    EXPECT_LE(intake.record.lineA.size(), 60u) << c.what;
    // The long origin case sends 60 letters behind an escape sequence, so this limit is really
    // reached.
    EXPECT_LE(intake.tag.origin.size(), 35u) << c.what;
  }
}

TEST(PostIntake, BrokenFilesAreRefusedByTheirReaderProblem) {
  const auto good = ForeignPost{}.bytes();
  // The message's last byte is the NUL that ends its text; without it the reader finds no end.
  const std::vector<std::uint8_t> noNul(good.begin(), good.end() - 1);
  const std::vector<std::uint8_t> shortHeader(good.begin(), good.begin() + 100);
  std::vector<std::uint8_t> huge = good;
  // The filling goes in before the closing NUL, so the text still ends properly and size is the
  // only thing wrong.
  huge.insert(huge.end() - 1, ftn::kMaxMessageSize, 'x');
  // Default rules are enough, though their clock stands at 0: a reader problem is refused before
  // any rule is looked at.
  EXPECT_EQ(judgeMessage(ftn::decodeStoredMessage(noNul), {}).refusal, Refusal::kNoTextEnd);
  EXPECT_EQ(judgeMessage(ftn::decodeStoredMessage(shortHeader), {}).refusal, Refusal::kBrokenHeader);
  EXPECT_EQ(judgeMessage(ftn::decodeStoredMessage(huge), {}).refusal, Refusal::kTooLarge);
}

}  // namespace
}  // namespace walltag
