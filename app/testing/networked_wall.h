#pragma once
// Tests only: a networked wall laid out in a scratch directory: an empty echo area, a
// template that shows each post's board, and the configuration and WALLTAG.NET values
// that name them (board One, 2:250/1, the RG dialect).
#include <sys/stat.h>

#include <cstdint>

#include "app/network_config.h"
#include "bbsfile/config.h"
#include "platform/testing/scratch_directory.h"

namespace walltag::testing {

inline void layOutNetworkedWall(platform::testing::ScratchDirectory& dir, bbsfile::Config& config,
                                NetworkConfig& network, std::int32_t messageWidth) {
  ::mkdir(dir.file("area").c_str(), 0770);
  dir.write("WALLTAG.TPL", "~MSGA~ ~FROM~\r\n");
  config.displayPath = platform::Str255(dir.file("wall.ans"));
  config.messageWidth = messageWidth;
  config.bbsType = "RG";
  network.areaDirectory = dir.file("area/");
  network.address = {2, 250, 1, 0};
  network.boardName = "Board One";
}

}  // namespace walltag::testing
