#pragma once
// One stored message from the echo area judged as a wall post from another board.
// Every field is hostile: whatever another board sends, the record made of it holds
// no control byte, no line over this board's width and no origin over 35.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/message_record.h"
#include "app/record_tag.h"
#include "ftn/address.h"
#include "ftn/stored_message.h"

namespace walltag {

// Why a post was refused; the order is the order --import names them in.
enum class Refusal : std::uint8_t {
  kTooLarge,
  kNoTextEnd,
  kBrokenHeader,
  kNoMsgid,
  kEmptyLineA,
  kDatedAhead,
  kBlocked,
  kOlderThanWall,
};
inline constexpr std::size_t kRefusalKinds = 8;
std::string_view refusalText(Refusal refusal);

enum class Verdict : std::uint8_t {
  kPost,     // a post to take in (the wall may still find it older than itself)
  kIgnored,  // not a wall post: chat, a later version's post, junk; left alone
  kRefused,
};

struct Intake {
  Verdict verdict = Verdict::kIgnored;
  Refusal refusal = Refusal::kBrokenHeader;
  MessageRecord record;  // stamped in this board's local time
  RecordTag tag;         // from the network, its UTC, origin and MSGID (cleaned)
  std::optional<ftn::Address> sender;  // from the MSGID, else the Origin line
  std::optional<ftn::Address> originAddress;
};

// A post dated further ahead of this board's clock is refused: a day, in seconds.
inline constexpr std::int64_t kMaxAheadSeconds = 86400;

struct IntakeRules {
  std::int32_t messageWidth = 79;  // lines are cut to it
  std::int64_t utcNow = 0;
  std::int64_t maxAheadSeconds = kMaxAheadSeconds;
};

// `decoded` is what the stored-message reader made of the file (its problem refuses).
// A missing TZUTC takes this board's zone; the date, checked against `utcNow`, must
// be no more than a day ahead.
Intake judgeMessage(const ftn::Decoded& decoded, const IntakeRules& rules);

}  // namespace walltag
