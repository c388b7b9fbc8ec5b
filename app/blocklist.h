#pragma once
// WALLTAG.BLK: FTN addresses, one a line (";" starts a comment), whose posts are
// always refused. Optional.
#include <string>
#include <string_view>
#include <vector>

#include "ftn/address.h"

namespace walltag {

inline constexpr std::string_view kBlocklistFile = "WALLTAG.BLK";

struct Blocklist {
  std::vector<ftn::Address> addresses;
  std::vector<std::string> badLines;  // "line 3: \"x\"", for --check

  bool blocks(const ftn::Address& address) const;
};

// A missing or unreadable file blocks nothing; empty lines are skipped.
Blocklist readBlocklist(const std::string& programDirectory);

}  // namespace walltag
