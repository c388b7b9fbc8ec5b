/*
 * Translates between a MessageRecord and its fixed block of bytes. Encoding and decoding run the
 * same six offsets through putField() and getField(), so a change to one side needs the same
 * change on the other. The record's `from` is not part of the block and stays empty after
 * decoding.
 */
#include "app/message_record.h"

#include <algorithm>

namespace walltag {
namespace {

// Relies on the buffer being zeroed beforehand, as it writes nothing behind the text. A text of
// 255 characters fills offset + 1 to offset + 255, right up to the next field.
void putField(RecordBytes& bytes, std::size_t offset, const platform::Str255& text) {
  bytes[offset] = static_cast<std::uint8_t>(text.size());
  std::copy_n(text.data(), text.size(), bytes.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// The length byte is at most 255, so the text never leaves its 256-byte field.
platform::Str255 getField(const RecordBytes& bytes, std::size_t offset) {
  const std::size_t length = bytes[offset];
  const auto* chars = reinterpret_cast<const char*>(bytes.data() + offset + 1);
  return platform::Str255(std::string_view(chars, length));
}

}  // namespace

RecordBytes encodeRecord(const MessageRecord& record) {
  RecordBytes bytes{};  // zeros after every text
  putField(bytes, kLineAOffset, record.lineA);
  putField(bytes, kLineBOffset, record.lineB);
  putField(bytes, kLineCOffset, record.lineC);
  putField(bytes, kNameOffset, record.name);
  putField(bytes, kDateOffset, record.date);
  putField(bytes, kTimeOffset, record.time);
  return bytes;
}

MessageRecord decodeRecord(const RecordBytes& bytes) {
  MessageRecord record;
  record.lineA = getField(bytes, kLineAOffset);
  record.lineB = getField(bytes, kLineBOffset);
  record.lineC = getField(bytes, kLineCOffset);
  record.name = getField(bytes, kNameOffset);
  record.date = getField(bytes, kDateOffset);
  record.time = getField(bytes, kTimeOffset);
  return record;
}

MessageRecord decodeBlock(std::span<const std::uint8_t> block) {
  RecordBytes bytes{};
  // The minimum also cuts a longer block to its first 1,536 bytes.
  std::copy_n(block.begin(), std::min(block.size(), kRecordSize), bytes.begin());
  return decodeRecord(bytes);
}

}  // namespace walltag
