/*
 * Keeps a networked wall's memory as lines of text and gives out MSGID serials. Encoding writes a
 * keyword, a blank and a value on each line; decoding takes the lines one at a time and skips
 * those it cannot use, so one damaged line does not cost the rest. Both the decoder and the
 * rememberSeen and rememberDeleted calls go through remember(), so the limits on the lists hold
 * for a file read back as well. The functions change the state in memory only; a caller has to
 * write it with writeNetworkState for it to last.
 */
#include "app/network_state.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "doorfile/byte_reader.h"
#include "doorfile/replace_file.h"

namespace walltag {
namespace {

// The decoder does not check this line: its first word is no known key, so it is skipped like any
// other.
constexpr std::string_view kHeading = "walltag network state 1";
// Lowercase only, and the readers search this same string, so uppercase hex digits are rejected.
constexpr std::string_view kHex = "0123456789abcdef";
constexpr std::size_t kMaxStateBytes = 16 * 1024 * 1024;  // far beyond what the bounds allow

std::string hexOf(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

// An odd length or a character that is no hex digit voids the whole text. Empty text gives an
// empty list, not a failure.
std::optional<std::vector<std::uint8_t>> bytesOfHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::size_t high = kHex.find(text[i]), low = kHex.find(text[i + 1]);
    if (high == std::string_view::npos || low == std::string_view::npos) return std::nullopt;
    // "1f" gives high 1 and low 15, so 1 << 4 | 15 = 31.
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return bytes;
}

std::optional<std::uint64_t> numberOfHex(std::string_view text) {
  // Sixteen digits fill 64 bits exactly, so the shifts below cannot lose any.
  if (text.empty() || text.size() > 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const std::size_t digit = kHex.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    value = value << 4 | digit;
  }
  return value;
}

std::string hexNumber(std::uint64_t value, int digits) {
  // digits is a minimum width. A 64-bit value needs at most 16 digits, so 32 bytes are ample for
  // the widths used here.
  char text[32];
  std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// Adds at the end and drops from the front, so the oldest go first: with 512 kept, a 513th entry
// removes one. An MSGID already present keeps its old place and does not become the newest.
void remember(std::vector<Msgid>& list, std::string_view msgid, std::size_t kept) {
  if (msgid.empty() || std::find(list.begin(), list.end(), msgid) != list.end()) return;
  list.emplace_back(msgid);
  if (list.size() > kept) list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kept));
}

}  // namespace

std::string encodeNetworkState(const NetworkState& state) {
  std::string text(kHeading);
  text += "\nserial " + hexNumber(state.lastSerial, 8) + "\n";
  text += "scan " + std::to_string(state.scan.highest) + " " + hexNumber(state.scan.fingerprint, 16) + "\n";
  for (const Msgid& id : state.seen) text += "seen " + id.str() + "\n";
  for (const Msgid& id : state.deleted) text += "deleted " + id.str() + "\n";
  // The hex comes first because it holds no blank, while an MSGID has one inside; the reader can
  // then split at the first blank. Hex also keeps line ends within the message from breaking the
  // line.
  for (const PendingPost& post : state.pending) text += "pending " + hexOf(post.message) + " " + post.msgid.str() + "\n";
  return text;
}

NetworkState decodeNetworkState(std::string_view text) {
  NetworkState state;
  while (!text.empty()) {
    // A last line without LF ends at the end of the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    // Only the first blank separates, so the blank inside an MSGID stays in the value.
    const std::string_view key = line.substr(0, blank), value = line.substr(blank + 1);
    if (key == "serial") {
      // Nine digits such as 123456789 exceed 32 bits; the line is then ignored and the serial
      // keeps its earlier value.
      if (auto serial = numberOfHex(value); serial && *serial <= UINT32_MAX)
        state.lastSerial = static_cast<std::uint32_t>(*serial);
    } else if (key == "scan") {
      const std::size_t gap = value.find(' ');
      std::uint64_t highest = 0;
      // Nine decimal digits reach 999999999 at most, which fits in 32 bits.
      bool digits = gap != std::string_view::npos && gap > 0 && gap <= 9;
      for (std::size_t i = 0; digits && i < gap; ++i) {
        digits = value[i] >= '0' && value[i] <= '9';
        highest = highest * 10 + static_cast<std::uint64_t>(value[i] - '0');
      }
      const auto fingerprint = digits ? numberOfHex(value.substr(gap + 1)) : std::nullopt;
      // The mark is set as a whole or not at all, since a number without its fingerprint could not
      // be checked against the area.
      if (fingerprint && highest <= UINT32_MAX) state.scan = {static_cast<std::uint32_t>(highest), *fingerprint};
    } else if (key == "seen") {
      remember(state.seen, value, kSeenKept);
    } else if (key == "deleted") {
      remember(state.deleted, value, kDeletedKept);
    } else if (key == "pending") {
      const std::size_t gap = value.find(' ');
      auto bytes = bytesOfHex(value.substr(0, gap));
      // Without a blank the value has no MSGID, and the line is dropped even if its hex is good.
      if (bytes && gap != std::string_view::npos) state.pending.push_back({Msgid(value.substr(gap + 1)), std::move(*bytes)});
    }
  }
  return state;
}

std::optional<doorfile::FileError> readNetworkState(const std::string& path, NetworkState& state) {
  // Cleared first, so after an error the caller holds a fresh state and not a mix with the old
  // one.
  state = {};
  doorfile::ByteReader reader;
  if (auto error = reader.open(path)) {
    if (error->sysErrno == ENOENT) return std::nullopt;
    return error;
  }
  std::uint64_t length = 0;
  if (auto error = reader.size(length)) return error;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, kMaxStateBytes)));
  std::size_t got = 0;
  if (auto error = reader.readAt(0, bytes, got)) return error;
  state = decodeNetworkState(std::string_view(reinterpret_cast<const char*>(bytes.data()), got));
  return std::nullopt;
}

std::optional<doorfile::FileError> writeNetworkState(const std::string& path, const std::string& tempPath,
                                                     const NetworkState& state) {
  return doorfile::replaceFile(path, tempPath, encodeNetworkState(state));
}

// With 100 as the last serial, a clock at 100 gives 101 and a clock at 500 gives 500. The result
// is only secured against reuse once the state is written.
std::uint32_t takeSerial(NetworkState& state, std::int64_t utcNow) {
  // Eight hex digits hold the seconds until 2106.
  const auto now = static_cast<std::uint32_t>(std::clamp<std::int64_t>(utcNow, 0, UINT32_MAX));
  state.lastSerial = std::max(state.lastSerial + 1, now);
  return state.lastSerial;
}

// Posts still pending are not looked at.
bool isKnown(const NetworkState& state, std::string_view msgid) {
  return std::find(state.seen.begin(), state.seen.end(), msgid) != state.seen.end() ||
         std::find(state.deleted.begin(), state.deleted.end(), msgid) != state.deleted.end();
}

void rememberSeen(NetworkState& state, std::string_view msgid) { remember(state.seen, msgid, kSeenKept); }
void rememberDeleted(NetworkState& state, std::string_view msgid) { remember(state.deleted, msgid, kDeletedKept); }

}  // namespace walltag
