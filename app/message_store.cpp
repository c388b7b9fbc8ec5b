#include "app/message_store.h"

#include <string_view>

#include "platform/byte_reader.h"
#include "platform/replace_file.h"

namespace walltag {
namespace {

std::uint64_t blockCount(std::uint64_t bytes) { return (bytes + kRecordSize - 1) / kRecordSize; }

}  // namespace

std::optional<platform::FileError> storeMessage(const MessageRecord& record, const std::string& dataPath,
                                                const std::string& tempPath) {
  platform::ByteReader reader;
  if (auto error = reader.open(dataPath)) return error;
  std::uint64_t length = 0;
  if (auto error = reader.size(length)) return error;

  const std::uint64_t count = blockCount(length);
  const std::uint64_t first = count > kKeptRecords ? count - kKeptRecords : 0;

  // Zero-filled, so a short last block becomes a whole record padded with zeros.
  std::vector<std::uint8_t> content((kKeptRecords + 1) * kRecordSize, 0);
  std::size_t got = 0;
  const std::span<std::uint8_t> kept(content.data(), kKeptRecords * kRecordSize);
  if (auto error = reader.readAt(first * kRecordSize, kept, got)) return error;
  reader.close();

  const std::size_t keptRecords = static_cast<std::size_t>(blockCount(got));
  const RecordBytes bytes = encodeRecord(record);
  std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(keptRecords * kRecordSize));
  content.resize((keptRecords + 1) * kRecordSize);

  const std::string_view view(reinterpret_cast<const char*>(content.data()), content.size());
  return platform::replaceFile(dataPath, tempPath, view);
}

std::optional<platform::FileError> readMessages(const std::string& dataPath, std::vector<MessageRecord>& records) {
  records.clear();
  platform::ByteReader reader;
  if (auto error = reader.open(dataPath)) return error;
  RecordBytes block{};
  for (std::uint64_t offset = 0;; offset += kRecordSize) {
    std::size_t got = 0;
    if (auto error = reader.readAt(offset, block, got)) return error;
    if (got == 0) break;
    records.push_back(decodeBlock(std::span<const std::uint8_t>(block.data(), got)));
    if (got < kRecordSize) break;
  }
  return std::nullopt;
}

}  // namespace walltag
