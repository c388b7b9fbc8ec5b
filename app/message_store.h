#pragma once
// WALLTAG.DAT: the newest auto messages, oldest first, at most four after a store.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/message_record.h"
#include "platform/dos_error.h"

namespace walltag {

// Records kept from the old file when a new one is stored.
inline constexpr std::size_t kKeptRecords = 3;

// Keeps the three newest records of `dataPath`, appends `record` and replaces
// the file through `tempPath` in one rename, so a kill or a full disk leaves the
// old file or the new one, never a mix. A short last block (a torn record left by
// an earlier writer) counts as a record and is padded with zeros to a whole one.
// The caller holds the program directory's DirectoryLock.
std::optional<platform::FileError> storeMessage(const MessageRecord& record, const std::string& dataPath,
                                                const std::string& tempPath);

// Every record of `dataPath` in file order; a short last block reads as padded
// with zeros, and nothing past the end of the file is read.
std::optional<platform::FileError> readMessages(const std::string& dataPath, std::vector<MessageRecord>& records);

}  // namespace walltag
