#pragma once
// What a network wall adds to a record: its origin, its MSGID and when it was written
// in UTC. It lives in the bytes after the time field's text, which every reader
// ignores, so the 1,536-byte layout stays as it is: files written before read the same
// (they carry no tag) and older readers read files that carry one.
//
//   record offset  size  content
//            1312     4  "WTAG"
//            1316     1  1 (this form)
//            1317     1  flags: bit 0 the post came from another board
//            1318     8  UTC seconds when written, little-endian, signed
//            1326    36  origin board name, a short string of at most 35
//            1362    81  MSGID, a short string of at most 80
//
// The tag counts only while the time field's text ends before it (length byte <= 31).
#include <cstdint>
#include <optional>
#include <span>

#include "app/message_record.h"
#include "platform/short_string.h"

namespace walltag {

inline constexpr std::size_t kOriginMax = 35;
inline constexpr std::size_t kMsgidMax = 80;
using OriginName = platform::ShortString<kOriginMax>;
using Msgid = platform::ShortString<kMsgidMax>;

struct RecordTag {
  bool fromNetwork = false;  // false: this board's own post
  std::int64_t utc = 0;
  OriginName origin;  // empty for this board's own posts: its current name is shown
  Msgid msgid;

  friend bool operator==(const RecordTag&, const RecordTag&) = default;
};

void putTag(RecordBytes& bytes, const RecordTag& tag);
// The tag of a block, which may be a torn short one; nothing when it carries none.
std::optional<RecordTag> getTag(std::span<const std::uint8_t> block);

}  // namespace walltag
