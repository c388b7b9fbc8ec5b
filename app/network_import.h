#pragma once
// Taking in what is new in the echo area: posts from other boards onto the wall, the
// display file rebuilt when the wall changed.
#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "app/network_config.h"
#include "app/post_intake.h"
#include "app/wall_files.h"
#include "bbsfile/config.h"
#include "doorfile/dos_error.h"

namespace walltag {

struct ImportOutcome {
  std::size_t taken = 0;
  std::array<std::size_t, kRefusalKinds> refused{};  // by Refusal
  bool changed = false;                               // WALLTAG.DAT and the display file rewritten
  std::optional<doorfile::FileError> error;           // nothing was changed

  std::size_t refusedTotal() const;
};

// "took 1, refused 2 (1 blocked, 1 over 64 KiB)"
std::string importSummary(const ImportOutcome& outcome);

// Reads only the messages above where the last import stopped, unless the tosser has
// renumbered the area since (the message there then is another), when it reads them
// all again: MSGIDs already seen or on the wall are never taken twice. This board's
// own posts, MSGIDs the sysop deleted and anything not a wall post are passed over.
// The caller holds the node lock.
ImportOutcome importPosts(const bbsfile::Config& config, const NetworkConfig& network, const DoorPaths& paths,
                          std::int64_t utcNow);

}  // namespace walltag
