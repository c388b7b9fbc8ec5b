#pragma once

// FTS-0001 stored messages (`N.msg`) for the end-to-end tests, built and read back
// independently of the door's own code: the 190-byte header, then the text, NUL-ended,
// with CR line ends.

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

inline constexpr std::size_t kStoredHeaderSize = 190;

// Attribute bits the tests look at.
inline constexpr std::uint16_t kAttributePrivate = 0x0001;
inline constexpr std::uint16_t kAttributeSent = 0x0008;
inline constexpr std::uint16_t kAttributeLocal = 0x0100;

struct StoredMessage {
  std::string from;      // up to 35 characters: the field is 36 with its NUL
  std::string to;        // likewise
  std::string subject;   // up to 71
  std::string dateTime;  // "DD Mon YY  HH:MM:SS", 19 characters
  std::uint16_t timesRead = 0, destNode = 0, origNode = 0, cost = 0, origNet = 0, destNet = 0, destZone = 0,
                origZone = 0, destPoint = 0, origPoint = 0, replyTo = 0, attribute = 0, nextReply = 0;
  std::string text;  // without its NUL
};

// The file's bytes. The bytes after each name's NUL are `filler`: crashmail leaves
// whatever its memory held there, and a reader must stop at the NUL.
std::string storedMessageBytes(const StoredMessage& message, char filler = '\0');
// Header fields up to each name's NUL, the text up to its NUL; nullopt for a file shorter
// than the header or a text without its NUL.
std::optional<StoredMessage> parseStoredMessage(std::string_view bytes);

// The FTS-0001 date of a UTC time: "26 Dec 26  14:05:09".
std::string ftsDateTime(std::time_t utc);

// The message numbers of an area's `N.msg` files (lower case, as the tosser wants), in order.
std::vector<int> messageNumbers(const std::string& areaDirectory);

}  // namespace e2e
