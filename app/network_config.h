#pragma once
// WALLTAG.NET: the wall's echo area, this board's FTN address and its name, three
// lines in the style of WALLTAG.CFG (";" starts a comment). Without the file the
// wall is this board's alone.
#include <optional>
#include <string>
#include <string_view>

#include "ftn/address.h"
#include "platform/short_string.h"

namespace walltag {

inline constexpr std::string_view kNetworkFile = "WALLTAG.NET";
inline constexpr std::size_t kBoardNameMax = 35;

struct NetworkConfig {
  std::string areaDirectory;  // the tosser's *.MSG area, ending in "/"
  ftn::Address address;
  platform::ShortString<kBoardNameMax> boardName;  // control bytes as blanks
};

struct NetworkSetting {
  bool present = false;                 // a WALLTAG.NET is there, any case
  std::optional<NetworkConfig> config;  // present and right
  std::string path;                     // as found
  std::string problem;                  // present but wrong: the line at fault and the fix
};

// Reads `programDirectory`'s WALLTAG.NET; a relative area is taken from the program
// directory. The area must be a directory the door's user can read and write.
NetworkSetting readNetworkSetting(const std::string& programDirectory);

// The board name ~FROM~ gives this board's own posts: empty without a network.
std::string_view ownBoardName(const NetworkSetting& setting);

}  // namespace walltag
