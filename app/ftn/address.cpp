/*
 * Converts FTN addresses between text and four 16-bit parts. Parsing walks the text once with a
 * shared position: takePart reads a number and moves past it, and parseAddress checks the
 * separators between. A missing, oversized or left-over piece gives nothing, never a half-filled
 * address.
 */
#include "ftn/address.h"

#include <array>

namespace ftn {
namespace {

constexpr std::uint32_t kMaxPart = 65535;
constexpr std::size_t kMaxDigits = 5;

// Decimal digits up to `stop` (or the end); advances `pos` past them.
bool takePart(std::string_view text, std::size_t& pos, std::uint16_t& part) {
  std::uint32_t value = 0;
  std::size_t digits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    // Refusing the sixth digit keeps the value at 99999 or less, far from overflow, and also
    // refuses "000002".
    if (++digits > kMaxDigits) return false;
    value = value * 10 + static_cast<std::uint32_t>(text[pos] - '0');
    ++pos;
  }
  if (digits == 0 || value > kMaxPart) return false;
  part = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::optional<Address> parseAddress(std::string_view text) {
  Address address;
  std::size_t pos = 0;
  const std::array<std::uint16_t*, 3> parts = {&address.zone, &address.net, &address.node};
  constexpr std::array<char, 2> kSeparators = {':', '/'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!takePart(text, pos, *parts[i])) return std::nullopt;
    if (i < kSeparators.size()) {
      if (pos >= text.size() || text[pos] != kSeparators[i]) return std::nullopt;
      ++pos;
    }
  }
  if (pos < text.size()) {
    if (text[pos] != '.') return std::nullopt;
    ++pos;
    if (!takePart(text, pos, address.point)) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::string formatAddress(const Address& address) {
  std::string text = std::to_string(address.zone) + ":" + std::to_string(address.net) + "/" +
                     std::to_string(address.node);
  // "1:2/3.0" therefore comes back as "1:2/3".
  if (address.point != 0) text += "." + std::to_string(address.point);
  return text;
}

}  // namespace ftn
