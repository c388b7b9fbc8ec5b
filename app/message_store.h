#pragma once
// WALLTAG.DAT: the newest auto messages, oldest first, at most four after a store.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/message_record.h"
#include "doorfile/dos_error.h"

namespace walltag {

// Records kept from the old file when a new one is stored.
inline constexpr std::size_t kKeptRecords = 3;

// The file's bytes as they are, only its `newest` records when it holds more (a store
// needs no others). A file that is gone (removed while a caller typed) is an empty
// store; a missing directory is still an error.
std::optional<doorfile::FileError> readStoreBytes(const std::string& dataPath, std::vector<std::uint8_t>& bytes,
                                                  std::size_t newest = SIZE_MAX);

// The three newest whole-or-short blocks of `bytes` and `record` after them. A short
// last block (a torn record left by an earlier writer) counts as a record and is
// padded with zeros to a whole one. Blocks are copied, never decoded.
std::vector<std::uint8_t> keptWithNew(const std::vector<std::uint8_t>& bytes, const MessageRecord& record);

// `bytes` without record `index` (0 = oldest); a short last block becomes a whole one.
std::vector<std::uint8_t> withoutRecord(const std::vector<std::uint8_t>& bytes, std::size_t index);

// The number of records in `length` bytes: a short last block counts.
std::size_t recordCount(std::uint64_t length);

// Every record of `bytes` in file order; a short last block reads as padded with zeros.
// With a network (`boardName` not empty) each record's `from` is its tag's origin for a
// post from another board, else `boardName`; without one it stays empty.
std::vector<MessageRecord> decodeStore(const std::vector<std::uint8_t>& bytes, std::string_view boardName = {});

// keptWithNew() written over `dataPath` through `tempPath` in one rename, so a kill or
// a full disk leaves the old file or the new one, never a mix. The caller holds the NodeLock.
std::optional<doorfile::FileError> storeMessage(const MessageRecord& record, const std::string& dataPath,
                                                const std::string& tempPath);

// Every record of `dataPath` in file order (decodeStore of readStoreBytes).
std::optional<doorfile::FileError> readMessages(const std::string& dataPath, std::vector<MessageRecord>& records,
                                                std::string_view boardName = {});

}  // namespace walltag
