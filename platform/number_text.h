#pragma once
// Whole numbers in text, as DOS-era files and settings write them: leading blanks
// (20h only), an optional sign, then decimal digits, or "$" and hex digits in either
// case; nothing may follow.
#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// The value, or none unless the whole text is a number. Decimal must fit a signed
// 32-bit number. Hex is a 32-bit pattern (up to FFFFFFFF, so "$FFFFFFFF" is -1), and a
// "-" before it negates the pattern.
std::optional<std::int32_t> parseNumber(std::string_view text);

}  // namespace platform
