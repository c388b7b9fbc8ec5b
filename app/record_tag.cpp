/*
 * Writes a network tag into the spare bytes behind a record's time text and reads it back. Both
 * directions share one set of offsets, each derived from the one before, so moving a field shifts
 * those after it and makes existing files unreadable as tagged. The record must be encoded before
 * putTag() runs, since the tag is laid over finished bytes.
 */
#include "app/record_tag.h"

#include <algorithm>
#include <string_view>

namespace walltag {
namespace {

constexpr std::size_t kTagOffset = kTimeOffset + 32;
// The length byte and 31 characters fill offsets 0 to 31 of the time field, and the tag starts at
// 32.
constexpr std::size_t kMaxTimeText = 31;  // a longer time text overlaps the tag
constexpr std::string_view kMagic = "WTAG";
constexpr std::uint8_t kForm = 1;
constexpr std::uint8_t kFromNetworkFlag = 0x01;
constexpr std::size_t kFormOffset = kTagOffset + 4;
constexpr std::size_t kFlagsOffset = kTagOffset + 5;
constexpr std::size_t kUtcOffset = kTagOffset + 6;
constexpr std::size_t kOriginOffset = kTagOffset + 14;
constexpr std::size_t kMsgidOffset = kOriginOffset + 1 + kOriginMax;
// The MSGID starts at 1362, and its length byte and 80 characters end at 1443, inside the 1,536
// bytes.
static_assert(kMsgidOffset + 1 + kMsgidMax <= kRecordSize, "the tag fits in the time field");

template <std::size_t N>
void putShort(RecordBytes& bytes, std::size_t offset, const platform::ShortString<N>& text) {
  // Bytes behind a short text keep what they held; the length byte tells readers where to stop.
  bytes[offset] = static_cast<std::uint8_t>(text.size());
  std::copy_n(text.data(), text.size(), bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// A length byte over the field's room is cut to it, so a forged tag reads nothing beyond.
template <std::size_t N>
platform::ShortString<N> getShort(const RecordBytes& bytes, std::size_t offset) {
  const std::size_t length = std::min<std::size_t>(bytes[offset], N);
  return platform::ShortString<N>(std::string_view(reinterpret_cast<const char*>(bytes.data() + offset + 1), length));
}

}  // namespace

// The time text is not checked: over one longer than 31 the tag is written all the same, but
// getTag() will not report it.
void putTag(RecordBytes& bytes, const RecordTag& tag) {
  std::copy(kMagic.begin(), kMagic.end(), bytes.begin() + kTagOffset);
  bytes[kFormOffset] = kForm;
  bytes[kFlagsOffset] = tag.fromNetwork ? kFromNetworkFlag : 0;
  // Going through unsigned keeps the bit pattern of a time before 1970, and getTag() casts it
  // back.
  const auto utc = static_cast<std::uint64_t>(tag.utc);
  for (std::size_t i = 0; i < 8; ++i) bytes[kUtcOffset + i] = static_cast<std::uint8_t>(utc >> (8 * i));
  putShort(bytes, kOriginOffset, tag.origin);
  putShort(bytes, kMsgidOffset, tag.msgid);
}

std::optional<RecordTag> getTag(std::span<const std::uint8_t> block) {
  // What a short block lacks reads as zero, so one that ends before the form byte fails the check
  // below.
  RecordBytes bytes{};
  std::copy_n(block.begin(), std::min(block.size(), kRecordSize), bytes.begin());
  if (bytes[kTimeOffset] > kMaxTimeText || bytes[kFormOffset] != kForm ||
      !std::equal(kMagic.begin(), kMagic.end(), bytes.begin() + kTagOffset))
    return std::nullopt;
  RecordTag tag;
  tag.fromNetwork = (bytes[kFlagsOffset] & kFromNetworkFlag) != 0;
  std::uint64_t utc = 0;
  for (std::size_t i = 0; i < 8; ++i) utc |= static_cast<std::uint64_t>(bytes[kUtcOffset + i]) << (8 * i);
  tag.utc = static_cast<std::int64_t>(utc);
  tag.origin = getShort<kOriginMax>(bytes, kOriginOffset);
  tag.msgid = getShort<kMsgidMax>(bytes, kMsgidOffset);
  return tag;
}

}  // namespace walltag
