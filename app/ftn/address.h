#pragma once
// An FTN address, "zone:net/node" or "zone:net/node.point", each part 0..65535.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ftn {

struct Address {
  std::uint16_t zone = 0;
  std::uint16_t net = 0;
  std::uint16_t node = 0;
  std::uint16_t point = 0;  // 0: the node itself

  friend bool operator==(const Address&, const Address&) = default;
};

// Exactly the text form, nothing before or after it; a point of 0 is the node.
std::optional<Address> parseAddress(std::string_view text);
// The text form; ".point" only for a point other than 0.
std::string formatAddress(const Address& address);

}  // namespace ftn
