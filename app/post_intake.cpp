/*
 * Judges one decoded message and yields a verdict: ignored, refused with a reason, or a post with
 * its record and tag filled in. The first check that fails decides the answer, so their order
 * matters. A file the reader could not decode is refused whoever it was for, then messages that
 * are not wall posts are left alone, and only after that can a bad date, MSGID or first line
 * refuse one. Nothing is stored here; besides its arguments the result depends on the board's time
 * zone.
 */
#include "app/post_intake.h"

#include <array>

#include "app/local_zone.h"
#include "app/message_stamp.h"
#include "ftn/fts_date.h"
#include "ftn/wall_post.h"

namespace walltag {
namespace {

struct RefusalText {
  Refusal refusal;
  std::string_view text;
};
// Searched by value, so the order of the rows does not matter to the lookup. judgeMessage() itself
// never gives kBlocked or kOlderThanWall.
constexpr std::array<RefusalText, kRefusalKinds> kRefusalTexts = {{
    {Refusal::kTooLarge, "over 64 KiB"},
    {Refusal::kNoTextEnd, "no end of text"},
    {Refusal::kBrokenHeader, "broken header"},
    {Refusal::kNoMsgid, "no MSGID"},
    {Refusal::kEmptyLineA, "empty first line"},
    {Refusal::kDatedAhead, "dated more than a day ahead"},
    {Refusal::kBlocked, "blocked"},
    {Refusal::kOlderThanWall, "older than the wall"},
}};

Intake refused(Refusal why) {
  Intake intake;
  intake.verdict = Verdict::kRefused;
  intake.refusal = why;
  return intake;
}

// Control bytes (ESC and ^A included) as blanks, then cut to `width`.
platform::Str255 cleanLine(std::string_view line, std::int32_t width) {
  // The cut comes first, so however long the line, at most `width` bytes are cleaned. A negative
  // width would turn into a huge count and cut nothing.
  const std::string clean = cleanControlBytes(line.substr(0, static_cast<std::size_t>(width)));
  return platform::Str255(clean);
}

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

std::string_view refusalText(Refusal refusal) {
  for (const RefusalText& entry : kRefusalTexts)
    if (entry.refusal == refusal) return entry.text;
  return {};
}

Intake judgeMessage(const ftn::Decoded& decoded, const IntakeRules& rules) {
  // There is no default: a new problem without its own case would drop out of the switch and be
  // judged as a sound message.
  switch (decoded.problem) {
    case ftn::DecodeProblem::kNone:
      break;
    case ftn::DecodeProblem::kTooLarge:
      return refused(Refusal::kTooLarge);
    case ftn::DecodeProblem::kNoTextEnd:
      return refused(Refusal::kNoTextEnd);
    case ftn::DecodeProblem::kBrokenHeader:
      return refused(Refusal::kBrokenHeader);
  }
  const ftn::StoredMessage& message = decoded.message;
  // An empty Intake carries kIgnored; its refusal field then means nothing.
  if (!ftn::addressedToWall(message.to, message.subject)) return {};
  const std::optional<ftn::ParsedPost> post = ftn::parsePostText(message.text);
  if (!post) return {};  // a later version's post, or anything else: not ours to judge

  const std::optional<ftn::CivilTime> written = ftn::parseFtsDate(message.date);
  if (!written) return refused(Refusal::kBrokenHeader);
  // Control bytes become blanks and trailing blanks go, so a MSGID made only of control bytes ends
  // up empty and is refused like a missing one.
  const std::string msgid = trimmed(cleanControlBytes(post->msgid));
  if (msgid.find_first_not_of(' ') == std::string::npos) return refused(Refusal::kNoMsgid);

  std::int64_t utc = 0;
  if (post->minutesEast) {
    // East of UTC is positive, so the offset is subtracted: 14:05:09 at +60 minutes is 13:05:09
    // UTC, and -570 minutes adds nine and a half hours.
    utc = ftn::secondsOfCivil(*written) - static_cast<std::int64_t>(*post->minutesEast) * 60;
  } else {
    const ftn::CivilTime& w = *written;
    utc = utcOfLocal({w.year, w.month, w.day, w.hour, w.minute, w.second}).utc;
  }
  // A post exactly at the limit still passes, and one from the past passes at any age.
  if (utc - rules.utcNow > rules.maxAheadSeconds) return refused(Refusal::kDatedAhead);

  // A refusal further down returns a fresh Intake, so a half-filled record never leaves this
  // function.
  Intake intake;
  intake.verdict = Verdict::kPost;
  MessageRecord& record = intake.record;
  record.lineA = cleanLine(post->lineA, rules.messageWidth);
  record.lineB = cleanLine(post->lineB, rules.messageWidth);
  record.lineC = cleanLine(post->lineC, rules.messageWidth);
  // Shown as this board's "~MSGB~"/"~MSGC~" would: a line of blanks drops nothing.
  if (record.lineA.view().find_first_not_of(' ') == std::string_view::npos) return refused(Refusal::kEmptyLineA);
  // The stamps come from the UTC time, not from the date as the sender wrote it, so they show this
  // board's local time.
  const platform::LocalTime local = localOfUtc(utc);
  record.name = stampName(message.from).view();
  record.date = stampDate(local).view();
  record.time = stampTime(local).view();

  intake.tag.fromNetwork = true;
  intake.tag.utc = utc;
  intake.tag.origin = trimmed(cleanControlBytes(post->originName));
  intake.tag.msgid = msgid;
  intake.originAddress = post->originAddress;
  // Both addresses can be absent, so the sender may stay empty even for an accepted post.
  intake.sender = ftn::msgidAddress(msgid);
  if (!intake.sender) intake.sender = post->originAddress;
  return intake;
}

}  // namespace walltag
