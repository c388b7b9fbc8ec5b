#pragma once
// The tosser's *.MSG echo area: the numbers of its messages, reading one without
// trusting it, and adding one as the tosser's next message.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "doorfile/dos_error.h"

namespace walltag {

// 1.msg is the tosser's high-water mark: never read as a post, never written.
inline constexpr std::uint32_t kHighWaterNumber = 1;

struct AreaEntry {
  std::uint32_t number = 0;
  std::string name;  // as the directory spells it

  friend bool operator<(const AreaEntry& a, const AreaEntry& b) { return a.number < b.number; }
};

// The area's "N.msg" files (any case), by ascending number; one directory read.
std::optional<doorfile::FileError> listMessages(const std::string& area, std::vector<AreaEntry>& entries);
// The messages numbered above `after`, found without reading the directory: each next
// number is tried in turn ("N.msg", then "N.MSG"), since a tosser writes one above the
// highest; `misses` absent numbers in a row end the run.
std::vector<AreaEntry> messagesAbove(const std::string& area, std::uint32_t after, int misses);
// The name message `number` has in the area, when there is one (tried as above).
std::optional<std::string> messageName(const std::string& area, std::uint32_t number);
// The numbers alone.
std::optional<doorfile::FileError> listMessageNumbers(const std::string& area, std::vector<std::uint32_t>& numbers);

// At most ftn::kMaxMessageSize + 1 bytes of a message: a longer one is read no
// further than that, which is enough to know it is too long. Regular files only.
std::optional<doorfile::FileError> readAreaMessage(const std::string& path, std::vector<std::uint8_t>& bytes);

// When the file was last written, in UTC seconds; nothing when it cannot be told.
std::optional<std::int64_t> modifiedAt(const std::string& path);

// A fingerprint of a message's header strings and the start of its text (where the
// MSGID is), which a tosser marking it sent does not change; 0 when it cannot be read.
std::uint64_t headerFingerprint(const std::string& path);

// Writes `message` as N.msg, N one above the highest number there and above the
// tosser's high-water mark in 1.msg, and never 1: a synced temporary that is
// hard-linked to its name, so the tosser never sees half a message and two writers
// never share a number (the one that loses takes the next).
// The file gets the area directory's group and mode 0660, for a tosser running as
// another user of that group. `number` is the number it got.
std::optional<doorfile::FileError> addAreaMessage(const std::string& area, const std::vector<std::uint8_t>& message,
                                                  std::uint32_t& number);

}  // namespace walltag
