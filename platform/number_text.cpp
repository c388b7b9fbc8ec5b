/*
 * Parses the text in one pass: blanks, a sign, then either the hex or the decimal loop, which must
 * reach the end of the text. Both loops collect digits in 64 bits and check the limit after each
 * one, so an oversized number is refused long before the sum could wrap.
 */
#include "platform/number_text.h"

#include <cstddef>

namespace platform {
namespace {

constexpr char kBlank = ' ';
constexpr char kHexMark = '$';
constexpr std::uint64_t kMaxPattern = 0xFFFFFFFFu;
constexpr std::uint64_t kMaxPositive = 2147483647u;
constexpr std::uint64_t kMaxNegative = 2147483648u;  // the magnitude of INT32_MIN

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isDecimal(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> parseNumber(std::string_view text) {
  std::size_t p = 0;
  while (p < text.size() && text[p] == kBlank) ++p;
  bool negative = false;
  if (p < text.size() && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  if (p >= text.size()) return std::nullopt;

  if (text[p] == kHexMark) {
    ++p;
    if (p >= text.size()) return std::nullopt;
    std::uint64_t value = 0;  // the 32-bit pattern, with room to see it overflow
    for (; p < text.size(); ++p) {
      const int digit = hexDigit(text[p]);
      if (digit < 0) return std::nullopt;
      value = value * 16 + static_cast<std::uint64_t>(digit);
      if (value > kMaxPattern) return std::nullopt;
    }
    std::uint32_t pattern = static_cast<std::uint32_t>(value);
    // Unsigned negation wraps modulo 2^32: "-$10" gives 0 - 10h = FFFFFFF0h, which reads as -16.
    if (negative) pattern = 0u - pattern;
    return static_cast<std::int32_t>(pattern);
  }

  if (!isDecimal(text[p])) return std::nullopt;
  // The negative side reaches one further, so 2147483648 passes only after a "-".
  const std::uint64_t limit = negative ? kMaxNegative : kMaxPositive;
  std::uint64_t value = 0;
  for (; p < text.size(); ++p) {
    if (!isDecimal(text[p])) return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(text[p] - '0');
    if (value > limit) return std::nullopt;
  }
  // Negated in 64 bits, because 2147483648 has no positive form in 32.
  const auto magnitude = static_cast<std::int64_t>(value);
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace platform
