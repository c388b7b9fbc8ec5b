/*
 * Builds and reads back the bytes of a stored message, formats its date and lists the messages in
 * an area's directory. Writer and parser share one fixed layout: text fields of 36, 36, 72 and 20
 * bytes (164 in all), then thirteen 16-bit words (26 bytes), which makes the 190-byte header, then
 * the text. Each direction spells out the field order for itself, so a change to one needs the
 * same change in the other.
 */
#include "tests/e2e/stored_message.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>

namespace e2e {
namespace {

// Longer text is cut to size - 1 characters so that the NUL fits: "Bob" in a field of 36 gives 3
// letters, the NUL and 32 fillers. The size must be at least 1.
void putText(std::string& bytes, std::string_view text, std::size_t size, char filler) {
  std::string field(size, filler);
  const std::size_t length = std::min(text.size(), size - 1);
  field.replace(0, length, text.substr(0, length));
  field[length] = '\0';
  bytes += field;
}

// Low byte first, whatever the host's byte order: 0x0102 is written as 02 01.
void putWord(std::string& bytes, std::uint16_t word) {
  bytes += static_cast<char>(word & 0xFF);
  bytes += static_cast<char>(word >> 8);
}

// A field without a NUL is taken at its full size, since find() then gives npos.
std::string textAt(std::string_view bytes, std::size_t offset, std::size_t size) {
  const std::string_view field = bytes.substr(offset, size);
  return std::string(field.substr(0, field.find('\0')));
}

std::uint16_t wordAt(std::string_view bytes, std::size_t offset) {
  // The unsigned casts keep a byte of 0x80 or more from spreading its sign into the high byte.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

}  // namespace

std::string storedMessageBytes(const StoredMessage& m, char filler) {
  std::string bytes;
  putText(bytes, m.from, 36, filler);
  putText(bytes, m.to, 36, filler);
  putText(bytes, m.subject, 72, filler);
  putText(bytes, m.dateTime, 20, filler);
  for (const std::uint16_t word : {m.timesRead, m.destNode, m.origNode, m.cost, m.origNet, m.destNet, m.destZone,
                                   m.origZone, m.destPoint, m.origPoint, m.replyTo, m.attribute, m.nextReply}) {
    putWord(bytes, word);
  }
  bytes += m.text;
  bytes += '\0';
  return bytes;
}

std::optional<StoredMessage> parseStoredMessage(std::string_view bytes) {
  // This check comes first because the fixed offsets below rely on a whole header.
  if (bytes.size() < kStoredHeaderSize) return std::nullopt;
  const std::size_t end = bytes.find('\0', kStoredHeaderSize);
  if (end == std::string_view::npos) return std::nullopt;
  StoredMessage m;
  m.from = textAt(bytes, 0, 36);
  m.to = textAt(bytes, 36, 36);
  m.subject = textAt(bytes, 72, 72);
  m.dateTime = textAt(bytes, 144, 20);
  std::array<std::uint16_t*, 13> words = {&m.timesRead, &m.destNode,  &m.origNode,  &m.cost,
                                          &m.origNet,   &m.destNet,   &m.destZone,  &m.origZone,
                                          &m.destPoint, &m.origPoint, &m.replyTo,   &m.attribute,
                                          &m.nextReply};
  // The last word, i = 12, starts at 188 and ends just at 190.
  for (std::size_t i = 0; i < words.size(); ++i) *words[i] = wordAt(bytes, 164 + 2 * i);
  m.text = std::string(bytes.substr(kStoredHeaderSize, end - kStoredHeaderSize));
  return m;
}

std::string ftsDateTime(std::time_t utc) {
  std::tm t{};
  gmtime_r(&utc, &t);
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[32];
  // tm_year counts from 1900, so 2026 is 126 and prints as 26.
  std::snprintf(text, sizeof text, "%02d %s %02d  %02d:%02d:%02d", t.tm_mday, kMonths[t.tm_mon], t.tm_year % 100,
                t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::vector<int> messageNumbers(const std::string& areaDirectory) {
  std::vector<int> numbers;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(areaDirectory, error)) {
    const std::string name = entry.path().filename().string();
    if (name.size() < 5 || name.substr(name.size() - 4) != ".msg") continue;
    const std::string digits = name.substr(0, name.size() - 4);
    // Nine digits at most keep std::stoi within an int.
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    numbers.push_back(std::stoi(digits));
  }
  // Directory order is unspecified; sorting the numbers, not the names, puts 2 before 10.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

}  // namespace e2e
