#pragma once
// The FTS-0001 stored message (*.MSG): a 190-byte header, then the text up to a NUL.
//
//   offset  size  field
//        0    36  fromUserName   NUL-terminated
//       36    36  toUserName     NUL-terminated
//       72    72  subject        NUL-terminated
//      144    20  dateTime       "DD Mon YY  HH:MM:SS" and a NUL
//      164     2  timesRead      the 16-bit words are little-endian
//      166     2  destNode
//      168     2  origNode
//      170     2  cost
//      172     2  origNet
//      174     2  destNet
//      176     2  destZone
//      178     2  origZone
//      180     2  destPoint
//      182     2  origPoint
//      184     2  replyTo
//      186     2  attribute
//      188     2  nextReply
//      190     -  text, ended by a NUL
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ftn {

inline constexpr std::size_t kHeaderSize = 190;
inline constexpr std::size_t kFromSize = 36;
inline constexpr std::size_t kToSize = 36;
inline constexpr std::size_t kSubjectSize = 72;
inline constexpr std::size_t kDateSize = 20;
// Anything longer is refused unread: a wall post is well under 1 KiB.
inline constexpr std::size_t kMaxMessageSize = 64 * 1024;

inline constexpr std::uint16_t kAttributeLocal = 0x0100;

struct StoredMessage {
  std::string from;     // at most 35 characters
  std::string to;       // at most 35
  std::string subject;  // at most 71
  std::string date;     // at most 19
  std::uint16_t timesRead = 0, destNode = 0, origNode = 0, cost = 0, origNet = 0, destNet = 0, destZone = 0,
                origZone = 0, destPoint = 0, origPoint = 0, replyTo = 0, attribute = 0, nextReply = 0;
  std::string text;  // without its NUL; never holds one

  friend bool operator==(const StoredMessage&, const StoredMessage&) = default;
};

// The header and the text with its NUL. Strings are cut to leave room for their NUL.
std::vector<std::uint8_t> encodeStoredMessage(const StoredMessage& message);

enum class DecodeProblem {
  kNone,
  kTooLarge,      // over kMaxMessageSize
  kBrokenHeader,  // shorter than the header, or a string field without its NUL
  kNoTextEnd,     // no NUL after the text
};

struct Decoded {
  StoredMessage message;
  DecodeProblem problem = DecodeProblem::kNone;
};

// Reads only inside `bytes`. The date field is taken as text; its form is the reader's
// to judge. Bytes after the text's NUL (some tossers leave them) are ignored.
Decoded decodeStoredMessage(std::span<const std::uint8_t> bytes);
// Only the header's three leading strings, to tell a post from anything else without
// the text; kBrokenHeader when they are not whole.
Decoded decodeHeaderStrings(std::span<const std::uint8_t> bytes);

}  // namespace ftn
