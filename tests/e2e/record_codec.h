#pragma once

// WALLTAG.DAT's records for the end-to-end tests: six fields of 256 bytes, each a length
// byte and then its characters, built and read back independently of the door's own code.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

inline constexpr std::size_t kFieldSize = 256;
inline constexpr std::size_t kRecordSize = 6 * kFieldSize;  // 1,536 bytes

struct StoredRecord {
  std::string lineA, lineB, lineC, name, date, time;
};

// The record's 1,536 bytes; each text at most 255 characters.
std::string recordBytes(const StoredRecord& record);
// One whole record's fields.
StoredRecord parseRecord(std::string_view record);
// Whole records only; a torn tail is left to the caller's size check.
std::vector<StoredRecord> parseRecords(std::string_view bytes);

}  // namespace e2e
