/*
 * Reads the store as raw bytes, edits it in whole blocks and decodes it for display. Adding or
 * removing a message builds the complete new content in memory; storeMessage() then puts it in
 * place of the old file through a temporary one. Blocks are copied as bytes, so what lies behind a
 * field's text survives an edit. No function here takes a lock.
 */
#include "app/message_store.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "app/record_tag.h"
#include "doorfile/byte_reader.h"
#include "doorfile/replace_file.h"

namespace walltag {

// Rounds up, so a torn end counts as a record: 1536 bytes give 1, 1537 give 2, and an empty file
// gives 0.
std::size_t recordCount(std::uint64_t length) {
  return static_cast<std::size_t>((length + kRecordSize - 1) / kRecordSize);
}

std::optional<doorfile::FileError> readStoreBytes(const std::string& dataPath, std::vector<std::uint8_t>& bytes,
                                                  std::size_t newest) {
  bytes.clear();
  doorfile::ByteReader reader;
  if (auto error = reader.open(dataPath)) {
    // ENOENT alone is not enough; the DOS number must also say that the file is what is missing.
    // Other errors go back to the caller, who could otherwise take an unreachable store for an
    // empty one and replace it.
    if (error->sysErrno == ENOENT && error->number == doorfile::kDosFileMissing) return std::nullopt;
    return error;
  }
  std::uint64_t length = 0;
  if (auto error = reader.size(length)) return error;
  // Whole blocks from the start, so a short block can only be the last one.
  const std::size_t count = recordCount(length);
  // With 5 blocks and `newest` 3, reading starts at 2 * 1536 = 3072. The comparison keeps the
  // unsigned subtraction from wrapping when there are fewer blocks than asked for.
  const std::uint64_t from = count > newest ? static_cast<std::uint64_t>(count - newest) * kRecordSize : 0;
  bytes.resize(static_cast<std::size_t>(length - from));
  std::size_t got = 0;
  if (auto error = reader.readAt(from, bytes, got)) return error;
  // Drops the part that was not read, or its zeros would pass for stored data.
  bytes.resize(got);
  return std::nullopt;
}

namespace {

// Blocks [first, end) of `bytes`, each padded with zeros to a whole record.
void appendBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& bytes, std::size_t first,
                  std::size_t end) {
  // `end` must not exceed the record count of `bytes`, or the size computed below would wrap.
  for (std::size_t block = first; block < end; ++block) {
    const std::size_t from = block * kRecordSize;
    const std::size_t size = std::min(kRecordSize, bytes.size() - from);
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
               bytes.begin() + static_cast<std::ptrdiff_t>(from + size));
    // The padding keeps the following record on a multiple of 1,536.
    out.resize(out.size() + (kRecordSize - size), 0);
  }
}

}  // namespace

// Keeps the newest kKeptRecords blocks and puts the new one last, so the result holds at most one
// more than that.
std::vector<std::uint8_t> keptWithNew(const std::vector<std::uint8_t>& bytes, const MessageRecord& record) {
  const std::size_t count = recordCount(bytes.size());
  const std::size_t first = count > kKeptRecords ? count - kKeptRecords : 0;
  std::vector<std::uint8_t> out;
  out.reserve((kKeptRecords + 1) * kRecordSize);
  appendBlocks(out, bytes, first, count);
  const RecordBytes encoded = encodeRecord(record);
  out.insert(out.end(), encoded.begin(), encoded.end());
  return out;
}

// `index` counts from 0. An index past the end removes nothing, but a torn last block still comes
// back padded.
std::vector<std::uint8_t> withoutRecord(const std::vector<std::uint8_t>& bytes, std::size_t index) {
  const std::size_t count = recordCount(bytes.size());
  std::vector<std::uint8_t> out;
  appendBlocks(out, bytes, 0, std::min(index, count));
  if (index < count) appendBlocks(out, bytes, index + 1, count);
  return out;
}

std::vector<MessageRecord> decodeStore(const std::vector<std::uint8_t>& bytes, std::string_view boardName) {
  std::vector<MessageRecord> records;
  for (std::size_t from = 0; from < bytes.size(); from += kRecordSize) {
    const std::size_t size = std::min(kRecordSize, bytes.size() - from);
    const std::span<const std::uint8_t> block(bytes.data() + from, size);
    records.push_back(decodeBlock(block));
    if (boardName.empty()) continue;
    // Taken from the raw block, because the decoded record does not carry the tag. A message
    // without a tag, or with one not from the network, is shown as the own board's.
    const std::optional<RecordTag> tag = getTag(block);
    records.back().from = tag && tag->fromNetwork ? tag->origin.view() : boardName;
  }
  return records;
}

std::optional<doorfile::FileError> storeMessage(const MessageRecord& record, const std::string& dataPath,
                                                const std::string& tempPath) {
  std::vector<std::uint8_t> bytes;
  // Only the blocks that will be kept are read, so older ones leave the file with this save.
  if (auto error = readStoreBytes(dataPath, bytes, kKeptRecords)) return error;
  const std::vector<std::uint8_t> content = keptWithNew(bytes, record);
  const std::string_view view(reinterpret_cast<const char*>(content.data()), content.size());
  return doorfile::replaceFile(dataPath, tempPath, view);
}

std::optional<doorfile::FileError> readMessages(const std::string& dataPath, std::vector<MessageRecord>& records,
                                                std::string_view boardName) {
  std::vector<std::uint8_t> bytes;
  // Cleared before reading, so after an error the caller holds no records from an earlier call.
  records.clear();
  if (auto error = readStoreBytes(dataPath, bytes)) return error;
  records = decodeStore(bytes, boardName);
  return std::nullopt;
}

}  // namespace walltag
