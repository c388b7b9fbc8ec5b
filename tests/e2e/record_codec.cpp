/*
 * Joins six zero-padded fields into one record's bytes and slices such bytes back into records,
 * finding each field by its offset. Writing and reading must therefore name the fields in the same
 * order.
 */
#include "tests/e2e/record_codec.h"

namespace e2e {
namespace {

std::string field(std::string_view text) {
  std::string bytes(kFieldSize, '\0');
  // Holds up to 255; the text starts at index 1 and the zero fill behind it keeps the next field
  // at its offset.
  bytes[0] = static_cast<char>(text.size());
  bytes.replace(1, text.size(), text);
  return bytes;
}

// The text of the field at the offset: length byte, then the characters.
std::string fieldAt(std::string_view record, std::size_t offset) {
  // Read as unsigned, or a length of 200 could turn negative where char is signed.
  const auto length = static_cast<unsigned char>(record[offset]);
  return std::string(record.substr(offset + 1, length));
}

}  // namespace

std::string recordBytes(const StoredRecord& r) {
  return field(r.lineA) + field(r.lineB) + field(r.lineC) + field(r.name) + field(r.date) + field(r.time);
}

StoredRecord parseRecord(std::string_view record) {
  return {fieldAt(record, 0 * kFieldSize), fieldAt(record, 1 * kFieldSize), fieldAt(record, 2 * kFieldSize),
          fieldAt(record, 3 * kFieldSize), fieldAt(record, 4 * kFieldSize), fieldAt(record, 5 * kFieldSize)};
}

std::vector<StoredRecord> parseRecords(std::string_view bytes) {
  std::vector<StoredRecord> records;
  // With 3,080 bytes this takes the records at 0 and 1,536 and stops, since 3,072 + 1,536 is past
  // the end.
  for (std::size_t at = 0; at + kRecordSize <= bytes.size(); at += kRecordSize) {
    records.push_back(parseRecord(bytes.substr(at, kRecordSize)));
  }
  return records;
}

}  // namespace e2e
