#pragma once
// DOORKIT_LINE, the setting that names the caller's line: unset, empty or "stdio"
// (descriptors 0 and 1); "fd:N", N one to nine decimal digits, leading zeros allowed,
// no sign, blank or anything after; or an absolute device path ("/dev/ttyS0") of at
// most kMaxLineSettingLength bytes. Anything else names no line, so it never opens.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxLineSettingLength = 200;  // bytes; a longer path names no line

struct LineSetting {
  enum class Kind : std::uint8_t { kNone, kStdio, kDescriptor, kDevice };
  Kind kind = Kind::kNone;
  int descriptor = -1;  // N of "fd:N"; for a device the whole setting is its path
};

// `text` as the environment holds it; an unset setting is the empty text.
LineSetting parseLineSetting(std::string_view text);

}  // namespace platform
