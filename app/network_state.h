#pragma once
// WALLTAG.NST: what a networked wall remembers between runs, kept under the node lock.
//
//   walltag network state 1
//   serial 6a3f0c21              the last MSGID serial given out
//   scan 1234 89ab...            the highest message number read in the area, and a
//                                fingerprint of that message (echo_area.h)
//   seen 2:250/2 0000abcd        MSGIDs taken in (the newest 512)
//   deleted 2:250/2 0000abcd     MSGIDs the sysop deleted, never taken again (newest 1024)
//   pending 0a1b...              a post not yet in the area: its stored message in hex
//
// Lines end in LF; a line the reader does not know is skipped.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/record_tag.h"
#include "doorfile/dos_error.h"

namespace walltag {

inline constexpr std::string_view kNetworkStateFile = "WALLTAG.NST";
inline constexpr std::string_view kNetworkStateTemp = "WALLTAG.NST.TMP";
inline constexpr std::size_t kSeenKept = 512;
inline constexpr std::size_t kDeletedKept = 1024;

struct ScanMark {
  std::uint32_t highest = 0;     // 0: nothing read yet
  std::uint64_t fingerprint = 0;  // headerFingerprint() of highest.msg

  friend bool operator==(const ScanMark&, const ScanMark&) = default;
};

struct PendingPost {
  Msgid msgid;
  std::vector<std::uint8_t> message;  // the stored message as it goes into the area

  friend bool operator==(const PendingPost&, const PendingPost&) = default;
};

struct NetworkState {
  std::uint32_t lastSerial = 0;
  ScanMark scan;
  std::vector<Msgid> seen;     // oldest first
  std::vector<Msgid> deleted;  // oldest first
  std::vector<PendingPost> pending;  // oldest first: sent in this order

  friend bool operator==(const NetworkState&, const NetworkState&) = default;
};

std::string encodeNetworkState(const NetworkState& state);
NetworkState decodeNetworkState(std::string_view text);

// A missing file is a fresh state.
std::optional<doorfile::FileError> readNetworkState(const std::string& path, NetworkState& state);
std::optional<doorfile::FileError> writeNetworkState(const std::string& path, const std::string& tempPath,
                                                     const NetworkState& state);

// The next MSGID serial: one past the last, or the clock's seconds when those are
// later, so neither a restart nor a clock set back gives one out twice.
std::uint32_t takeSerial(NetworkState& state, std::int64_t utcNow);

bool isKnown(const NetworkState& state, std::string_view msgid);  // seen or deleted
void rememberSeen(NetworkState& state, std::string_view msgid);
void rememberDeleted(NetworkState& state, std::string_view msgid);

}  // namespace walltag
