/*
 * Turns a StoredMessage into the bytes of a stored message and back. Encoding starts from a zeroed
 * header, lays the four strings and the 16-bit words over it, then appends the text and its NUL.
 * Decoding checks the size, reads the strings, then the words, then looks for the text's NUL, and
 * stops at the first problem. Both directions share the offsets and the word table, so a change to
 * either moves writer and reader together.
 */
#include "ftn/stored_message.h"

#include <algorithm>
#include <array>

namespace ftn {
namespace {

constexpr std::size_t kFromOffset = 0;
constexpr std::size_t kToOffset = 36;
constexpr std::size_t kSubjectOffset = 72;
constexpr std::size_t kDateOffset = 144;
constexpr std::size_t kWordsOffset = 164;
constexpr std::size_t kWordCount = 13;

// The order is the layout: entry i sits at kWordsOffset + 2 * i, so attribute, entry 11, lands at
// 164 + 22 = 186. Swapping two entries would still round-trip here but break the format for other
// programs.
std::array<std::uint16_t StoredMessage::*, kWordCount> wordFields() {
  return {&StoredMessage::timesRead, &StoredMessage::destNode, &StoredMessage::origNode,
          &StoredMessage::cost,      &StoredMessage::origNet,  &StoredMessage::destNet,
          &StoredMessage::destZone,  &StoredMessage::origZone, &StoredMessage::destPoint,
          &StoredMessage::origPoint, &StoredMessage::replyTo,  &StoredMessage::attribute,
          &StoredMessage::nextReply};
}

// Writes no NUL itself: the terminator and the padding are the zeros already in `out`, so the
// field must be zeroed beforehand and `size` must be at least 1. A 50-character name in a 36-byte
// field keeps 35.
void putString(std::vector<std::uint8_t>& out, std::size_t offset, std::size_t size, std::string_view text) {
  const std::size_t length = std::min(text.size(), size - 1);  // room for the NUL
  for (std::size_t i = 0; i < length; ++i) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == 0) break;  // a NUL would end the field early anyway
    out[offset + i] = byte;
  }
}

// The field's text up to its NUL; nothing when it has none.
std::optional<std::string> getString(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  const auto field = bytes.subspan(offset, size);
  const auto nul = std::find(field.begin(), field.end(), std::uint8_t{0});
  if (nul == field.end()) return std::nullopt;
  return std::string(field.begin(), nul);
}

bool readStrings(std::span<const std::uint8_t> bytes, StoredMessage& message) {
  auto from = getString(bytes, kFromOffset, kFromSize);
  auto to = getString(bytes, kToOffset, kToSize);
  auto subject = getString(bytes, kSubjectOffset, kSubjectSize);
  auto date = getString(bytes, kDateOffset, kDateSize);
  // Nothing is moved into the message until all four fields have proved whole, so a failure leaves
  // it as it was.
  if (!from || !to || !subject || !date) return false;
  message.from = std::move(*from);
  message.to = std::move(*to);
  message.subject = std::move(*subject);
  message.date = std::move(*date);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodeStoredMessage(const StoredMessage& message) {
  std::vector<std::uint8_t> out(kHeaderSize, 0);
  putString(out, kFromOffset, kFromSize, message.from);
  putString(out, kToOffset, kToSize, message.to);
  putString(out, kSubjectOffset, kSubjectSize, message.subject);
  putString(out, kDateOffset, kDateSize, message.date);
  const auto words = wordFields();
  for (std::size_t i = 0; i < kWordCount; ++i) {
    const std::uint16_t value = message.*words[i];
    // Low byte first, whatever the host's byte order: 0x1234 is stored as 0x34, 0x12.
    out[kWordsOffset + 2 * i] = static_cast<std::uint8_t>(value & 0xFF);
    out[kWordsOffset + 2 * i + 1] = static_cast<std::uint8_t>(value >> 8);
  }
  for (const char c : message.text) {
    // The reader ends the text at its first NUL, so anything after one could not come back.
    if (c == '\0') break;
    out.push_back(static_cast<std::uint8_t>(c));
  }
  out.push_back(0);
  return out;
}

Decoded decodeHeaderStrings(std::span<const std::uint8_t> bytes) {
  Decoded decoded;
  // The size test must come first: readStrings takes subspans up to byte 164, and subspan does not
  // check its range.
  if (bytes.size() < kHeaderSize || !readStrings(bytes, decoded.message)) decoded.problem = DecodeProblem::kBrokenHeader;
  return decoded;
}

Decoded decodeStoredMessage(std::span<const std::uint8_t> bytes) {
  Decoded decoded;
  if (bytes.size() > kMaxMessageSize) {
    decoded.problem = DecodeProblem::kTooLarge;
    return decoded;
  }
  decoded = decodeHeaderStrings(bytes);
  if (decoded.problem != DecodeProblem::kNone) return decoded;
  StoredMessage& message = decoded.message;
  const auto words = wordFields();
  for (std::size_t i = 0; i < kWordCount; ++i)
    message.*words[i] = static_cast<std::uint16_t>(bytes[kWordsOffset + 2 * i] |
                                                   (bytes[kWordsOffset + 2 * i + 1] << 8));
  // With exactly 190 bytes this is an empty span, which has no NUL and so ends as kNoTextEnd. In
  // that case the header fields stay filled in and the text stays empty.
  const auto text = bytes.subspan(kHeaderSize);
  const auto nul = std::find(text.begin(), text.end(), std::uint8_t{0});
  if (nul == text.end()) {
    decoded.problem = DecodeProblem::kNoTextEnd;
    return decoded;
  }
  message.text.assign(text.begin(), nul);
  return decoded;
}

}  // namespace ftn
