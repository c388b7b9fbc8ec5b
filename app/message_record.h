#pragma once
// One stored auto message in WALLTAG.DAT, byte for byte in its fixed 1,536-byte layout.
//
//   offset  size  field
//        0   256  line A   first message line
//      256   256  line B   second line, empty when not typed
//      512   256  line C   third line, empty when not typed
//      768   256  name     caller's name, exactly 25 characters
//     1024   256  date     "MM/DD/YY"
//     1280   256  time     "hh:mmA" where A is "a" or "p"
//
// Each field is a short string: byte 0 the length (0..255), then the characters.
// Bytes after the text carry no meaning; this door writes zeros there.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/short_string.h"

namespace walltag {

inline constexpr std::size_t kFieldSize = 256;
inline constexpr std::size_t kRecordSize = 6 * kFieldSize;  // 1536 bytes

inline constexpr std::size_t kLineAOffset = 0;
inline constexpr std::size_t kLineBOffset = 256;
inline constexpr std::size_t kLineCOffset = 512;
inline constexpr std::size_t kNameOffset = 768;
inline constexpr std::size_t kDateOffset = 1024;
inline constexpr std::size_t kTimeOffset = 1280;

struct MessageRecord {
  platform::Str255 lineA;
  platform::Str255 lineB;
  platform::Str255 lineC;
  platform::Str255 name;
  platform::Str255 date;
  platform::Str255 time;
  // Who it is from as ~FROM~ shows it. Not one of the six fields: never encoded, and
  // filled by decodeStore() from the record's tag when the wall has a network.
  platform::ShortString<35> from;

  friend bool operator==(const MessageRecord&, const MessageRecord&) = default;
};

using RecordBytes = std::array<std::uint8_t, kRecordSize>;

RecordBytes encodeRecord(const MessageRecord& record);
MessageRecord decodeRecord(const RecordBytes& bytes);
// A block shorter than a record (a torn end of file) reads as if padded with zeros.
MessageRecord decodeBlock(std::span<const std::uint8_t> block);

}  // namespace walltag
